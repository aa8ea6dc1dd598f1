/*
 * Sends a synthetic left click to a window found by its size beneath a given ancestor. Each call
 * opens its own display connection, searches the window tree, sends press and release, and closes
 * the connection again. The real pointer does not move.
 */
#include "XPointer.h"

#include <initializer_list>

#include <X11/Xlib.h>

namespace
{
/** The deepest window of the given size at or below `window`, or 0. */
Window findDeepest (Display* display, Window window, int width, int height)
{
    // The window itself is only the fallback, as a match further down replaces it. Among siblings
    // the last match wins, which is the topmost because XQueryTree lists children from bottom to
    // top.
    Window found = 0;

    XWindowAttributes attributes;
    if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.width == width
        && attributes.height == height)
        found = window;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (const auto deeper = findDeepest (display, children[i], width, height); deeper != 0)
                found = deeper;

        // Xlib allocates the list, and it is null when there are no children.
        if (children != nullptr)
            XFree (children);
    }

    return found;
}
} // namespace

bool clickInDescendantWindow (unsigned long ancestor, int width, int height, int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    const auto target = findDeepest (display, (Window) ancestor, width, height);
    if (target == 0)
    {
        XCloseDisplay (display);
        return false;
    }

    int rootX = 0, rootY = 0;
    Window child = 0;
    // Button events carry root coordinates too: for a target at (300, 200), the point (10, 20)
    // becomes (310, 220).
    XTranslateCoordinates (display, target, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);

    for (const auto type : { ButtonPress, ButtonRelease })
    {
        XEvent event {};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = target;
        event.xbutton.root = DefaultRootWindow (display);
        event.xbutton.subwindow = 0;
        event.xbutton.time = CurrentTime;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.x_root = rootX;
        event.xbutton.y_root = rootY;
        // The state describes the buttons just before the event, so only the release shows button
        // 1 held.
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        XSendEvent (display, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        // Waits until the server has handled the press before the release is sent.
        XSync (display, False);
    }

    XCloseDisplay (display);
    return true;
}
