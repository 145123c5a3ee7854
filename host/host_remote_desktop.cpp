/*
 * Finds a window on an X server, sends it keys and clicks, reads its pixels and can act as a
 * minimal window manager. Connect has to succeed first: it loads the X libraries, fills a table of
 * entry points, opens the display and only then sets x_, whose null test guards the other calls.
 * The manager thread has its own connection but calls through the same table, so the manager is
 * deleted before the table. Failed requests of both connections reach one process-wide error
 * handler, which ignores them apart from noting a refused redirect.
 */
#include "host/host_remote_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <atomic>
#include <functional>
#include <map>
#include <thread>

namespace host::remote {

// The entry points used, opened from the libraries at run time. The XTEST
// calls are declared here as the extension defines them.
struct Desktop::Library {
  void* x11 = nullptr;
  void* xtst = nullptr;
  Display* display = nullptr;
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XDefaultRootWindow) defaultRoot = nullptr;
  decltype(&XQueryTree) queryTree = nullptr;
  decltype(&XFetchName) fetchName = nullptr;
  decltype(&XFree) free = nullptr;
  decltype(&XGetWindowAttributes) getAttributes = nullptr;
  decltype(&XTranslateCoordinates) translate = nullptr;
  decltype(&XGetImage) getImage = nullptr;
  decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
  decltype(&XStringToKeysym) stringToKeysym = nullptr;
  decltype(&XSetInputFocus) setInputFocus = nullptr;
  decltype(&XRaiseWindow) raise = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XSelectInput) selectInput = nullptr;
  decltype(&XPending) pending = nullptr;
  decltype(&XNextEvent) nextEvent = nullptr;
  decltype(&XMapWindow) mapWindow = nullptr;
  decltype(&XConfigureWindow) configureWindow = nullptr;
  decltype(&XMoveResizeWindow) moveResize = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XChangeProperty) changeProperty = nullptr;
  decltype(&XGetWindowProperty) getProperty = nullptr;
  decltype(&XCreateSimpleWindow) createWindow = nullptr;
  decltype(&XDestroyWindow) destroyWindow = nullptr;
  decltype(&XDisplayWidth) displayWidth = nullptr;
  decltype(&XDisplayHeight) displayHeight = nullptr;
  decltype(&XDefaultScreen) defaultScreen = nullptr;
  int (*fakeKey)(Display*, unsigned int keycode, Bool press, unsigned long delay) = nullptr;
  int (*fakeButton)(Display*, unsigned int button, Bool press, unsigned long delay) = nullptr;
  int (*fakeMotion)(Display*, int screen, int x, int y, unsigned long delay) = nullptr;

  // Closing the display calls into libX11, so it happens while both libraries are loaded, and
  // libXtst, which builds on libX11, is closed before it. The null tests let Connect delete a
  // table it filled only in part.
  ~Library() {
    if (display != nullptr && closeDisplay != nullptr) closeDisplay(display);
    if (xtst != nullptr) dlclose(xtst);
    if (x11 != nullptr) dlclose(x11);
  }
};

namespace {

// A request on a window that went away, or a picture of one partly off the
// screen, fails; the default handler would end the program for it.
std::atomic<bool> gRedirectRefused{false};

// Xlib runs this on the thread that reads the error, the caller's or the manager's, hence the
// atomic flag. Calls that wait for a reply still show the failure in their own result.
int IgnoreError(Display*, XErrorEvent* error) {
  // Redirecting the root's children is refused while another manager runs.
  if (error->error_code == BadAccess) gRedirectRefused = true;
  return 0;
}

// F is deduced from the field passed in, so the untyped address takes the signature Library
// declares for it. A missing name gives false, which ends the && chain in Connect.
template <typename F>
bool Find(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace

// The window manager: its own connection, served on its own thread (Xlib
// connections are not shared between threads here).
struct Desktop::Manager {
  const Library& x;
  Display* display = nullptr;
  Window root = 0;
  Window check = 0;
  Atom state = 0, fullscreen = 0;
  std::map<Window, XWindowChanges> windowed;  // the place of each window in full screen
  std::atomic<bool> stop{false};
  std::thread thread;

  explicit Manager(const Library& library) : x(library) {}
  // The thread uses the display without a lock, so it is joined before anything is destroyed. This
  // also clears up after a Start that failed early, when the thread, the check window or the
  // display may not exist.
  ~Manager() {
    stop = true;
    if (thread.joinable()) thread.join();
    if (display != nullptr) {
      if (check != 0) x.destroyWindow(display, check);
      x.closeDisplay(display);
    }
  }

  // Looks for the full-screen atom among the first 32 entries of the window's state list. A window
  // without the property has a count of 0 and so gives false.
  bool InFullscreenState(Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (x.getProperty(display, window, state, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == fullscreen;
    }
    if (data != nullptr) x.free(data);
    return found;
  }

  void SetFullscreen(Window window, bool on) {
    const int screen = x.defaultScreen(display);
    if (on) {
      // The place is saved only on the first entry. For a window at 100,50 sized 640 by 480, a
      // repeated request would otherwise save 0,0 and the screen's size, and leaving full screen
      // could not restore it.
      if (windowed.count(window) == 0) {
        XWindowAttributes a;
        if (x.getAttributes(display, window, &a) == 0) return;
        XWindowChanges place{};
        place.x = a.x;
        place.y = a.y;
        place.width = a.width;
        place.height = a.height;
        windowed[window] = place;
      }
      // The client that holds the redirect is exempt from it, so this takes effect directly
      // instead of coming back as a ConfigureRequest.
      x.moveResize(display, window, 0, 0, static_cast<unsigned>(x.displayWidth(display, screen)),
                   static_cast<unsigned>(x.displayHeight(display, screen)));
      x.changeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    } else {
      const auto place = windowed.find(window);
      if (place != windowed.end()) {
        x.moveResize(display, window, place->second.x, place->second.y, static_cast<unsigned>(place->second.width),
                     static_cast<unsigned>(place->second.height));
        windowed.erase(place);
      }
      x.changeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, nullptr, 0);
    }
  }

  // Because the root's children are redirected, the server passes other clients' map and configure
  // calls on here instead of doing them. A request left unanswered would leave the window unmapped
  // or unmoved.
  void Handle(XEvent& e) {
    switch (e.type) {
      case MapRequest:
        x.mapWindow(display, e.xmaprequest.window);
        // A program may set the state before it maps its window and send no message about it, so
        // the property itself is read here.
        if (InFullscreenState(e.xmaprequest.window)) SetFullscreen(e.xmaprequest.window, true);
        break;
      case ConfigureRequest: {
        const XConfigureRequestEvent& r = e.xconfigurerequest;
        if (windowed.count(r.window) != 0) break;  // a full-screen window keeps the screen
        XWindowChanges changes{};
        changes.x = r.x;
        changes.y = r.y;
        changes.width = r.width;
        changes.height = r.height;
        changes.border_width = r.border_width;
        changes.sibling = r.above;
        changes.stack_mode = r.detail;
        // The mask says which fields the program asked to change and the server ignores the
        // others: a plain move names only x and y, so the size stays.
        x.configureWindow(display, r.window, static_cast<unsigned>(r.value_mask), &changes);
        break;
      }
      case ClientMessage:
        if (e.xclient.message_type == state && e.xclient.format == 32) {
          const long action = e.xclient.data.l[0];  // 0 remove, 1 add, 2 toggle
          const bool named = static_cast<Atom>(e.xclient.data.l[1]) == fullscreen ||
                             static_cast<Atom>(e.xclient.data.l[2]) == fullscreen;
          if (!named) break;
          const Window w = e.xclient.window;
          // A toggle judges the present state by the saved places: a window with an entry leaves
          // full screen, one without enters it. An action other than 1 or 2 counts as remove.
          const bool on = action == 1 || (action == 2 && windowed.count(w) == 0);
          SetFullscreen(w, on);
        }
        break;
      default:
        break;
    }
  }

  bool Start() {
    display = x.openDisplay(nullptr);
    if (display == nullptr) return false;
    gRedirectRefused = false;
    root = x.defaultRoot(display);
    state = x.internAtom(display, "_NET_WM_STATE", False);
    fullscreen = x.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    // Only one client may redirect the root's children: a second manager fails here.
    x.selectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    // Requests are buffered and their errors arrive later. The sync waits until the server has
    // dealt with the selection, so a refusal has reached IgnoreError before the flag is read.
    x.sync(display, False);
    if (gRedirectRefused) return false;
    // Programs look for a manager that names the states it supports.
    check = x.createWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    const Atom checkAtom = x.internAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = x.internAtom(display, "_NET_SUPPORTED", False);
    const Atom names[] = {state, fullscreen};
    x.changeProperty(display, root, checkAtom, XA_WINDOW, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&check), 1);
    // The window carries its own id as well as the root: a reader follows the root's property and
    // checks that the window names itself, which tells a live manager from a property left behind.
    x.changeProperty(display, check, checkAtom, XA_WINDOW, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&check), 1);
    x.changeProperty(display, root, supported, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(names), 2);
    x.sync(display, False);
    // Started last, since from here on the connection belongs to the thread until it is joined.
    // The loop polls rather than blocking in nextEvent, so that it notices stop even when no event
    // comes.
    thread = std::thread([this] {
      while (!stop) {
        while (x.pending(display) > 0) {
          XEvent e;
          x.nextEvent(display, &e);
          Handle(e);
        }
        x.sync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    return true;
  }
};

Desktop::Desktop() = default;

Desktop::~Desktop() {
  delete manager_;
  delete x_;
}

// Needs a successful Connect, for the table and for the handler that notes a refusal. A running
// manager is kept; a failed one is deleted and the pointer cleared, so that a later call can try
// again.
bool Desktop::ManageWindows() {
  if (x_ == nullptr) return false;
  if (manager_ != nullptr) return true;
  manager_ = new Manager(*x_);
  if (!manager_->Start()) {
    delete manager_;
    manager_ = nullptr;
    reason_ = "another window manager runs";
    return false;
  }
  return true;
}

// Works on a local Library and stores it in x_ only when everything has succeeded. Each failure
// sets reason_ and deletes the Library, which closes whatever was opened, so the call may be
// repeated.
Desktop::Connection Desktop::Connect() {
  if (x_ != nullptr) return Connection::kConnected;
  auto* x = new Library;
  x->x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  x->xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x->x11 == nullptr || x->xtst == nullptr) {
    reason_ = x->x11 == nullptr ? "libX11.so.6 cannot be opened" : "libXtst.so.6 cannot be opened";
    delete x;
    return Connection::kNoLibraries;
  }
  const bool found =
      Find(x->x11, "XOpenDisplay", x->openDisplay) && Find(x->x11, "XCloseDisplay", x->closeDisplay) &&
      Find(x->x11, "XDefaultRootWindow", x->defaultRoot) && Find(x->x11, "XQueryTree", x->queryTree) &&
      Find(x->x11, "XFetchName", x->fetchName) && Find(x->x11, "XFree", x->free) &&
      Find(x->x11, "XGetWindowAttributes", x->getAttributes) &&
      Find(x->x11, "XTranslateCoordinates", x->translate) && Find(x->x11, "XGetImage", x->getImage) &&
      Find(x->x11, "XKeysymToKeycode", x->keysymToKeycode) && Find(x->x11, "XStringToKeysym", x->stringToKeysym) &&
      Find(x->x11, "XSetInputFocus", x->setInputFocus) && Find(x->x11, "XRaiseWindow", x->raise) &&
      Find(x->x11, "XSync", x->sync) && Find(x->x11, "XSetErrorHandler", x->setErrorHandler) &&
      Find(x->x11, "XSelectInput", x->selectInput) && Find(x->x11, "XPending", x->pending) &&
      Find(x->x11, "XNextEvent", x->nextEvent) && Find(x->x11, "XMapWindow", x->mapWindow) &&
      Find(x->x11, "XConfigureWindow", x->configureWindow) && Find(x->x11, "XMoveResizeWindow", x->moveResize) &&
      Find(x->x11, "XInternAtom", x->internAtom) && Find(x->x11, "XChangeProperty", x->changeProperty) &&
      Find(x->x11, "XGetWindowProperty", x->getProperty) && Find(x->x11, "XCreateSimpleWindow", x->createWindow) &&
      Find(x->x11, "XDestroyWindow", x->destroyWindow) && Find(x->x11, "XDisplayWidth", x->displayWidth) &&
      Find(x->x11, "XDisplayHeight", x->displayHeight) && Find(x->x11, "XDefaultScreen", x->defaultScreen) && Find(x->xtst, "XTestFakeKeyEvent", x->fakeKey) &&
      Find(x->xtst, "XTestFakeButtonEvent", x->fakeButton) && Find(x->xtst, "XTestFakeMotionEvent", x->fakeMotion);
  if (!found) {
    reason_ = "the X libraries lack an entry point";
    delete x;
    return Connection::kNoLibraries;
  }
  x->display = x->openDisplay(nullptr);
  if (x->display == nullptr) {
    reason_ = "no X server at $DISPLAY";
    delete x;
    return Connection::kNoServer;
  }
  x->setErrorHandler(IgnoreError);
  x_ = x;
  return Connection::kConnected;
}

// Searches depth first, a window before its children, and stops at the first match. The title is
// compared as a case-sensitive part: "Map" finds "Map editor", and an empty title takes the first
// viewable window that has a name.
uint64_t Desktop::FindWindow(std::string_view title) {
  if (x_ == nullptr) return 0;
  Library& x = *x_;
  std::function<Window(Window)> search = [&](Window at) -> Window {
    XWindowAttributes attributes;
    char* name = nullptr;
    // A window that is hidden or has no name is no match, but its children are still searched,
    // since a titled window may sit inside a manager's frame.
    if (x.getAttributes(x.display, at, &attributes) != 0 && attributes.map_state == IsViewable &&
        x.fetchName(x.display, at, &name) != 0 && name != nullptr) {
      const bool match = std::string_view(name).find(title) != std::string_view::npos;
      x.free(name);
      if (match) return at;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (x.queryTree(x.display, at, &root, &parent, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = search(children[i]);
    if (children != nullptr) x.free(children);
    return found;
  };
  return search(x.defaultRoot(x.display));
}

// The x and y among the attributes count from the parent, which may be a manager's frame, so the
// window's top left corner is translated to root coordinates. The size leaves out the border.
bool Desktop::WindowRect(uint64_t window, Rect& out) {
  if (x_ == nullptr || window == 0) return false;
  Library& x = *x_;
  XWindowAttributes attributes;
  if (x.getAttributes(x.display, window, &attributes) == 0) return false;
  int rootX = 0, rootY = 0;
  Window child = 0;
  if (!x.translate(x.display, window, attributes.root, 0, 0, &rootX, &rootY, &child)) return false;
  out = Rect{rootX, rootY, attributes.width, attributes.height};
  return true;
}

// The sizes are cleared first and set only at the end, so they are nonzero only when pixels come
// back. Rows are packed without padding: 640 by 480 gives 921600 bytes.
std::vector<uint8_t> Desktop::Grab(uint64_t window, int32_t& width, int32_t& height) {
  width = height = 0;
  Rect r;
  if (!WindowRect(window, r) || r.width <= 0 || r.height <= 0) return {};
  Library& x = *x_;
  XImage* image = x.getImage(x.display, window, 0, 0, static_cast<unsigned>(r.width),
                             static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<uint8_t> bgr(static_cast<size_t>(r.width) * static_cast<size_t>(r.height) * 3);
  size_t at = 0;
  for (int32_t y = 0; y < r.height; ++y) {
    for (int32_t px = 0; px < r.width; ++px) {
      // The shifts expect 8 bits per colour with blue lowest: pixel 0x112233 gives the bytes 0x33,
      // 0x22, 0x11. XGetPixel and XDestroyImage are macros that call through the image itself, so
      // Connect looks neither of them up.
      const unsigned long pixel = XGetPixel(image, px, y);
      bgr[at++] = static_cast<uint8_t>(pixel & image->blue_mask);
      bgr[at++] = static_cast<uint8_t>((pixel & image->green_mask) >> 8);
      bgr[at++] = static_cast<uint8_t>((pixel & image->red_mask) >> 16);
    }
  }
  XDestroyImage(image);
  width = r.width;
  height = r.height;
  return bgr;
}

namespace {

// The server's key code of a key named as PressKey names it; 0 when none.
KeyCode KeyCodeOf(Display* display, decltype(&XStringToKeysym) toKeysym, decltype(&XKeysymToKeycode) toKeycode,
                  std::string_view key) {
  // The view need not end in a zero byte, which XStringToKeysym requires.
  const std::string name(key);
  const KeySym symbol = toKeysym(name.c_str());
  return symbol != NoSymbol ? toKeycode(display, symbol) : 0;
}

}  // namespace

// The key is looked up first, so an unknown one leaves the focus alone. Faked keys go to the
// server, not to a window; the focus is what steers them to this one. True means the requests were
// sent, not that the window took them.
bool Desktop::PressKey(uint64_t window, std::string_view key) {
  if (x_ == nullptr || window == 0) return false;
  Library& x = *x_;
  const KeyCode code = KeyCodeOf(x.display, x.stringToKeysym, x.keysymToKeycode, key);
  if (code == 0) return false;
  x.raise(x.display, window);
  x.setInputFocus(x.display, window, RevertToParent, CurrentTime);
  x.fakeKey(x.display, code, True, CurrentTime);
  // The last argument is a delay in milliseconds, so the key stays down for about 60 ms;
  // CurrentTime is 0 and means no delay.
  x.fakeKey(x.display, code, False, 60);
  x.sync(x.display, False);
  return true;
}

bool Desktop::MoveKey(uint64_t window, std::string_view key, Motion motion) {
  if (x_ == nullptr || window == 0) return false;
  Library& x = *x_;
  const KeyCode code = KeyCodeOf(x.display, x.stringToKeysym, x.keysymToKeycode, key);
  if (code == 0) return false;
  // Only the press raises and focuses the window. Each kDown needs a later kUp, or the server goes
  // on holding the key.
  if (motion == Motion::kDown) {
    x.raise(x.display, window);
    x.setInputFocus(x.display, window, RevertToParent, CurrentTime);
  }
  x.fakeKey(x.display, code, motion == Motion::kDown ? True : False, CurrentTime);
  x.sync(x.display, False);
  return true;
}

bool Desktop::MoveButton(uint64_t window, int32_t px, int32_t py, Motion motion) {
  Rect r;
  if (!WindowRect(window, r)) return false;
  Library& x = *x_;
  // Screen -1 is the one the pointer is on, and the position is the root's: pixel 10,20 of a
  // window at 100,50 becomes 110,70.
  x.fakeMotion(x.display, -1, r.x + px, r.y + py, CurrentTime);
  x.fakeButton(x.display, 1, motion == Motion::kDown ? True : False, 20);
  x.sync(x.display, False);
  return true;
}

// Nothing is raised or focused here, so the click lands on whichever window is topmost at that
// point. The button goes down 40 ms after the move and up 60 ms later.
bool Desktop::Click(uint64_t window, int32_t px, int32_t py) {
  Rect r;
  if (!WindowRect(window, r)) return false;
  Library& x = *x_;
  x.fakeMotion(x.display, -1, r.x + px, r.y + py, CurrentTime);
  x.fakeButton(x.display, 1, True, 40);
  x.fakeButton(x.display, 1, False, 60);
  x.sync(x.display, False);
  return true;
}

}  // namespace host::remote
