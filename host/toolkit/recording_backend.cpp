/*
 * Appends one DrawCommand per drawing call, in call order, so a test can compare commands with the
 * list it expects.
 */
#include "host/toolkit/recording_backend.h"

namespace tintaro::host::toolkit {

void RecordingBackend::fillBox(Rgb color, Rect box) {
    commands.push_back({DrawCommand::Op::box, color, box, {}});
}

// Opacity 0 still gives a string of size 1, holding a zero byte, so the stored opacity is never an
// empty string.
void RecordingBackend::shade(Rgb color, Rect box, uint8_t opacity) {
    commands.push_back(
        {DrawCommand::Op::shade, color, box, std::string(1, static_cast<char>(opacity))});
}

void RecordingBackend::line(Rgb color, int x1, int y1, int x2, int y2) {
    commands.push_back({DrawCommand::Op::line, color, {x1, y1, x2, y2}, {}});
}

void RecordingBackend::text(std::string_view text, Rgb color, int x, int y) {
    commands.push_back({DrawCommand::Op::text, color, {x, y, 0, 0}, std::string(text)});
}

TextExtents RecordingBackend::measure(std::string_view text) {
    return {static_cast<int>(text.size()) * 6, 9, 12};
}

} // namespace tintaro::host::toolkit
