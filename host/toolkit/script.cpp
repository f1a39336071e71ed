/*
 * Plays a text script on panels in place of a user. parseScript turns each line that is not blank
 * or a comment into a step and stops at the first bad one, so nothing is played from a script with
 * a syntax error. ScriptFrontEnd then feeds the steps to the panel's own input methods, looking up
 * labels when a step runs, since controls may have changed by then. The position in the script is
 * shared by all runs of the front end, so a further panel goes on with the next step. A step that
 * fails reports its line to the Modal and closes the panel with 0.
 */
#include "host/toolkit/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <optional>
#include <thread>

#include "host/image/png_name.h"
#include "host/image/png_writer.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

namespace {

// Whether a token was quoted matters later: "5" in quotes is a label or text and never a number,
// and "item", "by" and "shift" in quotes are not keywords.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and "quoted strings" (\" and \\ inside quotes).
Result<std::vector<Token>> tokenize(std::string_view line) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[at]))) {
            ++at;
            continue;
        }
        Token token;
        if (line[at] == '"') {
            token.quoted = true;
            ++at;
            bool closed = false;
            while (at < line.size()) {
                const char c = line[at++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash keeps the next character as it is, whichever it is: \n gives the
                // letter n, not a line break.
                if (c == '\\' && at < line.size()) {
                    token.text += line[at++];
                    continue;
                }
                token.text += c;
            }
            if (!closed) return failure("unterminated quoted text");
        } else {
            // A quote inside a word is an ordinary character, so ab"c d" gives the two words ab"c
            // and d". Only a token that begins with a quote is read as quoted.
            while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))
                token.text += line[at++];
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Reads a whole token as a decimal integer, or gives nothing: 12px fails because the number ends
// before the token does.
std::optional<int> numberOf(const Token &token) {
    if (token.quoted) return std::nullopt;
    int value = 0;
    const char *first = token.text.data(), *last = first + token.text.size();
    // std::from_chars takes a minus sign but no plus.
    if (first != last && *first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    // The limit keeps later sums far from overflow: a drag from -100000 to 100000 has a distance
    // of 200000, and times its 8 moves that is 1600000.
    if (value < -100000 || value > 100000) return std::nullopt;
    return value;
}

std::string lowered(std::string text) {
    // Through unsigned char, because std::tolower is undefined for negative values, which a plain
    // char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<Key> keyNamed(const std::string &name) {
    static const std::pair<const char *, Key> names[] = {
        {"enter", Key::enter},
        {"return", Key::enter},
        {"escape", Key::escape},
        {"esc", Key::escape},
        {"tab", Key::tab},
        {"backtab", Key::backTab},
        {"backspace", Key::backspace},
        {"delete", Key::deleteKey},
        {"left", Key::left},
        {"right", Key::right},
        {"up", Key::up},
        {"down", Key::down},
        {"home", Key::home},
        {"end", Key::end},
        {"selectall", Key::selectAll},
    };
    const std::string wanted = lowered(name);
    for (const auto &[text, key] : names)
        if (wanted == text) return key;
    return std::nullopt;
}

// TARGET at tokens[at..]: X Y, or LABEL [INDEX] [item N]. Advances at.
Result<ScriptTarget> parseTarget(const std::vector<Token> &tokens, std::size_t &at) {
    if (at >= tokens.size())
        return failure("expects a target: X Y or \"LABEL\" [INDEX] [item N|\"TEXT\"]");
    ScriptTarget target;
    // An unquoted number first always means a point, so a control labelled 5 has to be written
    // "5".
    const std::optional<int> first = numberOf(tokens[at]);
    if (first) {
        const std::optional<int> second =
            at + 1 < tokens.size() ? numberOf(tokens[at + 1]) : std::nullopt;
        if (!second) return failure("expects X and Y");
        target.atPoint = true;
        target.x = *first;
        target.y = *second;
        at += 2;
        return target;
    }
    target.atPoint = false;
    target.label = tokens[at++].text;
    if (at < tokens.size()) {
        // For "Size" 1 item 2 the label is Size, the index 1 and the item 2. Without an index the
        // target keeps its default one.
        if (const std::optional<int> index = numberOf(tokens[at])) {
            if (*index < 0) return failure("a control's index counts from 0");
            target.index = *index;
            ++at;
        }
    }
    if (at < tokens.size() && !tokens[at].quoted && lowered(tokens[at].text) == "item") {
        if (at + 1 >= tokens.size()) return failure("'item' expects a number from 0 or \"TEXT\"");
        // An unquoted number picks the item by position, anything else by its text; "3" in quotes
        // is the item that shows 3.
        const std::optional<int> item = numberOf(tokens[at + 1]);
        if (item && *item < 0) return failure("'item' expects a number from 0 or \"TEXT\"");
        if (item)
            target.item = *item;
        else
            target.itemText = tokens[at + 1].text;
        at += 2;
    }
    return target;
}

// The text after the step's name: one quoted string, or the rest as it stands.
Result<std::string> restOfLine(std::string_view line, const std::vector<Token> &tokens) {
    // Here the escapes are already resolved. Otherwise the line is taken as written, with inner
    // blanks and quotes: type a  b keeps both blanks, and type "a" b gives the quotes as well. The
    // line has been through tokenize by then, so a word that opens a quote and never closes it
    // fails even here.
    if (tokens.size() == 2 && tokens[1].quoted) return tokens[1].text;
    if (tokens.size() < 2) return failure("expects text");
    const std::size_t start = line.find(tokens[0].text) + tokens[0].text.size();
    return std::string(trimmed(line.substr(start)));
}

// The line must not be blank, since tokens[0] is read unchecked; parseScript skips such lines.
// Step names match in any case. The position at moves along the tokens as parts are read, and
// finish refuses whatever is left over.
Result<ScriptStep> parseStep(std::string_view line) {
    Result<std::vector<Token>> split = tokenize(line);
    if (!split) return split.error();
    const std::vector<Token> &tokens = *split;
    const std::string name = lowered(tokens[0].text);
    ScriptStep step;
    std::size_t at = 1;
    // The step, when nothing is left over after it but Shift.
    auto finish = [&]() -> Result<ScriptStep> {
        // A trailing shift is taken by clicks, drags, undo and redo. After hover, ok or cancel it
        // falls through to the error below.
        if (at + 1 == tokens.size() && !tokens[at].quoted && lowered(tokens[at].text) == "shift" &&
            step.kind != ScriptStep::Kind::hover && step.kind != ScriptStep::Kind::ok &&
            step.kind != ScriptStep::Kind::cancel) {
            step.shift = true;
            ++at;
        }
        if (at == tokens.size()) return step;
        return failure("unexpected " + quotedInput(tokens[at].text) + " after the step");
    };
    if (name == "click" || name == "doubleclick") {
        step.kind = name == "click" ? ScriptStep::Kind::click : ScriptStep::Kind::doubleClick;
        Result<ScriptTarget> target = parseTarget(tokens, at);
        if (!target) return target.error();
        step.target = std::move(*target);
        return finish();
    }
    if (name == "hover") {
        step.kind = ScriptStep::Kind::hover;
        Result<ScriptTarget> target = parseTarget(tokens, at);
        if (!target) return target.error();
        step.target = std::move(*target);
        return finish();
    }
    if (name == "wheel") {
        // N is the last number (before shift), so that "Label" N is no index.
        step.kind = ScriptStep::Kind::wheel;
        // A copy, so that the words at the end can be taken off before the target is parsed: wheel
        // "Size" 1 -2 shift loses shift, then -2 as the notches, and leaves "Size" 1, the second
        // control of that label.
        std::vector<Token> front(tokens.begin(), tokens.end());
        const bool shift =
            front.size() > 2 && !front.back().quoted && lowered(front.back().text) == "shift";
        if (shift) front.pop_back();
        // Needs the step's name, a target and N, hence more than two tokens.
        const std::optional<int> notches = front.size() > 2 ? numberOf(front.back()) : std::nullopt;
        if (!notches) return failure("expects the notches N after the target (positive: up)");
        front.pop_back();
        Result<ScriptTarget> target = parseTarget(front, at);
        if (!target) return target.error();
        step.target = std::move(*target);
        // The notches travel in dx, which perform hands to Panel::wheel.
        step.dx = *notches;
        step.shift = shift;
        if (at != front.size())
            return failure("unexpected " + quotedInput(front[at].text) + " after the step");
        return step;
    }
    if (name == "drag") {
        step.kind = ScriptStep::Kind::drag;
        Result<ScriptTarget> target = parseTarget(tokens, at);
        if (!target) return target.error();
        step.target = std::move(*target);
        const bool by =
            at < tokens.size() && !tokens[at].quoted && lowered(tokens[at].text) == "by";
        if (by) ++at;
        // Where a control lies is known only when the step runs, so an end point X2 Y2 could not
        // be turned into a distance here.
        if (!by && !step.target.atPoint) return failure("expects 'by DX DY' after the control");
        const std::optional<int> a = at < tokens.size() ? numberOf(tokens[at]) : std::nullopt;
        const std::optional<int> b =
            at + 1 < tokens.size() ? numberOf(tokens[at + 1]) : std::nullopt;
        if (!a || !b)
            return failure(by ? "expects DX DY after 'by'" : "expects X2 Y2 or 'by DX DY'");
        // Stored as a distance in both forms: drag 10 20 50 20 gives dx 40 and dy 0, the same as
        // drag 10 20 by 40 0.
        step.dx = by ? *a : *a - step.target.x;
        step.dy = by ? *b : *b - step.target.y;
        at += 2;
        return finish();
    }
    if (name == "type" || name == "snapshot") {
        step.kind = name == "type" ? ScriptStep::Kind::type : ScriptStep::Kind::snapshot;
        Result<std::string> text = restOfLine(line, tokens);
        if (!text) return text.error();
        step.text = std::move(*text);
        // Checked while parsing, so that a wrong name shows before any step has run.
        if (step.kind == ScriptStep::Kind::snapshot && !namesPngPicture(step.text))
            return failure(notPngReason(step.text));
        return step;
    }
    if (name == "key") {
        step.kind = ScriptStep::Kind::key;
        // Exactly one word after the step's name; more or fewer leave named empty, which ends in
        // the error below.
        std::string named = tokens.size() == 2 ? tokens[1].text : std::string();
        // The prefix is six characters long: shift+tab becomes tab with Shift held. Its case does
        // not matter, nor does the key's, which keyNamed lowers.
        if (lowered(named).rfind("shift+", 0) == 0) {
            step.shift = true;
            named.erase(0, 6);
        }
        const std::optional<Key> key = named.empty() ? std::nullopt : keyNamed(named);
        if (!key)
            return failure("expects one key: enter, escape, tab, backtab, backspace, delete, left, "
                           "right, up, down, home, end or selectall, each also as shift+NAME");
        step.key = *key;
        return step;
    }
    if (name == "ok" || name == "cancel") {
        step.kind = name == "ok" ? ScriptStep::Kind::ok : ScriptStep::Kind::cancel;
        return finish();
    }
    if (name == "undo" || name == "redo") {
        step.kind = name == "undo" ? ScriptStep::Kind::undo : ScriptStep::Kind::redo;
        return finish();
    }
    return failure("unknown step " + quotedInput(tokens[0].text));
}

// A label from the script in "double quotes", cut as quotedInput cuts.
std::string quotedLabel(const std::string &label) {
    // Relies on quotedInput returning its text between two delimiters: the first and last
    // characters are replaced, not added to.
    std::string quoted = quotedInput(label);
    quoted.front() = quoted.back() = '"';
    return quoted;
}

// NAME:LINE, as compilers name a line of a file.
Error atLine(const std::string &name, int line, std::string message) {
    return Error{name + ":" + std::to_string(line), {}, std::move(message)};
}

// Where a step aims on a panel, the control there when it named one, and
// the item of it aimed at (-1: none).
struct Aim {
    int x = 0, y = 0;
    Control *control = nullptr;
    int item = -1;
};

// The items of a control for an error, bounded as the list of labels is.
std::string itemsText(const Control &control) {
    std::string text;
    for (int i = 0; i < control.itemCount(); ++i)
        text += (text.empty() ? "\"" : ", \"") + control.itemText(i) + "\"";
    return boundedList(std::move(text));
}

// Whether the items of control are texts (choices, tabs, popups, lists).
bool namesItems(const Control &control) {
    for (int i = 0; i < control.itemCount(); ++i)
        if (!control.itemText(i).empty()) return true;
    return false;
}

// The item of control showing text (blanks at both ends trimmed), or -1.
int itemShowing(const Control &control, std::string_view text) {
    const std::string_view wanted = trimmed(text);
    // The first of several items with the same text wins; the others can be reached by number.
    for (int i = 0; i < control.itemCount(); ++i)
        if (trimmed(control.itemText(i)) == wanted) return i;
    return -1;
}

// Keeps the script and its position across calls of run, so one script can serve several panels in
// turn or one opened over another.
class ScriptFrontEnd final : public FrontEnd {
  public:
    explicit ScriptFrontEnd(Script script) : script_(std::move(script)) {}

    void run(Panel &panel, Modal &modal) override {
        modal_ = &modal;
        // Draws once before the first step, because the panel's draw callback may add the very
        // controls that step names.
        panel.repaint();
        while (!panel.closing) {
            // Asked before every step, since the run can also fail outside this loop, for instance
            // while another panel was open over this one.
            if (modal_->runFailed()) return panel.close(0);
            // Nobody is there to close the panel once the steps are used up, so this ends the run
            // instead of looping forever.
            if (next_ == script_.steps.size()) {
                modal_->failRun(
                    Error{script_.name,
                          {},
                          "the script ended while the panel \"" + panel.title + "\" was open"});
                return panel.close(0);
            }
            // next_ moves on before the step is performed: if the step opens another panel that is
            // run by this front end, that run begins with the following step and does not repeat
            // this one.
            const ScriptStep &step = script_.steps[next_++];
            awaitPicture(panel);
            // No redraw between steps: input does not need one, and a
            // snapshot draws the panel whole.
            if (Result<void> done = perform(panel, step); !done) {
                modal_->failRun(atLine(script_.name, step.line, done.error().message));
                return panel.close(0);
            }
        }
        // Steps left when the outermost panel closes were written for it: a
        // step closed it early, and what it was meant to do did not happen.
        if (modal_->outermost(panel) && !modal_->runFailed() && !modal_->restarting() &&
            next_ < script_.steps.size()) {
            modal_->failRun(atLine(script_.name, script_.steps[next_].line,
                                   "the panel \"" + panel.title + "\" closed before this step"));
            // The panel is already closing; this replaces its result by 0, so that an early OK
            // does not count.
            panel.close(0);
        }
    }

  private:
    // Polls the preview (a picture reaching the session reaches the panel)
    // while the panel awaits one, for at most a minute: a preview that never
    // comes leaves the script to go on without it.
    void awaitPicture(Panel &panel) {
        if (!panel.awaitsPicture || !modal_->previewing()) return;
        // On the steady clock, so that setting the system time neither shortens nor stretches the
        // minute.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        Image picture;
        while (panel.awaitsPicture && !modal_->runFailed() &&
               std::chrono::steady_clock::now() < until) {
            // Sleeps only when the poll brought no picture. The picture itself is not used here;
            // what counts is that awaitsPicture goes false.
            if (!modal_->pollPane(picture))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Where a target is, on this panel.
    static Result<Aim> locate(Panel &panel, const ScriptTarget &target) {
        if (target.atPoint) return Aim{target.x, target.y, nullptr};
        Control *found = panel.find(target.label, target.index);
        if (found == nullptr) {
            // The bar's buttons are tried only after the controls, so a control labelled OK wins
            // over the bar's OK. They have no items and are not counted, so an index above 0 or an
            // item rules them out.
            if (target.index == 0 && target.item < 0 && target.itemText.empty()) {
                // The boxes of the bar are set by this call; without it they could be empty or
                // belong to an earlier size of the panel.
                panel.layoutBar();
                if (const Panel::BarButton *button = panel.findBarButton(target.label))
                    return Aim{button->box.x + button->box.width / 2,
                               button->box.y + button->box.height / 2, nullptr};
            }
            return failure("no control labelled " + quotedLabel(target.label) +
                           (target.index > 0 ? " number " + std::to_string(target.index) : "") +
                           " on the panel \"" + panel.title +
                           "\"; its labels: " + panel.labelsText());
        }
        if (target.item >= found->itemCount() && target.item >= 0)
            return failure("the control " + quotedLabel(target.label) + " has no item " +
                           std::to_string(target.item));
        int item = target.item;
        if (item < 0 && !target.itemText.empty()) {
            item = itemShowing(*found, target.itemText);
            // Items without any text cannot be picked by it, so the message gives the range
            // instead: for three items, item 0 to 2.
            if (item < 0 && !namesItems(*found))
                return failure("the control " + quotedLabel(target.label) +
                               " has no items named by text: give item 0 to " +
                               std::to_string(found->itemCount() - 1));
            if (item < 0)
                return failure("the control " + quotedLabel(target.label) + " has no item " +
                               quotedLabel(target.itemText) + "; its items: " + itemsText(*found));
        }
        // For a control that opens a list the aim is the control itself, since its rows are
        // reached only once the list is open; perform then makes a second click on the row.
        const Rect box = item >= 0 && !found->opensList() ? found->itemBox(item) : found->area();
        return Aim{box.x + box.width / 2, box.y + box.height / 2, found, item};
    }

    static void click(Panel &panel, int x, int y, int clicks, Modifiers mods) {
        panel.mouseDown(x, y, clicks, mods);
        // A callback of the press may have closed the panel, and then the release is not sent.
        if (!panel.closing) panel.mouseUp(x, y);
    }

    // Carries out one step through the panel's input methods. An error comes back without the
    // line, which run adds. Each input can close the panel, so steps made of several inputs test
    // closing in between.
    Result<void> perform(Panel &panel, const ScriptStep &step) {
        using Kind = ScriptStep::Kind;
        const Modifiers mods{step.shift};
        switch (step.kind) {
        case Kind::click:
        case Kind::doubleClick: {
            Result<Aim> aim = locate(panel, step.target);
            if (!aim) return aim.error();
            const auto [x, y, control, item] = *aim;
            click(panel, x, y, 1, mods);
            // The second click of a pair carries the count 2 and follows a full first click, so
            // the control sees a single click before the double one.
            if (step.kind == Kind::doubleClick && !panel.closing) click(panel, x, y, 2, mods);
            // The first click has opened the list, so the row's box can be asked for now and
            // clicked in its middle.
            if (control != nullptr && control->opensList() && item >= 0 && !panel.closing) {
                const Rect row = control->itemBox(item);
                click(panel, row.x + row.width / 2, row.y + row.height / 2, 1, mods);
            }
            return {};
        }
        case Kind::drag: {
            Result<Aim> aim = locate(panel, step.target);
            if (!aim) return aim.error();
            const int x = aim->x, y = aim->y;
            panel.mouseDown(x, y, 1, mods);
            // The distance is multiplied before it is divided, so the last move lands exactly on
            // the end: dx 10 gives 1, 2, 3, 5, 6, 7, 8, 10. Dividing first would lose the
            // remainder, and a drag shorter than 8 would not move at all.
            constexpr int moves = 8;
            for (int i = 1; i <= moves && !panel.closing; ++i)
                panel.mouseMove(x + step.dx * i / moves, y + step.dy * i / moves, mods);
            if (!panel.closing) panel.mouseUp(x + step.dx, y + step.dy);
            return {};
        }
        case Kind::hover: {
            Result<Aim> aim = locate(panel, step.target);
            if (!aim) return aim.error();
            panel.hover(aim->x, aim->y);
            return {};
        }
        case Kind::wheel: {
            Result<Aim> aim = locate(panel, step.target);
            if (!aim) return aim.error();
            panel.wheel(aim->x, aim->y, step.dx, mods);
            return {};
        }
        case Kind::type:
            panel.typeText(step.text);
            return {};
        case Kind::key:
            panel.key(step.key, mods);
            return {};
        case Kind::snapshot:
            // The steps before this one only marked the panel dirty, so the surface may still show
            // an older state.
            panel.repaint();
            if (Result<void> written = writePng(panel.surface().toImage(), step.text); !written)
                return failure(describe(written.error()));
            // Noted only after the file has been written, so the list holds no picture that
            // failed.
            modal_->pictures.push_back(step.text);
            return {};
        case Kind::ok:
            // Through answer and not close, so that the owner hears of it as input.
            panel.answer(1);
            return {};
        case Kind::cancel:
            panel.answer(0);
            return {};
        case Kind::undo:
        case Kind::redo:
            // The argument is true for redo and false for undo. The step counts as done once the
            // request is made.
            modal_->requestHistory(step.kind == Kind::redo);
            return {};
        }
        return {};
    }

    Script script_;
    // Index of the next step to play; equal to the number of steps when the script is used up.
    std::size_t next_ = 0;
    Modal *modal_ = nullptr; // the session's, as the panel showing now was given
};

} // namespace

// Blank lines and comments are counted but give no step, so the numbers in messages match the
// lines of the text. An empty text gives a script without steps.
Result<Script> parseScript(std::string_view text, const std::string &name) {
    Script parsed;
    parsed.name = name;
    int number = 0;
    std::size_t start = 0;
    // start may equal the size: "ok" with a newline after it has size 3, and the second pass
    // starts at 3, sees an empty line and leaves by the break. The same test ends a text whose
    // last line has no newline.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blanks at the end of a line are lost here, so a type step that needs them has to quote
        // its text.
        const std::string_view body = trimmed(line);
        if (body.empty() || body.front() == '#') {
            if (end == text.size()) break;
            continue;
        }
        Result<ScriptStep> step = parseStep(body);
        if (!step) return atLine(name, number, step.error().message);
        step->line = number;
        parsed.steps.push_back(std::move(*step));
        if (end == text.size()) break;
    }
    return parsed;
}

std::unique_ptr<FrontEnd> makeScriptFrontEnd(Script script) {
    return std::make_unique<ScriptFrontEnd>(std::move(script));
}

} // namespace tintaro::host::toolkit
