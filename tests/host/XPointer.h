#pragma once

/** Clicks the left mouse button at (x, y) of the deepest window under `ancestor` that is
    `width` by `height` pixels (a hosted plug-in's own window inside the host's), by sending
    it the press and release an X server sends. Returns false when there is no such window.
    Kept apart from JUCE's headers, whose names Xlib's macros would clash with. */
bool clickInDescendantWindow (unsigned long ancestor, int width, int height, int x, int y);
