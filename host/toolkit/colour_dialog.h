// The toolkit's colour dialog, opened by a double click on a colour control:
// a hue and saturation field with a value slider, the old and the new
// colour side by side (a press on the old one goes back to it), a hex
// field, and an eyedropper that picks from the preview picture the host
// gave (setPreviewPicture; ghosted without one). OK gives the colour, Cancel
// nothing. Its parts go by their labels: "Hue/Saturation", "Value",
// "Preview", "Eyedropper", "Old", "New" and "Hex".
#pragma once

#include <optional>

#include "host/image/png_writer.h"
#include "host/toolkit/colour.h"
#include "host/toolkit/panel.h"

namespace tintaro::host::toolkit {

// What the dialog edits.
struct ColourDraft {
    Colour old, now;
    bool picking = false; // the eyedropper is on
};

std::optional<Colour> requestColour(Panel &parent, const Colour &start);

// The picture the eyedropper picks from, or null when there is none.
const Image *previewPicture();

} // namespace tintaro::host::toolkit
