// The toolkit's colour dialog, opened by a double click on a colour control:
// a hue and saturation field with a value slider, the old and the new
// colour side by side (a press on the old one goes back to it), a hex
// field, and an eyedropper that picks from the preview picture the host
// gave (Session::setPreviewPicture; ghosted without one). OK gives the colour, Cancel
// nothing. Its parts go by their labels: "Hue/Saturation", "Value",
// "Preview", "Eyedropper", "Old", "New" and "Hex".
#pragma once

#include <optional>

#include "host/image/png_writer.h"
#include "host/toolkit/colour.h"
#include "host/toolkit/modal.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

// What the dialog edits.
struct ColourDraft {
    Colour old, now;
    bool picking = false; // the eyedropper is on
    // The session's preview picture, which may change while the dialog is open.
    const Image *picture = nullptr;
    // The picture the eyedropper picks from, or null when there is none.
    const Image *shown() const {
        return picture != nullptr && !picture->rgb.empty() ? picture : nullptr;
    }
};

// The dialog, made through services and shown by modal; picture as in
// ColourDraft; follow (may be empty) hears the colour each time it changes.
// Where modal's panels close to show what they hold now (Modal::keepEdits),
// the dialog gives the colour it shows as it closes.
std::optional<Colour> requestColour(PanelServices &services, Modal &modal, const Image *picture,
                                    const Colour &start, const ColourFollower &follow = {});

} // namespace tintaro::host::toolkit
