/*
 * Talks to the X server over one Xlib connection that the constructor opens and all methods share
 * through Impl. Callers check IsValid first, since the other probes use the display without
 * testing it. WaitForMap and PingReply both drain the same event queue and discard what does not
 * match, so they run one after the other, not side by side. RepaintAfterCover takes no events: it
 * maps and unmaps a cover window, then polls the screen's pixels. Timeouts come back as nullopt or
 * -1.
 */
#include "bench/XProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>

namespace {

// Must fit in 24 bits, because AnyCoverLeft masks each pixel to its low 24 before comparing.
constexpr unsigned long CoverColour = 0xFF00FF;

// Windows of earlier runs may be gone by the time their events are read.
int IgnoreErrors(Display *, XErrorEvent *)
{
    // Xlib ignores this value. Its default handler would end the process on such an error.
    return 0;
}

void WaitMs(int ms)
{
    ::poll(nullptr, 0, ms);
}

}  // namespace

struct XProbe::Impl {
    Display *display = nullptr;
    Window root = 0;
    Window cover = 0;
    Atom pidAtom = 0;

    // Yields -1 when the window carries no such property, so it matches no real process.
    pid_t PidOf(Window window)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        pid_t pid = -1;
        // Xlib hands over format 32 items as unsigned long, eight bytes each on 64-bit Linux,
        // hence the cast below.
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data)
                == Success
            && data && count == 1)
            pid = pid_t(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return pid;
    }

    void CreateCover(const ScreenArea &area)
    {
        XSetWindowAttributes attributes{};
        // Keeps the window manager from framing, moving or delaying the cover.
        attributes.override_redirect = True;
        attributes.background_pixel = CoverColour;
        cover = XCreateWindow(display, root, area.x, area.y, unsigned(area.width), unsigned(area.height), 0,
                              CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                              &attributes);
    }

    // Whether any pixel of the cover's colour is still on the screen in `area`.
    bool AnyCoverLeft(const ScreenArea &area)
    {
        // Read from the root window, so the image holds what is visible there, whichever client
        // drew it.
        XImage *image = XGetImage(display, root, area.x, area.y, unsigned(area.width), unsigned(area.height),
                                  AllPlanes, ZPixmap);
        // A failed read counts as still covered, so it can't pass for a finished repaint.
        if (!image)
            return true;
        bool left = false;
        // Every second pixel both ways: a 200 x 150 area takes 7,500 tests instead of 30,000.
        for (int y = 0; y < area.height && !left; y += 2)
            for (int x = 0; x < area.width && !left; x += 2)
                left = (XGetPixel(image, x, y) & 0xFFFFFF) == CoverColour;
        XDestroyImage(image);
        return left;
    }
};

XProbe::XProbe() : d(std::make_unique<Impl>())
{
    d->display = XOpenDisplay(nullptr);
    if (!d->display)
        return;
    XSetErrorHandler(IgnoreErrors);
    d->root = DefaultRootWindow(d->display);
    d->pidAtom = XInternAtom(d->display, "_NET_WM_PID", False);
    // Maps of new windows, and the answers to pings, which clients send to the root
    // window for structure notifications.
    XSelectInput(d->display, d->root, SubstructureNotifyMask | StructureNotifyMask);
    XFlush(d->display);
}

XProbe::~XProbe()
{
    if (!d->display)
        return;
    if (d->cover)
        XDestroyWindow(d->display, d->cover);
    XCloseDisplay(d->display);
}

bool XProbe::IsValid() const
{
    return d->display != nullptr;
}

std::optional<XProbe::WindowId> XProbe::WaitForMap(pid_t pid, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        // Emptied before polling: events already in Xlib's queue would not wake a poll on the
        // socket.
        while (XPending(d->display)) {
            XEvent event;
            XNextEvent(d->display, &event);
            if (event.type == MapNotify && d->PidOf(event.xmap.window) == pid)
                return event.xmap.window;
        }
        pollfd p{ConnectionNumber(d->display), POLLIN, 0};
        ::poll(&p, 1, 1);
    }
    return std::nullopt;
}

ScreenArea XProbe::Geometry(WindowId window)
{
    XWindowAttributes a{};
    XGetWindowAttributes(d->display, window, &a);
    int x = 0, y = 0;
    Window child;
    // The attributes' x and y are relative to the parent, possibly a window manager's frame;
    // translating (0, 0) gives root coordinates.
    XTranslateCoordinates(d->display, window, d->root, 0, 0, &x, &y, &child);
    return ScreenArea{x, y, a.width, a.height};
}

double XProbe::RepaintAfterCover(const ScreenArea &area, int coveredMs, int timeoutMs)
{
    // Created once, with the first call's area; later calls only map it again.
    if (!d->cover)
        d->CreateCover(area);
    XMapRaised(d->display, d->cover);
    XSync(d->display, False);
    WaitMs(coveredMs);
    XUnmapWindow(d->display, d->cover);
    // The server has handled the unmap when this returns, so the clock starts with the area
    // uncovered.
    XSync(d->display, False);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (!d->AnyCoverLeft(area))
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    return -1;
}

double XProbe::PingReply(WindowId window, int timeoutMs)
{
    // Shared by all calls, so a late answer to a ping that timed out carries an older mark and is
    // not taken for this one.
    static long serial = 0;
    const Atom protocols = XInternAtom(d->display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d->display, "_NET_WM_PING", False);
    const long mark = ++serial;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = mark;  // a time stamp to the client, which sends it back unchanged
    event.xclient.data.l[2] = long(window);
    const auto start = std::chrono::steady_clock::now();
    // With an empty event mask the server delivers to the client that created the window.
    XSendEvent(d->display, window, False, NoEventMask, &event);
    XFlush(d->display);
    const auto end = start + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        while (XPending(d->display)) {
            XEvent answer;
            XNextEvent(d->display, &answer);
            // The answer goes to the root window, which this client watches.
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols
                && Atom(answer.xclient.data.l[0]) == ping && answer.xclient.data.l[1] == mark)
                return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
        }
        pollfd p{ConnectionNumber(d->display), POLLIN, 0};
        ::poll(&p, 1, 1);
    }
    return -1;
}
