/*
 * Each call opens its own X connection, fetches the area as one image, and rescales every pixel
 * through the image's colour masks. Both failure returns come before the caller's vector is
 * touched.
 */
#include "XScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool captureScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XSync (display, False);
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y,
                               (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        XCloseDisplay (display);
        return false;
    }

    // Turn each pixel into 8-bit channels through the visual's masks.
    const auto channel = [] (unsigned long value, unsigned long mask) -> std::uint32_t {
        // Without a set bit the loop below would never find its end.
        if (mask == 0)
            return 0;
        int shift = 0;
        while (((mask >> shift) & 1) == 0)
            ++shift;
        const unsigned long maximum = mask >> shift;
        // Scales any mask width to 0..255, rounding down: mask 0xf800 gives shift 11 and maximum
        // 31, so a field of 16 becomes 4080 / 31 = 131.
        return (std::uint32_t) (((value & mask) >> shift) * 255 / maximum);
    };

    pixels.assign ((size_t) width * (size_t) height, 0);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const unsigned long value = XGetPixel (image, column, row);
            pixels[(size_t) row * (size_t) width + (size_t) column] =
                0xff000000u | (channel (value, image->red_mask) << 16)
                | (channel (value, image->green_mask) << 8)
                | channel (value, image->blue_mask);
        }

    // Frees the pixel data along with the image structure.
    XDestroyImage (image);
    XCloseDisplay (display);
    return true;
}
