// screen_capture WINDOW OUT.png [X Y W H]: saves the X11 window (or a part
// of it), as the X server shows it, as a PNG. WINDOW "root" is the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/image/png_writer.h"

// Returns 2 for wrong arguments or when the display or the window cannot be read, 1 when the PNG
// cannot be written, and 0 on success.
int main(int argc, char **argv) {
    // argc counts the program name: 3 is the window and the file, 7 adds all four numbers of the
    // part. A part given with fewer numbers is refused.
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: screen_capture WINDOW OUT.png [X Y W H]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_capture: cannot open the display\n");
        return 2;
    }
    // Base 0 lets strtoul take the window id in hexadecimal with 0x as well as in decimal.
    const Window window = std::strcmp(argv[1], "root") == 0 ? DefaultRootWindow(display)
                                                            : std::strtoul(argv[1], nullptr, 0);
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
    if (argc == 7) {
        x = std::atoi(argv[3]);
        y = std::atoi(argv[4]);
        width = static_cast<unsigned>(std::atoi(argv[5]));
        height = static_cast<unsigned>(std::atoi(argv[6]));
    } else {
        // Without a part the size comes from the window itself, and x and y stay 0, its upper left
        // corner.
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0) {
            std::fprintf(stderr, "screen_capture: no such window\n");
            return 2;
        }
        width = static_cast<unsigned>(attributes.width);
        height = static_cast<unsigned>(attributes.height);
    }
    XImage *image = XGetImage(display, window, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "screen_capture: cannot read the window\n");
        return 2;
    }
    tintaro::host::Image picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    // Widening the first factor makes the whole product a size_t, so a large window cannot
    // overflow 32-bit arithmetic.
    picture.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int py = 0; py < picture.height; ++py)
        for (int px = 0; px < picture.width; ++px) {
            const unsigned long pixel = XGetPixel(image, px, py);
            uint8_t *out = picture.pixel(px, py);
            // The shifts are fixed, so the masks must be 0xff0000, 0xff00 and 0xff. The pixel
            // 0x336699 then gives the bytes 0x33, 0x66 and 0x99.
            out[0] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<uint8_t>(pixel & image->blue_mask);
        }
    // The pixels are now in the picture's own memory, so the X image and the connection can go
    // before the file is written.
    XDestroyImage(image);
    XCloseDisplay(display);
    if (const auto written = tintaro::host::writePng(picture, argv[2]); !written) {
        std::fprintf(stderr, "screen_capture: %s\n",
                     tintaro::host::describe(written.error()).c_str());
        return 1;
    }
    return 0;
}
