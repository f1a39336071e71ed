// A read gradient fitted to one channel's colour and alpha spectra.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/gradient/fit.h"
#include "host/gradient/source.h"

namespace tintaro::host::gradient {

struct Import {
    ChannelFit color;
    std::optional<ChannelFit> alpha; // none when the source is opaque
    bool stopsAsGiven = false;       // the source's own stops, not a search
    std::vector<std::string> dropped;
};

// Linear stops that the spectrum holds as they are (at most maxPoints, on
// whole percents, 8-bit colours) are taken so; anything else is fitted.
Import fitSource(const Source &source, int maxPoints);

// The key with the import in channel's colour spectrum and its alpha
// spectrum (all points inactive, so fully opaque, for an opaque source).
void applyImport(const Import &import, int channel, MorphKey &key);

} // namespace tintaro::host::gradient
