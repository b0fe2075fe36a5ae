// A second X client for the end-to-end tests: it does what a window manager or a file manager
// does to the program's window, through the X server only.
//   e2e_xclient close WINDOW            asks the window to close (WM_DELETE_WINDOW), as a title
//                                       bar's close button does
//   e2e_xclient dragsource TITLE URI..  shows a small window; a mouse drag that starts on it and
//                                       ends over another window drops the URIs there (XDND)
//   e2e_xclient waitmap TITLE           prints "ready", then the monotonic clock in seconds at
//                                       the moment a top-level window named TITLE is mapped

// C++
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace {
// Goes into the top byte of XdndEnter's second field, naming the protocol version these messages
// follow.
constexpr long kXdndVersion = 5;
// Longest wait for any single X event before the client exits with status 1, so a stuck test ends
// instead of hanging.
constexpr int kGiveUpAfterMs = 30000;

// The drag protocol's atoms, interned once per run. False makes the server create any that do not
// exist yet.
struct XdndAtoms {
    Atom aware, selection, enter, position, status, leave, drop, finished, actionCopy, uriList;

    explicit XdndAtoms(Display* display)
        : aware(XInternAtom(display, "XdndAware", False))
        , selection(XInternAtom(display, "XdndSelection", False))
        , enter(XInternAtom(display, "XdndEnter", False))
        , position(XInternAtom(display, "XdndPosition", False))
        , status(XInternAtom(display, "XdndStatus", False))
        , leave(XInternAtom(display, "XdndLeave", False))
        , drop(XInternAtom(display, "XdndDrop", False))
        , finished(XInternAtom(display, "XdndFinished", False))
        , actionCopy(XInternAtom(display, "XdndActionCopy", False))
        , uriList(XInternAtom(display, "text/uri-list", False))
    {
    }
};

double MonotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Waits for the next event, or fails the run when none comes in time.
void NextEvent(Display* display, XEvent& event)
{
    // Events Xlib has already read sit in its own queue and would not wake poll. So the socket is
    // watched only when that queue is empty.
    if (XPending(display) == 0) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (poll(&connection, 1, kGiveUpAfterMs) <= 0) {
            std::fprintf(stderr, "e2e_xclient: no X event for %d ms\n", kGiveUpAfterMs);
            std::exit(1);
        }
    }
    XNextEvent(display, &event);
}

// Format 32 carries five longs. With an empty event mask the event goes to the client that created
// the window. The flush sends it now rather than with a later request.
void SendClientMessage(Display* display, Window to, Atom type, const long (&data)[5])
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    XSendEvent(display, to, False, NoEventMask, &event);
    XFlush(display);
}

// Gives nullopt for a window without WM_NAME, so such a window never equals a title. The Xlib copy
// is freed once copied.
std::optional<std::string> WindowName(Display* display, Window window)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return std::nullopt;
    std::string text(name);
    XFree(name);
    return text;
}

// The first field carries the WM_DELETE_WINDOW atom and the second the time. Returns 0 once the
// message is sent, without learning whether the window closed.
int CloseWindow(Display* display, Window window)
{
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const long deleteWindow = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    SendClientMessage(display, window, protocols, {deleteWindow, CurrentTime, 0, 0, 0});
    return 0;
}

int WaitForMap(Display* display, const std::string& title)
{
    // Substructure notification on the root reports the mapping of each root child, that is of
    // each top-level window.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Syncs so the server holds the event selection before the caller reads "ready". A window
    // mapped after that line cannot be missed.
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        NextEvent(display, event);
        if (event.type == MapNotify && WindowName(display, event.xmap.window) == title) {
            std::printf("%.6f\n", MonotonicSeconds());
            return 0;
        }
    }
}

// The top-level window under a root position that takes XDND drops, or None.
Window DropTargetAt(Display* display, const XdndAtoms& atoms, int rootX, int rootY, Window source)
{
    const Window root = DefaultRootWindow(display);
    int x = 0;
    int y = 0;
    Window child = None;
    // Translating from the root to itself puts in child the root's direct child under the point,
    // the top-level window there.
    XTranslateCoordinates(display, root, root, rootX, rootY, &x, &y, &child);
    if (child == None || child == source)
        return None;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* value = nullptr;
    // Reads at most one long of XdndAware. The window counts as a target if the property exists at
    // all, whatever version it names.
    XGetWindowProperty(display, child, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &remaining,
                       &value);
    if (value != nullptr)
        XFree(value);
    return type != None && count > 0 ? child : None;
}

void AnswerSelectionRequest(Display* display, const XSelectionRequestEvent& request, const XdndAtoms& atoms,
                            const std::string& uriList)
{
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = request.requestor;
    answer.xselection.selection = request.selection;
    answer.xselection.target = request.target;
    answer.xselection.time = request.time;
    answer.xselection.property = None;
    // Only text/uri-list is offered. Any other target, or a request naming no property, gets None
    // back, which tells the requester the conversion was refused.
    if (request.target == atoms.uriList && request.property != None) {
        XChangeProperty(display, request.requestor, request.property, atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uriList.data()), int(uriList.size()));
        answer.xselection.property = request.property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, &answer);
    XFlush(display);
}

int RunDragSource(Display* display, const std::string& title, const std::vector<std::string>& uris)
{
    const XdndAtoms atoms(display);
    // text/uri-list ends each entry with CR LF, so two URIs a and b give "a\r\nb\r\n".
    std::string uriList;
    for (const std::string& uri : uris)
        uriList += uri + "\r\n";

    const Window root = DefaultRootWindow(display);
    // A 160 by 80 window at the root's origin with a fixed blue background, for the drag to start
    // on.
    const Window source = XCreateSimpleWindow(display, root, 0, 0, 160, 80, 0, 0, 0x4080c0);
    XStoreName(display, source, title.c_str());
    // While a button is held, the server grabs the pointer for this window. Motion and the release
    // keep arriving here even over other windows.
    XSelectInput(display, source, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | StructureNotifyMask);
    XMapWindow(display, source);
    XFlush(display);

    Window target = None;
    bool dragging = false;
    bool accepted = false;
    bool dropped = false;
    // The target answers each position with a status; a release that comes before the answer to
    // the last one waits for it, as the drag protocol asks, instead of judging by an older answer.
    bool statusPending = false;
    std::optional<Time> releasedAt;
    // Drops only on a target whose last status accepted. Otherwise it sends leave to any target so
    // that side forgets the drag, and returns false so the run ends with 1.
    const auto release = [&](Time time) {
        if (target == None || !accepted) {
            std::fprintf(stderr, "e2e_xclient: released where nothing takes the drop\n");
            if (target != None)
                SendClientMessage(display, target, atoms.leave, {long(source), 0, 0, 0, 0});
            return false;
        }
        SendClientMessage(display, target, atoms.drop, {long(source), 0, long(time), 0, 0});
        dropped = true;
        return true;
    };
    for (;;) {
        XEvent event;
        NextEvent(display, event);
        switch (event.type) {
        case ButtonPress:
            dragging = true;
            // Owning XdndSelection from the press time lets the target ask for the URIs once it
            // receives the drop.
            XSetSelectionOwner(display, atoms.selection, source, event.xbutton.time);
            break;
        case MotionNotify: {
            if (!dragging || dropped || releasedAt)
                break;
            const XMotionEvent& motion = event.xmotion;
            const Window under = DropTargetAt(display, atoms, motion.x_root, motion.y_root, source);
            // Moving to another window sends leave to the old one and enter to the new. accepted
            // resets because the new target has not answered yet.
            if (under != target) {
                if (target != None)
                    SendClientMessage(display, target, atoms.leave, {long(source), 0, 0, 0, 0});
                target = under;
                accepted = false;
                if (target != None)
                    SendClientMessage(display, target, atoms.enter,
                                      {long(source), kXdndVersion << 24, long(atoms.uriList), 0, 0});
            }
            if (target != None) {
                // Root x goes into the high 16 bits and y into the low 16, so (300, 200) becomes
                // 300 * 65536 + 200 = 19661000.
                SendClientMessage(display, target, atoms.position,
                                  {long(source), 0, (long(motion.x_root) << 16) | motion.y_root, long(motion.time),
                                   long(atoms.actionCopy)});
                statusPending = true;
            }
            break;
        }
        case ButtonRelease:
            if (!dragging || dropped || releasedAt)
                break;
            // Holds the release time until the pending status arrives. The status branch below
            // then finishes the release with that time.
            if (target != None && statusPending) {
                releasedAt = event.xbutton.time;
                break;
            }
            if (!release(event.xbutton.time))
                return 1;
            break;
        // A status ends any wait for an answer, and its bit 0 says whether a drop at the last
        // position would be taken. Finished ends the run, with 0 only if this client sent the
        // drop.
        case ClientMessage:
            if (event.xclient.message_type == atoms.status) {
                accepted = (event.xclient.data.l[1] & 1) != 0;
                statusPending = false;
                if (releasedAt && !dropped && !release(*releasedAt))
                    return 1;
            } else if (event.xclient.message_type == atoms.finished)
                return dropped ? 0 : 1;
            break;
        case SelectionRequest:
            AnswerSelectionRequest(display, event.xselectionrequest, atoms, uriList);
            break;
        default:
            break;
        }
    }
}

int Usage()
{
    std::fprintf(stderr, "usage: e2e_xclient close WINDOW | dragsource TITLE URI... | waitmap TITLE\n");
    return 2;
}
}

int main(int argc, char* argv[])
{
    // Every command needs at least one argument after its name, so fewer than three words go
    // straight to usage with status 2.
    if (argc < 3)
        return Usage();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "e2e_xclient: cannot open the display\n");
        return 1;
    }
    const std::string command = argv[1];
    // The close command reads the window id with base 0, so decimal and 0x-prefixed hex both work.
    int result = 2;
    if (command == "close")
        result = CloseWindow(display, Window(std::strtoul(argv[2], nullptr, 0)));
    else if (command == "dragsource")
        result = RunDragSource(display, argv[2], std::vector<std::string>(argv + 3, argv + argc));
    else if (command == "waitmap")
        result = WaitForMap(display, argv[2]);
    else
        result = Usage();
    XCloseDisplay(display);
    return result;
}
