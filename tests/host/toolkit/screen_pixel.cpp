// screen_pixel WINDOW X Y: prints "R G B" of the pixel at (X, Y) of the X11
// window, as the X server shows it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: screen_pixel WINDOW X Y\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_pixel: cannot open the display\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XImage *image = XGetImage(display, window, std::atoi(argv[2]), std::atoi(argv[3]), 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "screen_pixel: cannot read the window\n");
        return 2;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    std::printf("%lu %lu %lu\n", (pixel & image->red_mask) >> 16, (pixel & image->green_mask) >> 8,
                pixel & image->blue_mask);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
