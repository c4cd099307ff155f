// The host's window on X11 (Xlib): a window of its own connection, centred, titled, of fixed
// size, carrying its class name; X events become the Win32-shaped messages of the host's table,
// as Windows would post them (double clicks, wheel notches, WM_CHAR units, system keys left out).
// At a scale above 1 it shows the surface's pixels replicated and maps positions back.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "guib/widgets/guib_host_backend.h"
#include "guib/widgets/guib_host_scale.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/posix/x11_input.h"
#include "platform/message_log.h"
#include "platform/posix/input_wait.h"
#include "platform/posix/window_class.h"

struct GUIB_HostWindow {
  Display* display = nullptr;
  Window window = None;
  GC gc = nullptr;
  c_GUIB_MasterWindow* host = nullptr;  // null once the window was closed
  bool destroyed = false;
  Atom deleteWindow = None;
  c_GUIB_X11ClickTracker clicks;
  int32_t scale = 1;
  // Shown as the active window: the keyboard focus follows once the window can take it.
  bool focusWanted = false;
};

namespace {

// Win32 mouse-key flags of the message wParam.
constexpr uintptr_t kMkLeft = 0x01, kMkRight = 0x02, kMkShift = 0x04, kMkControl = 0x08, kMkMiddle = 0x10;
constexpr int32_t kWheelNotch = 120;

// Xlib ends the process on a protocol error by default; a window that vanished under a request
// is no reason for that.
int iIgnoreError(Display*, XErrorEvent*) { return 0; }

intptr_t iPointParam(int x, int y) { return intptr_t(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16); }

// A window position as the surface position it shows.
intptr_t iClientParam(const GUIB_HostWindow* w, int x, int y) {
  return iPointParam(GUIB_ScaleDown(x, w->scale), GUIB_ScaleDown(y, w->scale));
}

uintptr_t iMouseKeys(unsigned int state) {
  uintptr_t keys = 0;
  if (state & Button1Mask) keys |= kMkLeft;
  if (state & Button3Mask) keys |= kMkRight;
  if (state & Button2Mask) keys |= kMkMiddle;
  if (state & ShiftMask) keys |= kMkShift;
  if (state & ControlMask) keys |= kMkControl;
  return keys;
}

bool iPending(void* context) {
  return XEventsQueued(static_cast<GUIB_HostWindow*>(context)->display, QueuedAfterFlush) > 0;
}

void iDeliver(GUIB_HostWindow* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (w->host) w->host->HandleWindowMessage(message, wParam, lParam);
}

// ---- Key state from the server ----------------------------------------------------------------

void iReadKeyState(Display* display) {
  char keys[32] = {};
  XQueryKeymap(display, keys);
  bool held[256] = {};
  for (int code = 8; code < 256; ++code) {
    if (!(keys[code / 8] & (1 << (code % 8)))) continue;
    const KeySym sym = XkbKeycodeToKeysym(display, KeyCode(code), 0, 0);
    held[GUIB_iX11VirtualKey(sym)] = true;
    held[GUIB_iX11SideKey(sym)] = true;
  }
  held[0] = false;
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  const unsigned numMask = XkbKeysymToModifiers(display, XK_Num_Lock);
  Bool scroll = False;
  XkbGetNamedIndicator(display, XInternAtom(display, "Scroll Lock", False), nullptr, &scroll, nullptr, nullptr);
  GUIB_iX11KeyReset(held, state.locked_mods & LockMask, numMask && (state.locked_mods & numMask), scroll);
}

// ---- Keyboard ---------------------------------------------------------------------------------

void iClose(GUIB_HostWindow* w) {
  // As Windows at WM_CLOSE: the host hears it once, then the window goes.
  c_GUIB_MasterWindow* host = w->host;
  w->host = nullptr;
  if (host && host->HandleWindowMessage(GUIB_WM_CLOSE, 0, 0)) {
    w->host = host;
    return;
  }
  XDestroyWindow(w->display, w->window);
  // Gone on the server before anyone learns the host closed: another client that looks then
  // must not find it still there.
  XSync(w->display, False);
  w->destroyed = true;
}


bool iIsKeypadDigit(KeySym sym) { return (sym >= XK_KP_0 && sym <= XK_KP_9) || sym == XK_KP_Decimal; }

// The keysym that names the key's virtual key: the unshifted one, or with Num Lock on the
// keypad's digit.
KeySym iKeySym(XKeyEvent* event) {
  const KeySym base = XLookupKeysym(event, 0);
  if (IsKeypadKey(base) && (GUIB_iX11KeyState(GUIB_VK_NUMLOCK) & 1)) {
    const KeySym shifted = XLookupKeysym(event, 1);
    if (iIsKeypadDigit(shifted)) return shifted;
  }
  return base;
}

// WM_CHAR's UTF-16 units for a key press: what the keyboard mapping gives with the modifiers,
// except that with Ctrl (and not Alt) Windows types only control characters and the space.
void iSendCharacters(GUIB_HostWindow* w, XKeyEvent* event) {
  char bytes[16];
  KeySym sym = NoSymbol;
  const int n = XLookupString(event, bytes, sizeof bytes, &sym, nullptr);
  std::u16string units;
  for (int i = 0; i < n; ++i) units.push_back(char16_t(uint8_t(bytes[i])));  // Latin-1
  if (n == 0 && sym >= 0x1000100 && sym <= 0x110FFFF) {  // a keysym that names a code point
    const uint32_t cp = uint32_t(sym - 0x1000000);
    if (cp < 0x10000) {
      units.push_back(char16_t(cp));
    } else {
      units.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      units.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  const bool ctrlOnly = (GUIB_iX11KeyState(GUIB_VK_CONTROL) & 0x8000) && !(GUIB_iX11KeyState(GUIB_VK_MENU) & 0x8000);
  for (char16_t unit : units)
    if (!ctrlOnly || unit <= 32 || unit >= 127) iDeliver(w, GUIB_WM_CHAR, unit, 1);
}

void iKey(GUIB_HostWindow* w, XKeyEvent* event, bool pressed) {
  const KeySym sym = iKeySym(event);
  const int vk = GUIB_iX11VirtualKey(sym);
  const int side = GUIB_iX11SideKey(XLookupKeysym(event, 0));
  const bool repeat = vk && (GUIB_iX11KeyState(vk) & 0x8000);
  // Repeat count 1, scan code, previous state and transition bits, as Win32 lays them out.
  intptr_t lParam = 1 | intptr_t((event->keycode - 8) & 0xFF) << 16;
  if (pressed) {
    if (repeat) lParam |= intptr_t(1) << 30;
    GUIB_iX11KeyTransition(vk, side, true);
    if (GUIB_iX11IsSystemKey(vk)) {
      // WM_SYSKEYDOWN: the system's, not the host's. Windows closes the window on Alt+F4.
      if (vk == int(GUIB_VK_F4)) iClose(w);
      return;
    }
    if (vk) iDeliver(w, GUIB_WM_KEYDOWN, uintptr_t(vk), lParam);
    iSendCharacters(w, event);
  } else {
    lParam |= intptr_t(3) << 30;
    const bool system = GUIB_iX11IsSystemKey(vk);
    GUIB_iX11KeyTransition(vk, side, false);
    if (vk && !system) iDeliver(w, GUIB_WM_KEYUP, uintptr_t(vk), lParam);
  }
}

// ---- Mouse ------------------------------------------------------------------------------------

void iButton(GUIB_HostWindow* w, const XButtonEvent& event, bool pressed) {
  const uintptr_t keys = iMouseKeys(event.state);
  if (event.button == Button4 || event.button == Button5) {
    // One wheel notch per press, the cursor in screen coordinates.
    if (!pressed) return;
    const int32_t delta = event.button == Button4 ? kWheelNotch : -kWheelNotch;
    iDeliver(w, GUIB_WM_MOUSEWHEEL, keys | uintptr_t(uint16_t(int16_t(delta))) << 16,
             iPointParam(event.x_root, event.y_root));
    return;
  }
  uint32_t down, doubled, up;
  switch (event.button) {
    case Button1: down = GUIB_WM_LBUTTONDOWN, doubled = GUIB_WM_LBUTTONDBLCLK, up = GUIB_WM_LBUTTONUP; break;
    case Button2: down = GUIB_WM_MBUTTONDOWN, doubled = GUIB_WM_MBUTTONDBLCLK, up = GUIB_WM_MBUTTONUP; break;
    case Button3: down = GUIB_WM_RBUTTONDOWN, doubled = GUIB_WM_RBUTTONDBLCLK, up = GUIB_WM_RBUTTONUP; break;
    default: return;
  }
  // The double-click rectangle is measured on the surface, so it grows with the scale as
  // Windows' grows with the DPI.
  const int32_t x = GUIB_ScaleDown(event.x, w->scale), y = GUIB_ScaleDown(event.y, w->scale);
  uint32_t message = up;
  if (pressed) message = w->clicks.Press(int(event.button), uint32_t(event.time), x, y) ? doubled : down;
  iDeliver(w, message, keys, iPointParam(x, y));
}

// ---- Events -----------------------------------------------------------------------------------

void iHandle(GUIB_HostWindow* w, XEvent* event) {
  switch (event->type) {
    case Expose: {
      const XExposeEvent& e = event->xexpose;
      if (w->focusWanted) {
        // Mapped now (a window manager maps it later than asked): it can take the focus.
        w->focusWanted = false;
        XSetInputFocus(w->display, w->window, RevertToParent, CurrentTime);
      }
      if (w->host) w->host->PaintWindow(GUIB_ScaleRectDown(GUIB_Rect{e.x, e.y, e.x + e.width, e.y + e.height}, w->scale));
      break;
    }
    case ClientMessage:
      if (event->xclient.format == 32 && Atom(event->xclient.data.l[0]) == w->deleteWindow) iClose(w);
      break;
    case KeyPress:
    case KeyRelease:
      iKey(w, &event->xkey, event->type == KeyPress);
      break;
    case ButtonPress:
    case ButtonRelease:
      iButton(w, event->xbutton, event->type == ButtonPress);
      break;
    case MotionNotify:
      iDeliver(w, GUIB_WM_MOUSEMOVE, iMouseKeys(event->xmotion.state), iClientParam(w, event->xmotion.x, event->xmotion.y));
      break;
    case EnterNotify:
      // Windows reports a pointer that comes over the window as a move.
      if (event->xcrossing.mode == NotifyNormal)
        iDeliver(w, GUIB_WM_MOUSEMOVE, iMouseKeys(event->xcrossing.state),
                 iClientParam(w, event->xcrossing.x, event->xcrossing.y));
      break;
    case LeaveNotify:
      // A leave into a child or under a grab is not the pointer leaving the window.
      if (event->xcrossing.mode == NotifyNormal && event->xcrossing.detail != NotifyInferior)
        iDeliver(w, GUIB_WM_MOUSELEAVE, 0, 0);
      break;
    case FocusIn:
      iReadKeyState(w->display);
      break;
    case MappingNotify:
      XRefreshKeyboardMapping(&event->xmapping);
      break;
    default:
      break;
  }
}

// ---- Window set-up ------------------------------------------------------------------------------

void iSetTitle(GUIB_HostWindow* w, const GUIB_OutputParams* params) {
  std::string title;
  if (params && params->titleW) title = W_iUtf8(params->titleW);
  else if (params && params->title) title = W_iUtf8(params->title);
  else if (!params) title = "QVR's GUI desktop";
  else return;
  Display* d = w->display;
  XChangeProperty(d, w->window, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
  // Older window managers read WM_NAME; Xutf8 would need a locale, so the UTF-8 bytes go as they are.
  XStoreName(d, w->window, title.c_str());
}

// Without a caption (a popup window) the window manager draws only a border.
void iSetDecorations(GUIB_HostWindow* w, uint32_t style) {
  if ((style & GUIB_WS_CAPTION) == GUIB_WS_CAPTION) return;
  const long hints[5] = {2 /* decorations given */, 0, 2 /* border */, 0, 0};
  const Atom motif = XInternAtom(w->display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(w->display, w->window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

void iSetClass(GUIB_HostWindow* w, const char* className) {
  Display* d = w->display;
  const std::string name = className;
  XChangeProperty(d, w->window, XInternAtom(d, kv_posix::kWindowClassProperty, False), XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(name.data()), int(name.size()));
  XClassHint hint{const_cast<char*>(name.c_str()), const_cast<char*>(name.c_str())};
  XSetClassHint(d, w->window, &hint);
}

// A fixed size (minimum = maximum) at the centred position; shown without taking the focus.
void iSetHints(GUIB_HostWindow* w, int x, int y, int32_t width, int32_t height) {
  XSizeHints* size = XAllocSizeHints();
  size->flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
  size->x = x;
  size->y = y;
  size->width = size->min_width = size->max_width = width;
  size->height = size->min_height = size->max_height = height;
  XSetWMNormalHints(w->display, w->window, size);
  XFree(size);
  XWMHints* wm = XAllocWMHints();
  wm->flags = InputHint | StateHint;
  wm->input = True;
  wm->initial_state = NormalState;
  XSetWMHints(w->display, w->window, wm);
  XFree(wm);
  const long never = 0;
  XChangeProperty(w->display, w->window, XInternAtom(w->display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&never), 1);
  w->deleteWindow = XInternAtom(w->display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(w->display, w->window, &w->deleteWindow, 1);
}

// As SetActiveWindow: a window manager is asked to activate the window, and without one the
// window takes the keyboard focus itself (now when it is mapped, else at its first exposure).
void iActivate(GUIB_HostWindow* w) {
  Display* d = w->display;
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = w->window;
  message.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = 1;  // from an application
  message.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
  XWindowAttributes attributes{};
  XSync(d, False);
  if (XGetWindowAttributes(d, w->window, &attributes) && attributes.map_state == IsViewable)
    XSetInputFocus(d, w->window, RevertToParent, CurrentTime);
  else
    w->focusWanted = true;
}

// The screen's dots per inch: the desktop's Xft.dpi resource, else the screen's physical width;
// 0 when neither is known.
int32_t iScreenDpi(Display* d, int screen) {
  if (const char* resources = XResourceManagerString(d)) {
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      double dpi = 0;
      if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) dpi = std::atof(value.addr);
      XrmDestroyDatabase(db);
      if (dpi > 0) return int32_t(std::lround(dpi));
    }
  }
  const int mm = DisplayWidthMM(d, screen);
  return mm > 0 ? int32_t(std::lround(DisplayWidth(d, screen) * 25.4 / mm)) : 0;
}

int32_t iScreenScale(Display* d, int32_t width, int32_t height) {
  const int screen = DefaultScreen(d);
  return GUIB_ChooseScale(0, iScreenDpi(d, screen), width, height, DisplayWidth(d, screen), DisplayHeight(d, screen));
}

void iFree(GUIB_HostWindow* w) {
  if (w->display) {
    kv_posix::RemoveInputSource(w);
    if (w->gc) XFreeGC(w->display, w->gc);
    if (w->window != None && !w->destroyed) XDestroyWindow(w->display, w->window);
    XCloseDisplay(w->display);
  }
  delete w;
}

}  // namespace

W_Result GUIB_iHostCreate(c_GUIB_MasterWindow* host, const char* className, const GUIB_OutputParams* params,
                          int32_t width, int32_t height, int32_t scale, GUIB_HostWindow** out) {
  *out = nullptr;
  if (width <= 0 || height <= 0) return GUIB_ERR_WINDOW;
  auto* w = new GUIB_HostWindow;
  w->display = XOpenDisplay(nullptr);
  if (!w->display) {
    const char* name = std::getenv("DISPLAY");
    const std::string why = name && *name ? "no X display at DISPLAY=" + std::string(name) : "DISPLAY is not set";
    std::fprintf(stderr, "The window cannot be made: %s. Run it on a desktop, or under xvfb-run.\n", why.c_str());
    delete w;
    return GUIB_ERR_WINDOW;
  }
  XSetErrorHandler(iIgnoreError);
  Display* d = w->display;
  const int screen = DefaultScreen(d);
  w->scale = scale > 0 ? GUIB_ChooseScale(scale, 0, width, height, 0, 0) : iScreenScale(d, width, height);
  width *= w->scale;
  height *= w->scale;
  const int x = (DisplayWidth(d, screen) - width) / 2, y = (DisplayHeight(d, screen) - height) / 2;

  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;  // no background: the host paints every pixel
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          PointerMotionMask | EnterWindowMask | LeaveWindowMask | FocusChangeMask;
  w->window = XCreateWindow(d, RootWindow(d, screen), x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  if (w->window == None) {
    iFree(w);
    return GUIB_ERR_WINDOW;
  }
  w->gc = XCreateGC(d, w->window, 0, nullptr);
  iSetTitle(w, params);
  iSetClass(w, className);
  iSetHints(w, x, y, width, height);
  iSetDecorations(w, params ? params->style : GUIB_WS_CAPTION | GUIB_WS_SYSMENU | GUIB_WS_MINIMIZEBOX);
  // Held keys repeat as presses only, as on Windows.
  XkbSetDetectableAutoRepeat(d, True, nullptr);
  iReadKeyState(d);
  XMapWindow(d, w->window);
  XFlush(d);

  w->host = host;
  kv_posix::AddInputSource(kv_posix::InputSource{ConnectionNumber(d), iPending, w});
  *out = w;
  return W_OK;
}

void GUIB_iHostDestroy(GUIB_HostWindow* window) {
  if (window) iFree(window);
}

int32_t GUIB_iHostScale(const GUIB_HostWindow* w) { return w ? w->scale : 1; }

int32_t GUIB_iHostScreenScale(int32_t width, int32_t height) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const int32_t scale = iScreenScale(d, width, height);
  XCloseDisplay(d);
  return scale;
}

void GUIB_iHostPresent(GUIB_HostWindow* w, const c_GUIB_Bitmap* surface, int32_t x, int32_t y,
                       const GUIB_Rect& rect) {
  if (!w || w->destroyed || !surface || !surface->GetPixels()) return;
  GUIB_Rect r = rect;
  const GUIB_Rect all{0, 0, surface->GetWidth(), surface->GetHeight()};
  if (!GUIB_IntersectRect(&r, &all)) return;
  Display* d = w->display;
  Visual* visual = DefaultVisual(d, DefaultScreen(d));
  const int depth = DefaultDepth(d, DefaultScreen(d));
  const int32_t s = w->scale;
  // The pixels to show: the surface's own rows, or their replicated copy.
  std::vector<uint32_t> scaled;
  const uint32_t* pixels = surface->GetPixels();
  size_t stride = size_t(surface->GetWidth());
  if (s > 1) {
    scaled = GUIB_ReplicatePixels(surface, r, s);
    if (scaled.empty()) return;
    pixels = scaled.data();
    stride = size_t(r.right - r.left) * size_t(s);
  }
  const int32_t width = (r.right - r.left) * s, height = (r.bottom - r.top) * s;
  const size_t originX = s > 1 ? 0 : size_t(r.left), originY = s > 1 ? 0 : size_t(r.top);
  XImage* image = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width), unsigned(height), 32, 0);
  if (!image) return;
  image->data = static_cast<char*>(std::malloc(size_t(image->bytes_per_line) * size_t(height)));
  if (image->data) {
    // Each pixel in the server's own layout; the alpha byte is not shown.
    const bool direct = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
                        visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    // The usual case: the server's pixels are the surface's words in this machine's byte order.
    const bool sameWords = direct && image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int32_t row = 0; row < height; ++row) {
      const uint32_t* src = pixels + (originY + size_t(row)) * stride + originX;
      if (sameWords) {
        std::memcpy(image->data + size_t(row) * size_t(image->bytes_per_line), src, size_t(width) * 4);
        continue;
      }
      for (int32_t col = 0; col < width; ++col) {
        const uint32_t c = src[col];
        if (direct) {
          XPutPixel(image, col, row, c & 0xFFFFFF);
          continue;
        }
        const auto channel = [](uint32_t value, unsigned long mask) {
          unsigned long out = 0;
          if (!mask) return out;
          int shift = 0;
          while (!((mask >> shift) & 1)) ++shift;
          const unsigned long max = mask >> shift;
          out = ((value * max + 127) / 255) << shift;
          return out & mask;
        };
        XPutPixel(image, col, row,
                  channel((c >> 16) & 0xFF, visual->red_mask) | channel((c >> 8) & 0xFF, visual->green_mask) |
                      channel(c & 0xFF, visual->blue_mask));
      }
    }
    XPutImage(d, w->window, w->gc, image, 0, 0, (x + r.left) * s, (y + r.top) * s, unsigned(width), unsigned(height));
  }
  XDestroyImage(image);  // frees the pixel copy too
}

void GUIB_iHostPump(GUIB_HostWindow* w) {
  if (!w) return;
  XEvent event;
  while (XPending(w->display)) {
    XNextEvent(w->display, &event);
    // Moves pile up while the program is busy; Windows reports only the newest position.
    if (event.type == MotionNotify) {
      XEvent next;
      if (XPending(w->display) && (XPeekEvent(w->display, &next), next.type == MotionNotify)) continue;
    }
    iHandle(w, &event);
  }
}

void GUIB_iHostCapture(GUIB_HostWindow* w, int capture) {
  if (!w || w->destroyed) return;
  if (capture)
    XGrabPointer(w->display, w->window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  else
    XUngrabPointer(w->display, CurrentTime);
}

void GUIB_iHostScreenToClient(GUIB_HostWindow* w, int32_t* x, int32_t* y) {
  if (!w || w->destroyed) return;
  int cx = 0, cy = 0;
  Window child;
  if (XTranslateCoordinates(w->display, DefaultRootWindow(w->display), w->window, *x, *y, &cx, &cy, &child)) {
    *x = GUIB_ScaleDown(cx, w->scale);
    *y = GUIB_ScaleDown(cy, w->scale);
  }
}

void* GUIB_iHostHandle(GUIB_HostWindow* w) {
  return w ? reinterpret_cast<void*>(uintptr_t(w->window)) : nullptr;
}

void GUIB_iHostShow(GUIB_HostWindow* w, int show) {
  if (!w || w->destroyed) return;
  if (!show) {
    XUnmapWindow(w->display, w->window);
    XFlush(w->display);
    return;
  }
  XMapRaised(w->display, w->window);
  iActivate(w);
  XFlush(w->display);
}

int16_t GUIB_iHostKeyState(int virtualKey) { return GUIB_iX11KeyState(virtualKey); }
