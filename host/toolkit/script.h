// The scripted front end's language: one step per line.
//
//   click TARGET               press and release the left button
//   doubleclick TARGET         two clicks, the second counted as a double click
//   drag TARGET by DX DY       press at TARGET, move by (DX, DY) in steps, release
//   drag X1 Y1 X2 Y2           the same from (X1, Y1) to (X2, Y2)
//   hover TARGET               rests the pointer there (a tooltip shows)
//   wheel TARGET N             turns the wheel N notches there (positive: up)
//   type TEXT                  types into the field being edited; TEXT is a
//                              "quoted string" or the rest of the line
//   key NAME                   enter, escape, tab, backtab, backspace, delete,
//                              left, right, up, down, home, end, selectall
//                              (selectall: the next key typed replaces the
//                              whole text, as on the first key of an edit);
//                              shift+NAME holds Shift with it
//   ... shift                  click, doubleclick, drag and wheel with Shift held
//   snapshot PATH              saves the panel as it is now as a PNG
//   ok                         closes the panel with OK (a field being typed in keeps its text)
//   cancel                     closes the panel with Cancel
//   undo, redo                 undoes the last edit, or redoes the last undone
//                              (where the panel's owner keeps a history)
//
// TARGET is either X Y (panel coordinates, origin at the top left of the
// client area; the OK/Cancel bar lies below it) or a control found by its
// label: "LABEL" [INDEX] [item N|"TEXT"]. Labels are compared with the blanks at
// both ends trimmed, so "" finds controls without a label; INDEX (default
// 0) counts controls with that label in the order they were added. The
// centre of the control's drawing area is aimed at; `item N` aims at item N
// of a choice or popup (a popup is opened first), field N of a number or
// colour control (a slider's slider is field 1) or row N of a list;
// `item "TEXT"` aims at the item of a choice, tab row, popup or list that
// shows TEXT (blanks at its ends trimmed).
// "OK", "Cancel" and "Remove" also find the buttons of the bar.
//
// Blank lines and lines starting with # are skipped. Each open panel (a
// dialog opened by a step too) takes the next steps until it closes. A line
// that does not parse, a target that is not there, a snapshot that cannot
// be saved, a script that ends while a panel is open, or steps left over
// when a step closed the outermost panel early, is an error naming the line
// ("steps.txt:4: no control labelled \"Size\""); the panels then close with
// Cancel.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/errors/result.h"
#include "host/toolkit/control.h"
#include "host/toolkit/modal.h"

namespace tintaro::host::toolkit {

struct ScriptTarget {
    bool atPoint = true;
    int x = 0, y = 0;
    std::string label;
    int index = 0;
    int item = -1;
    std::string itemText; // item "TEXT": the item showing TEXT, when item is -1
};

struct ScriptStep {
    enum class Kind {
        click,
        doubleClick,
        drag,
        hover,
        wheel,
        type,
        key,
        snapshot,
        ok,
        cancel,
        undo,
        redo
    };
    Kind kind;
    int line = 0;
    ScriptTarget target;
    int dx = 0, dy = 0; // drag; a wheel's notches in dx
    bool shift = false;
    std::string text; // type, snapshot
    Key key = Key::enter;
};

struct Script {
    std::string name;
    std::vector<ScriptStep> steps;
};

// The steps, or an error "NAME:LINE: ..." at the first line that does not parse.
Result<Script> parseScript(std::string_view text, const std::string &name);

// The scripted front end: every panel it shows takes the script's next steps.
std::unique_ptr<FrontEnd> makeScriptFrontEnd(Script script);

} // namespace tintaro::host::toolkit
