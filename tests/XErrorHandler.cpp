// Kept apart from the JUCE and GoogleTest headers: Xlib's macros clash with both.

#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

/** Hosts install an X error handler of their own; without one, Xlib ends the process on the
    first error. Window tests walk the window tree while the server may still be removing a
    finished test's windows, so a stale window id must not be fatal here either. */
void installHostXErrorHandler()
{
    XSetErrorHandler (ignoreError);
}
