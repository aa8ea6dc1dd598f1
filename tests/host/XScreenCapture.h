#pragma once

#include <cstdint>
#include <vector>

/** Reads an area of the X server's root window, as the screen shows it, into 0xAARRGGBB
    pixels row by row (alpha always 0xff). Returns false when the display or the area cannot
    be read. Kept apart from JUCE's headers, whose names Xlib's macros would clash with. */
bool captureScreenArea (int x, int y, int width, int height, std::vector<std::uint32_t>& pixels);
