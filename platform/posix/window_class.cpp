// The single-instance look-up on X11: the first top-level window of this display whose class
// property names the class (compared without regard to case, as Win32 class names are) is
// raised and given the focus. Without a display there is no window to find.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/window_class.h"
#include "platform/w_system.h"

namespace {

struct DisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct XFreeDeleter {
  void operator()(void* data) const { XFree(data); }
};

// A window may go away between listing and reading it: such errors are expected, not fatal.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

bool SameClass(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool HasClass(Display* display, Window window, Atom property, const char* windowClass) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* raw = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 256, False, AnyPropertyType, &type, &format, &count,
                         &after, &raw) != Success)
    return false;
  std::unique_ptr<unsigned char, XFreeDeleter> data(raw);
  if (!data || format != 8) return false;
  return SameClass(std::string(reinterpret_cast<const char*>(data.get()), count), windowClass);
}

// The top-level windows: the root's children and, under a window manager that puts its frames
// around them, the frames' children.
Window FindOfClass(Display* display, Atom property, const char* windowClass) {
  const Window root = DefaultRootWindow(display);
  Window unusedRoot, unusedParent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, root, &unusedRoot, &unusedParent, &children, &count)) return None;
  std::unique_ptr<Window, XFreeDeleter> topLevel(children);
  // Topmost first, as the stacking order lists them last.
  for (unsigned int i = count; i-- > 0;) {
    const Window candidate = topLevel.get()[i];
    if (HasClass(display, candidate, property, windowClass)) return candidate;
    Window* inner = nullptr;
    unsigned int innerCount = 0;
    if (!XQueryTree(display, candidate, &unusedRoot, &unusedParent, &inner, &innerCount)) continue;
    std::unique_ptr<Window, XFreeDeleter> framed(inner);
    for (unsigned int k = 0; k < innerCount; ++k)
      if (HasClass(display, framed.get()[k], property, windowClass)) return framed.get()[k];
  }
  return None;
}

// Raises the window and asks for it to become the active one: through the window manager when
// there is one (it may frame and restack the window), directly otherwise.
void Activate(Display* display, Window window) {
  XMapRaised(display, window);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = 1;  // from an application
  request.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &request);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
}

}  // namespace

int W_ActivateWindowOfClass(const char* windowClass) {
  if (!windowClass) return 0;
  std::unique_ptr<Display, DisplayClose> display(XOpenDisplay(nullptr));
  if (!display) return 0;
  const auto previous = XSetErrorHandler(IgnoreError);
  const Atom property = XInternAtom(display.get(), kv_posix::kWindowClassProperty, False);
  const Window window = FindOfClass(display.get(), property, windowClass);
  if (window != None) Activate(display.get(), window);
  XSync(display.get(), False);
  XSetErrorHandler(previous);
  return window != None ? 1 : 0;
}

// X11 windows take their pictures from the window manager's properties, not from the program file.
void* W_LoadIcon(void*, int) { return nullptr; }
