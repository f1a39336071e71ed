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

struct ExportStop {
    int position = 0; // 0..100
    std::array<uint8_t, 3> rgb{};
    uint8_t alpha = 255;
};

// The stops of channel's spectra in key: every active position of the
// colour and alpha spectra, each with the tables' values at its entry; the
// ends at 0 and 100 included.
std::vector<ExportStop> exportStops(const MorphKey &key, int channel);

// The formats export writes ("ggr", "svg", "css", "cpt", "csv", "png").
bool exportFormatKnown(const std::string &format);

// The file's bytes; name goes where a format names its gradient.
std::vector<uint8_t> exportGradient(const MorphKey &key, int channel, const std::string &format,
                                    const std::string &name);

} // namespace tintaro::host::gradient
