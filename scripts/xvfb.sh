# Sourced by the test command: starts a private Xvfb and points DISPLAY at it.

start_xvfb()
{
    local display
    for display in $(seq 90 140); do
        if [ ! -e "/tmp/.X${display}-lock" ] && [ ! -e "/tmp/.X11-unix/X${display}" ]; then
            break
        fi
    done

    # -noreset keeps atoms alive after their client disconnects.
    Xvfb ":${display}" -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    XVFB_PID=$!
    trap 'kill "$XVFB_PID" 2>/dev/null || true' EXIT
    export DISPLAY=":${display}"

    local tries
    for tries in $(seq 1 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    if ! xdpyinfo >/dev/null 2>&1; then
        echo "Xvfb did not start on ${DISPLAY}" >&2
        return 1
    fi

    # Without a window manager some atoms JUCE relies on do not exist yet, and its first
    # window would make Xlib end the process. Intern them once.
    local atom
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE; do
        xprop -root -f "$atom" 32a -set "$atom" "$atom" >/dev/null 2>&1 || true
    done
}
