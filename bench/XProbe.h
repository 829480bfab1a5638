#pragma once

// A small X client for the benchmarks: finds the console's window by its process,
// times how long until it is mapped, and probes its repaint from outside by
// covering a region with a window of a colour the console never paints, uncovering
// it, and reading the region back until none of that colour is left.
// Xlib stays in XProbe.cpp: its macros clash with Qt's headers.

#include <sys/types.h>

#include <memory>
#include <optional>

struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
};

class XProbe {
public:
    using WindowId = unsigned long;

    XProbe();
    ~XProbe();
    XProbe(const XProbe &) = delete;
    XProbe &operator=(const XProbe &) = delete;

    bool IsValid() const;
    // Waits for a top-level window of `pid` to be mapped.
    std::optional<WindowId> WaitForMap(pid_t pid, int timeoutMs);
    // Where `window` stands on the screen.
    ScreenArea Geometry(WindowId window);
    // Covers `area`, uncovers it after `coveredMs` and returns the milliseconds
    // until the console has painted all of it again; -1 when it has not within
    // `timeoutMs`.
    double RepaintAfterCover(const ScreenArea &area, int coveredMs, int timeoutMs);
    // Sends `window` the window manager's ping (_NET_WM_PING, as a desktop does to
    // find a window that does not respond) and returns the milliseconds until its
    // answer came back on the root window; -1 when none came within `timeoutMs`.
    double PingReply(WindowId window, int timeoutMs);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
