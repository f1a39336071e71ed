// The DrawBackend on a cairo image surface, with DejaVu Sans found through
// fontconfig. The pixels are what snapshots save and what the window shows.
#pragma once

#include <cstdint>

#include "host/image/png_writer.h"
#include "host/toolkit/draw_backend.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace tintaro::host::toolkit {

inline constexpr double fontSize = 11.0;

class CairoBackend final : public DrawBackend {
  public:
    CairoBackend(int width, int height);
    ~CairoBackend() override;
    CairoBackend(const CairoBackend &) = delete;
    CairoBackend &operator=(const CairoBackend &) = delete;

    // A new surface of that size, cleared to black; no-op when unchanged.
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    void fillBox(Rgb color, Rect box) override;
    void shade(Rgb color, Rect box, uint8_t opacity) override;
    void line(Rgb color, int x1, int y1, int x2, int y2) override;
    void text(std::string_view text, Rgb color, int x, int y) override;
    TextExtents measure(std::string_view text) override;

    // The pixels as 32-bit words 0x00RRGGBB, rows `stride` bytes apart.
    const uint8_t *pixels();
    int stride() const;
    // The surface as an RGB picture.
    Image toImage();

  private:
    void makeSurface(int width, int height);
    void makeContext();
    void recover();
    int width_ = 0, height_ = 0;
    cairo_surface_t *surface_ = nullptr;
    cairo_t *cr_ = nullptr;
    cairo_font_face_t *font_ = nullptr;
};

} // namespace tintaro::host::toolkit
