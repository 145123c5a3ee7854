#include "host/host_remote_desktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <functional>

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
  int (*fakeKey)(Display*, unsigned int keycode, Bool press, unsigned long delay) = nullptr;
  int (*fakeButton)(Display*, unsigned int button, Bool press, unsigned long delay) = nullptr;
  int (*fakeMotion)(Display*, int screen, int x, int y, unsigned long delay) = nullptr;

  ~Library() {
    if (display != nullptr && closeDisplay != nullptr) closeDisplay(display);
    if (xtst != nullptr) dlclose(xtst);
    if (x11 != nullptr) dlclose(x11);
  }
};

namespace {

// A request on a window that went away, or a picture of one partly off the
// screen, fails; the default handler would end the program for it.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

template <typename F>
bool Find(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace

Desktop::Desktop() = default;

Desktop::~Desktop() { delete x_; }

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
      Find(x->x11, "XSync", x->sync) && Find(x->x11, "XSetErrorHandler", x->setErrorHandler) && Find(x->xtst, "XTestFakeKeyEvent", x->fakeKey) &&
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

uint64_t Desktop::FindWindow(std::string_view title) {
  if (x_ == nullptr) return 0;
  Library& x = *x_;
  std::function<Window(Window)> search = [&](Window at) -> Window {
    XWindowAttributes attributes;
    char* name = nullptr;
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

bool Desktop::PressKey(uint64_t window, std::string_view key) {
  if (x_ == nullptr || window == 0) return false;
  Library& x = *x_;
  const std::string name(key);
  const KeySym symbol = x.stringToKeysym(name.c_str());
  const KeyCode code = symbol != NoSymbol ? x.keysymToKeycode(x.display, symbol) : 0;
  if (code == 0) return false;
  x.raise(x.display, window);
  x.setInputFocus(x.display, window, RevertToParent, CurrentTime);
  x.fakeKey(x.display, code, True, CurrentTime);
  x.fakeKey(x.display, code, False, 60);
  x.sync(x.display, False);
  return true;
}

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
