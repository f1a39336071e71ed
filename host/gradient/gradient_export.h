// One channel's spectra of a key written in the gradient formats: the
// colour points as stops (the alpha points' positions added, so that the
// alpha spectrum goes where a format carries opacity), or the 256 table
// entries for the CSV table and the PNG strip.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings_model.h"
#include "host/errors/result.h"

namespace tintaro::host::gradient {

// A stop at table entry entry / 2 (an odd value is the middle between two
// entries, where a step's two stops sit), so at offset entry / 510.
struct ExportStop {
    int half = 0; // 0..510
    std::array<uint8_t, 3> rgb{};
    uint8_t alpha = 255;
    double offset() const { return half / 510.0; }
};

// The stops of channel's spectra in key: every active point of the colour
// and alpha spectra at its table entry (not at its position as a percent:
// a point at p sits at entry p * 255 / 100, truncated), with the tables'
// values there, and the ends included; a step (two points at one position)
// is the stop at its entry and two stops, the colours on either side, at one
// offset half an entry above it.
std::vector<ExportStop> exportStops(const MorphKey &key, int channel);

struct Exported {
    std::vector<uint8_t> bytes;
    std::vector<std::string> notes; // what the format could not hold
};

// The formats export writes ("ggr", "svg", "css", "cpt", "csv", "png").
bool exportFormatKnown(const std::string &format);

// The file's bytes; name goes where a format names its gradient.
Exported exportGradientFile(const MorphKey &key, int channel, const std::string &format,
                            const std::string &name);
std::vector<uint8_t> exportGradient(const MorphKey &key, int channel, const std::string &format,
                                    const std::string &name);

} // namespace tintaro::host::gradient
