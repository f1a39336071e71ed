/*
 * Draws boxes, lines and text with cairo into an image in memory and hands the pixels out, raw or
 * as an RGB picture. One font face lives as long as the object, while a change of size replaces
 * surface and context together and a failed call replaces the context alone. Drawing calls set
 * their own antialiasing and colour, so they do not depend on what was drawn before. A pointer
 * from pixels is good only until a resize makes a new surface.
 */
#include "host/toolkit/cairo_backend.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <string>

#include "host/toolkit/utf8.h"

namespace tintaro::host::toolkit {

namespace {

void setColor(cairo_t *cr, Rgb color) {
    cairo_set_source_rgb(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0);
}

} // namespace

CairoBackend::CairoBackend(int width, int height) {
    // The font must exist before makeSurface runs, because makeContext sets it on each context it
    // creates.
    font_ = cairo_toy_font_face_create("DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                       CAIRO_FONT_WEIGHT_NORMAL);
    makeSurface(width, height);
}

CairoBackend::~CairoBackend() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
    cairo_font_face_destroy(font_);
}

// The old context goes before the surface it draws on. Sizes below 1 become 1, so there are pixels
// even for an empty or negative request.
void CairoBackend::makeSurface(int width, int height) {
    if (cr_ != nullptr) cairo_destroy(cr_);
    if (surface_ != nullptr) cairo_surface_destroy(surface_);
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    // The old context is already destroyed here; without the null, makeContext would destroy it a
    // second time.
    cr_ = nullptr;
    makeContext();
}

// A new context starts with cairo's defaults, so font, size and line width are set again each
// time.
void CairoBackend::makeContext() {
    if (cr_ != nullptr) cairo_destroy(cr_);
    cr_ = cairo_create(surface_);
    cairo_set_font_face(cr_, font_);
    cairo_set_font_size(cr_, fontSize);
    cairo_set_line_width(cr_, 1.0);
}

// A cairo context that failed once refuses every later call; a fresh one
// on the same surface keeps one bad call from blanking the rest.
void CairoBackend::recover() {
    if (cairo_status(cr_) != CAIRO_STATUS_SUCCESS) makeContext();
}

void CairoBackend::resize(int width, int height) {
    // The clamped sizes are compared, so asking for 0 by 0 on a 1 by 1 surface keeps the surface
    // and its contents.
    if (std::max(width, 1) != width_ || std::max(height, 1) != height_) makeSurface(width, height);
}

void CairoBackend::fillBox(Rgb color, Rect box) {
    if (box.width <= 0 || box.height <= 0) return;
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    setColor(cr_, color);
    cairo_rectangle(cr_, box.x, box.y, box.width, box.height);
    cairo_fill(cr_);
    recover();
}

void CairoBackend::shade(Rgb color, Rect box, uint8_t opacity) {
    if (box.width <= 0 || box.height <= 0) return;
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr_, color.r / 255.0, color.g / 255.0, color.b / 255.0, opacity / 255.0);
    cairo_rectangle(cr_, box.x, box.y, box.width, box.height);
    cairo_fill(cr_);
    recover();
}

void CairoBackend::line(Rgb color, int x1, int y1, int x2, int y2) {
    // Straight lines are boxes, so they cover exactly their pixels.
    if (x1 == x2) return fillBox(color, {x1, std::min(y1, y2), 1, std::abs(y2 - y1) + 1});
    if (y1 == y2) return fillBox(color, {std::min(x1, x2), y1, std::abs(x2 - x1) + 1, 1});
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    setColor(cr_, color);
    // Adding a half aims at pixel centres: the middle of pixel (3, 4) is (3.5, 4.5) in cairo's
    // coordinates.
    cairo_move_to(cr_, x1 + 0.5, y1 + 0.5);
    cairo_line_to(cr_, x2 + 0.5, y2 + 0.5);
    cairo_stroke(cr_);
    recover();
}

void CairoBackend::text(std::string_view text, Rgb color, int x, int y) {
    if (text.empty()) return;
    const std::string terminated = replacedUtf8(text); // cairo fails for good on bad UTF-8
    cairo_font_extents_t font;
    cairo_font_extents(cr_, &font);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
    setColor(cr_, color);
    // The caller's y is the top of the text, but cairo places text by its baseline, hence the
    // ascent, rounded up as in measure.
    cairo_move_to(cr_, x, y + std::ceil(font.ascent));
    cairo_show_text(cr_, terminated.c_str());
    // Showing text leaves a current point behind; clearing it keeps it out of the next path.
    cairo_new_path(cr_);
    recover();
}

TextExtents CairoBackend::measure(std::string_view text) {
    cairo_font_extents_t font;
    cairo_font_extents(cr_, &font);
    TextExtents result;
    result.ascent = static_cast<int>(std::ceil(font.ascent));
    // The sum is rounded once: an ascent of 10.2 and a descent of 2.6 give 13, not 11 + 3.
    result.height = static_cast<int>(std::ceil(font.ascent + font.descent));
    if (!text.empty()) {
        const std::string terminated = replacedUtf8(text);
        cairo_text_extents_t extents{};
        cairo_text_extents(cr_, terminated.c_str(), &extents);
        // The advance counts trailing blanks, which the inked width would miss.
        result.width = static_cast<int>(std::ceil(extents.x_advance));
    }
    recover();
    return result;
}

const uint8_t *CairoBackend::pixels() {
    // Drawing that cairo still holds back must reach memory before the bytes are read.
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

int CairoBackend::stride() const { return cairo_image_surface_get_stride(surface_); }

Image CairoBackend::toImage() {
    Image image;
    image.width = width_;
    image.height = height_;
    image.rgb.resize(static_cast<std::size_t>(width_) * height_ * 3);
    const uint8_t *data = pixels();
    for (int y = 0; y < height_; ++y) {
        // Rows are found by stride, since cairo may pad them beyond four bytes a pixel.
        const uint8_t *row = data + static_cast<std::size_t>(y) * stride();
        for (int x = 0; x < width_; ++x) {
            uint32_t word = 0;
            // The four bytes are read as one native word, so the shifts below pick the same
            // channels on either byte order.
            std::copy_n(row + static_cast<std::size_t>(x) * 4, 4,
                        reinterpret_cast<uint8_t *>(&word));
            uint8_t *out = image.pixel(x, y);
            out[0] = static_cast<uint8_t>(word >> 16);
            out[1] = static_cast<uint8_t>(word >> 8);
            out[2] = static_cast<uint8_t>(word);
        }
    }
    return image;
}

} // namespace tintaro::host::toolkit
