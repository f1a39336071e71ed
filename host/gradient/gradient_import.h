// A read gradient fitted to one channel's colour (or value) and alpha spectra.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/gradient/fit.h"
#include "host/gradient/source.h"

namespace tintaro::host::gradient {

// What a value channel takes from the source's colours.
enum class Component { luma, r, g, b };

struct ImportOptions {
    FitOptions fit;
    int channel = channelColor;
    Component component = Component::luma; // for a value channel
};

struct Import {
    ChannelFit color;                // the colour, or the value of a value channel
    Scale colorScale = Scale::oklab; // Scale::value for a value channel
    Component component = Component::luma;
    std::optional<ChannelFit> alpha; // none when the source is opaque
    bool stopsAsGiven = false;       // the source's own stops, not a search
    std::vector<std::string> dropped;
};

// The source's samples as greys of one component, alpha kept.
Samples valueSamples(const Samples &samples, Component component);

// The word a report uses for a component: "luminance", "red", ...
const char *componentName(Component component);

// Linear stops that the spectrum holds as they are (at most the budget, on
// whole percents, 8-bit colours, and every kept position among them) are
// taken so; anything else is fitted.
Import fitSource(const Source &source, const ImportOptions &options);
Import fitSource(const Source &source, int maxPoints);

// The key with the import in channel's colour spectrum and its alpha
// spectrum (all points inactive, so fully opaque, for an opaque source).
void applyImport(const Import &import, int channel, MorphKey &key);

} // namespace tintaro::host::gradient
