// The control types the module asks for by name (the table in
// controls.cpp), and the kind of control_kinds.h that serves each:
//
//   TabChoiceControl   Tabs    a row of tabs             integer: index of the item
//   ChoiceControl      Radio   a row of radio buttons    integer: index of the item
//   PopupControl       Popup   a button opening a list   integer: index of the item
//   BoolControl        Check   a check box               integer: 0 or 1
//   BoolButtonControl  Button  a toggle button           integer: 0 or 1
//   ButtonControl      Button  a push button             no value (reads as 0)
//   MiniSliderControl  Slider  number field and slider   integer, clamped to its range
//   FloatControl       Float   a real-number field       real; text that is no number is refused
//   MiniRGBControl,    Triple  three fields 0..255 and   three integers, each clamped
//   MiniHSVControl             a swatch of the colour
//   InfoControl        Info    read-only text            text (an integer is shown as a number)
//   StringControl      Text    an editable text field    text
//   CanvasControl      Canvas  a drawing area            no value; its draw callback draws it
//   FileButtonControl  Button  a button opening a file   text: the path
//                              requester
//
// Creation parameters (ControlDesc): choices take the width in pixels (0:
// as wide as the items; tabs and radio buttons are never narrower than
// their items) and the item list; MiniSlider the width of the whole control
// (drawn 10 pixels narrower, at least 48, leaving room for a button at its
// right end) and the range (a reversed range is swapped); buttons made with
// kind 19 take width and height in pixels (0: fit the label); FileButton and Info take a width
// (pixels for the button, characters for the text); a canvas takes its width and height. Buttons
// draw their label inside; every other control draws it at its x, with its
// drawing area starting right after the label.
//
// Choices, check boxes and toggles tell the module on the press that
// changes them; buttons on a release inside them; fields when typed text is
// accepted (Enter, Tab or a click elsewhere), at every step of a drag, of
// the wheel or of Up and Down, and when the colour dialog's OK changed a
// colour.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/toolkit/control.h"

namespace tintaro::host::toolkit {

// A control of the named type on host, or null for an unknown name.
std::unique_ptr<Control> makeControl(ControlHost &host, std::string_view type,
                                     const ControlDesc &desc, std::string label);

// The items of a NULL-terminated list, at most 256 of them.
std::vector<std::string> itemsOf(const void *list);

} // namespace tintaro::host::toolkit
