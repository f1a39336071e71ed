/*
 * Turns a decoded preset into the text that is shown to a reader. settingsSummary builds one
 * string from top to bottom: a header line, a table with a row per channel, the morph envelope,
 * then a block of spectrum lines for each morph key. The helpers above it each return a piece of
 * text and hold no state, and nothing here prints or changes the settings.
 */
#include "host/cli/preset_summary.h"

#include <cstdio>

#include "core/settings_table.h"
#include "host/scene/names.h"

namespace tintaro::host {
namespace {

// The name of a named field's value, or #value where it has none.
std::string nameOf(const SettingField &field, int value) {
    // The sign is tested before the cast to an unsigned type. With three names, value 1 gives the
    // second name, while 3 gives "#3" and -1 gives "#-1".
    if (value >= 0 && static_cast<std::size_t>(value) < field.names.size())
        return field.names[static_cast<std::size_t>(value)];
    std::string text = "#";
    return text.append(std::to_string(value));
}

// The result is cut at 255 characters, the buffer less its terminator. Text that can grow long
// should be appended outside, as spectrumLine does with its points.
std::string printed(const char *pattern, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

// "-" means no envelope is present; one that is present but empty reads "0 keys".
std::string envelopeText(const std::optional<EnvelopeData> &envelope) {
    if (!envelope) return "-";
    return std::to_string(envelope->keys.size()) + (envelope->keys.size() == 1 ? " key" : " keys");
}

std::string channelLine(const SettingsData &s, int i) {
    std::string envelopes;
    // Stops before groupMorph, whose envelope is not per channel; settingsSummary prints it once
    // from morphSlot.
    for (int g = 0; g < groupMorph; ++g)
        envelopes.append(g == 0 ? "" : " / ")
            .append(envelopeText(s.envelopes[envelopeSlotIndex(g, i)]));
    // The widths match the heading in settingsSummary, so change both together.
    return printed("  %-13s %-13s %-11s %8d %6d %10g %-6s %s\n", names::channels[i],
                   nameOf(settingField("source"), s.sourceChannel[i]).c_str(),
                   nameOf(settingField("mode"), s.compositeMode[i]).c_str(), s.textureOpacity[i],
                   s.edgeOpacity[i], s.edgeThreshold[i], s.edgeInvert[i] == 1 ? "yes" : "no",
                   envelopes.c_str());
}

// The active points of spectrum s, highest first as stored.
std::string spectrumLine(const MorphKey &key, int s) {
    std::string points;
    for (int j = 0; j < pointCount; ++j) {
        // Only the exact value 1 counts as active.
        if (key.active[s][j] != 1) continue;
        const uint8_t *c = key.colors[s][j];
        // Spectrum 0 shows three colour components, as in " 128:(255,0,10)"; the others show just
        // the first, as in " 128:255".
        points += s == 0 ? printed(" %d:(%d,%d,%d)", key.positions[s][j], c[0], c[1], c[2])
                         : printed(" %d:%d", key.positions[s][j], c[0]);
    }
    // Spectra from channelCount upwards take their names from alphaSpectra, starting again at
    // index 0.
    const char *name =
        s < channelCount ? names::channels[s] : names::alphaSpectra[s - channelCount];
    std::string line = printed("    %-18s", name);
    line.append(points.empty() ? " (no active point)" : points);
    return line.append("\n");
}

} // namespace

std::string settingsSummary(const SettingsData &s) {
    std::string out = printed("version %d, link role %s, %s morph, %zu morph key%s\n", s.version,
                              nameOf(settingField("linkRole"), s.linkRole).c_str(),
                              s.dynamicMorph != 0 ? "dynamic" : "static", s.keys.size(),
                              s.keys.size() == 1 ? "" : "s");
    out += "channels:\n";
    out += "  target        source        mode        texture%  edge%  threshold invert envelopes "
           "(texture / edge / threshold)\n";
    for (int i = 0; i < channelCount; ++i)
        out += channelLine(s, i);
    out += "morph envelope: " + envelopeText(s.envelopes[morphSlot]) + "\n";
    for (std::size_t k = 0; k < s.keys.size(); ++k) {
        out += "key " + std::to_string(k) + " (position:colour of each active point):\n";
        for (int sp = 0; sp < spectrumCount; ++sp)
            out += spectrumLine(s.keys[k], sp);
    }
    return out;
}

} // namespace tintaro::host
