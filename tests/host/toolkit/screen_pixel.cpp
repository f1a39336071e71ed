// screen_pixel WINDOW X Y [W H]: prints "R G B" of the pixel at (X, Y) of the
// X11 window, as the X server shows it; with W and H, a hash of the W x H
// pixels from there instead, so that a test sees any change in an area.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: screen_pixel WINDOW X Y [W H]\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_pixel: cannot open the display\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int w = argc == 6 ? std::atoi(argv[4]) : 1, h = argc == 6 ? std::atoi(argv[5]) : 1;
    XImage *image =
        XGetImage(display, window, std::atoi(argv[2]), std::atoi(argv[3]), static_cast<unsigned>(w),
                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "screen_pixel: cannot read the window\n");
        return 2;
    }
    if (argc == 6) {
        // FNV-1a over the pixels, row by row.
        unsigned long long hash = 14695981039346656037ULL;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                hash ^= XGetPixel(image, x, y) & 0xffffffUL;
                hash *= 1099511628211ULL;
            }
        std::printf("%016llx\n", hash);
        XDestroyImage(image);
        XCloseDisplay(display);
        return 0;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    std::printf("%lu %lu %lu\n", (pixel & image->red_mask) >> 16, (pixel & image->green_mask) >> 8,
                pixel & image->blue_mask);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
