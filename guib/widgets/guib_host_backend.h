// The desktop host's edge to the window system, implemented once per backend
// (guib/widgets/win32, guib/widgets/posix). Everything else of the host is portable.
//
// The window may show the surface scaled (guib_host_scale.h): then every position it delivers,
// damage included, is already mapped back onto the surface, and presenting takes surface
// coordinates.
//
// A backend window delivers its input to the host as Win32-shaped messages through
// c_GUIB_MasterWindow::HandleWindowMessage (GUIB_WM_* codes, Win32 wParam and lParam layouts,
// virtual-key codes, and for GUIB_WM_MOUSEWHEEL the cursor in screen coordinates), closing as
// GUIB_WM_CLOSE, and damage as c_GUIB_MasterWindow::PaintWindow. It does so only from
// GUIB_iHostPump (or from a system call the pump makes), on the thread that created it.
#pragma once

#include <cstdint>

#include "guib/graphics/guib_bitmap.h"
#include "platform/w_base.h"

class c_GUIB_MasterWindow;
struct GUIB_OutputParams;

// The backend's own record of one window.
struct GUIB_HostWindow;

// Registers the class (an existing class of that name is used as it is) and creates a top-level
// window whose client area is width x height times the scale, centred on the screen, titled and
// styled from params (defaults without them), shown without being activated. Scale 0 takes the
// factor the screen's DPI asks for, as far as the window fits on the screen. GUIB_ERR_WINDOW on
// failure, with nothing left registered.
W_Result GUIB_iHostCreate(c_GUIB_MasterWindow* host, const char* className,
                          const GUIB_OutputParams* params, int32_t width, int32_t height,
                          int32_t scale, GUIB_HostWindow** out);
// The factor the screen's DPI asks for, lowered until a client area of width x height fits on
// the screen; 1 without a screen.
int32_t GUIB_iHostScreenScale(int32_t width, int32_t height);
// The factor the window shows the surface at (1 for null).
int32_t GUIB_iHostScale(const GUIB_HostWindow* window);
// Destroys the window and unregisters its class. Null does nothing.
void GUIB_iHostDestroy(GUIB_HostWindow* window);
// Copies the part rect of the surface into the window's client area at (x + rect.left,
// y + rect.top).
void GUIB_iHostPresent(GUIB_HostWindow* window, const c_GUIB_Bitmap* surface, int32_t x,
                       int32_t y, const GUIB_Rect& rect);
// Delivers every event waiting for this window (and only for it), then returns.
void GUIB_iHostPump(GUIB_HostWindow* window);
// Keeps (1) or gives back (0) every mouse event of the display while a button is held.
void GUIB_iHostCapture(GUIB_HostWindow* window, int capture);
// Turns a screen position into client coordinates of the window, on the surface.
void GUIB_iHostScreenToClient(GUIB_HostWindow* window, int32_t* x, int32_t* y);
// The window system's handle of the window (an HWND, an X window id), for the callers that
// hide it or wait on it.
void* GUIB_iHostHandle(GUIB_HostWindow* window);
// Hides the window (0), or shows it again raised above the others and active (1).
void GUIB_iHostShow(GUIB_HostWindow* window, int show);
// The key state as Win32's GetKeyState gives it: bit 15 held, bit 0 toggled on.
int16_t GUIB_iHostKeyState(int virtualKey);
