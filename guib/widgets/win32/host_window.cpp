// The host's window on Win32: class registration, creation, the window procedure that hands
// input to the host's message table, presenting through the surface's DrawToDC, capture and
// key state. At a scale above 1 it shows the surface's pixels replicated and maps positions
// back; the program is per-monitor DPI aware (its manifest), so Windows stretches nothing itself.
#include <windows.h>

#include <string>
#include <vector>

#include "guib/widgets/guib_host_backend.h"
#include "guib/widgets/guib_host_scale.h"
#include "guib/widgets/guib_master.h"
#include "platform/w_string.h"

struct GUIB_HostWindow {
  HWND window = nullptr;
  HINSTANCE instance = nullptr;
  std::string className;
  int32_t scale = 1;
};

namespace {
// Set while Windows is asked to report the pointer leaving the client area (once per entry).
constexpr const char* kLeaveTracked = "KV_LeaveTracked";
// The window's scale, set when it is above 1.
constexpr const char* kScale = "KV_Scale";
}  // namespace

namespace {

c_GUIB_MasterWindow* iHostOf(HWND window) {
  return reinterpret_cast<c_GUIB_MasterWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

int32_t iScaleOf(HWND window) {
  const auto scale = int32_t(reinterpret_cast<uintptr_t>(GetPropA(window, kScale)));
  return scale > 1 ? scale : 1;
}

bool iIsClientMouseMessage(UINT message) {
  return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK;
}

// A client position of a mouse message as the surface position it shows.
LPARAM iClientParam(LPARAM lParam, int32_t scale) {
  const int32_t x = GUIB_ScaleDown(int16_t(LOWORD(lParam)), scale), y = GUIB_ScaleDown(int16_t(HIWORD(lParam)), scale);
  return LPARAM(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16);
}

// The primary monitor's DPI (the window is centred on it): the monitor's own where Windows
// 8.1 and later tell it, else the system's; 0 when unknown.
int32_t iScreenDpi() {
  using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  if (HMODULE shcore = LoadLibraryA("shcore.dll")) {
    const auto get = reinterpret_cast<DpiForMonitor>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT dpiX = 0, dpiY = 0;
    const bool known = get && SUCCEEDED(get(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), 0 /* effective */,
                                           &dpiX, &dpiY));
    FreeLibrary(shcore);
    if (known && dpiX) return int32_t(dpiX);
  }
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi;
}

LRESULT iPaint(HWND window, c_GUIB_MasterWindow* host) {
  RECT damaged;
  if (GetUpdateRect(window, &damaged, FALSE)) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    host->PaintWindow(GUIB_ScaleRectDown(GUIB_Rect{damaged.left, damaged.top, damaged.right, damaged.bottom},
                                         iScaleOf(window)));
    EndPaint(window, &paint);
  }
  return 1;
}

LRESULT CALLBACK iHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    RemovePropA(window, kLeaveTracked);
    RemovePropA(window, kScale);
  }
  if (c_GUIB_MasterWindow* host = iHostOf(window)) {
    LRESULT result = 0;
    if (message == WM_PAINT) {
      result = iPaint(window, host);
    } else {
      if (message == WM_MOUSEMOVE && !GetPropA(window, kLeaveTracked)) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        if (TrackMouseEvent(&track)) SetPropA(window, kLeaveTracked, reinterpret_cast<HANDLE>(1));
      }
      if (message == WM_MOUSELEAVE) RemovePropA(window, kLeaveTracked);
      // After the close the host is no longer reached: Windows handles everything.
      if (message == WM_CLOSE) SetWindowLongPtrA(window, GWLP_USERDATA, 0);
      const int32_t scale = iScaleOf(window);
      const LPARAM param = scale > 1 && iIsClientMouseMessage(message) ? iClientParam(lParam, scale) : lParam;
      result = host->HandleWindowMessage(message, wParam, param);
      // A close the host refused: the window stays, and the host with it.
      if (message == WM_CLOSE && result) SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
    }
    if (result) return result;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

std::vector<WCHAR> iWiden(const char* text) {
  std::vector<WCHAR> wide(size_t(W_StrLen(text)) + 1);
  W_StrToWStr(reinterpret_cast<W_WChar*>(wide.data()), text);
  return wide;
}

void iSetTitle(HWND window, const GUIB_OutputParams* params) {
  if (params && params->titleW) {
    if (!SetWindowTextW(window, reinterpret_cast<LPCWSTR>(params->titleW))) {
      std::string narrow(size_t(W_WStrLen(params->titleW)) + 1, '\0');
      W_WStrToStr(narrow.data(), params->titleW);
      SetWindowTextA(window, narrow.c_str());
    }
    return;
  }
  const char* title = params ? params->title : "QVR's GUI desktop";
  if (!title) return;
  if (!SetWindowTextW(window, iWiden(title).data())) SetWindowTextA(window, title);
}

}  // namespace

W_Result GUIB_iHostCreate(c_GUIB_MasterWindow* host, const char* className, const GUIB_OutputParams* params,
                          int32_t width, int32_t height, int32_t scale, GUIB_HostWindow** out) {
  *out = nullptr;
  auto* record = new GUIB_HostWindow;
  record->instance = GetModuleHandleA(nullptr);
  record->className = className;

  WNDCLASSA windowClass{};
  windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = iHostProc;
  windowClass.hInstance = record->instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.lpszClassName = className;
  if (!RegisterClassA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    delete record;
    return GUIB_ERR_WINDOW;
  }

  const DWORD style = params ? params->style : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  const DWORD exStyle = params ? params->exStyle : 0;
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  record->scale = scale > 0 ? GUIB_ChooseScale(scale, 0, width, height, 0, 0) : GUIB_iHostScreenScale(width, height);
  width *= record->scale;
  height *= record->scale;
  HWND window = CreateWindowExA(exStyle, className, nullptr, style, (screenW - width) / 2, (screenH - height) / 2,
                                width, height, nullptr, nullptr, record->instance, nullptr);
  if (!window) {
    UnregisterClassA(className, record->instance);
    delete record;
    return GUIB_ERR_WINDOW;
  }
  record->window = window;
  if (record->scale > 1) SetPropA(window, kScale, reinterpret_cast<HANDLE>(uintptr_t(record->scale)));
  iSetTitle(window, params);

  // The outer size was given; grow it by the frame so that the client area is the host's size.
  RECT client;
  GetClientRect(window, &client);
  if (client.right != width || client.bottom != height)
    SetWindowPos(window, nullptr, (screenW + client.right - 2 * width) / 2, (screenH + client.bottom - 2 * height) / 2,
                 2 * width - client.right, 2 * height - client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);

  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
  EnableWindow(window, TRUE);
  ShowWindow(window, SW_SHOWNA);
  if (params && params->icon) {
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(params->icon));
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(params->icon));
  }
  *out = record;
  return W_OK;
}

void GUIB_iHostDestroy(GUIB_HostWindow* record) {
  if (!record) return;
  // Windows may have destroyed it already at WM_CLOSE; then this does nothing.
  if (IsWindow(record->window)) {
    SetWindowLongPtrA(record->window, GWLP_USERDATA, 0);
    DestroyWindow(record->window);
  }
  UnregisterClassA(record->className.c_str(), record->instance);
  delete record;
}

int32_t GUIB_iHostScale(const GUIB_HostWindow* record) { return record ? record->scale : 1; }

int32_t GUIB_iHostScreenScale(int32_t width, int32_t height) {
  return GUIB_ChooseScale(0, iScreenDpi(), width, height, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

namespace {

// The part rect of the surface, replicated, at window position (x, y) as a top-down bitmap.
void iDrawScaled(HDC dc, const c_GUIB_Bitmap* surface, int32_t x, int32_t y, const GUIB_Rect& rect, int32_t scale) {
  GUIB_Rect r = rect;
  const GUIB_Rect all{0, 0, surface->GetWidth(), surface->GetHeight()};
  if (!GUIB_IntersectRect(&r, &all)) return;
  const std::vector<uint32_t> pixels = GUIB_ReplicatePixels(surface, r, scale);
  if (pixels.empty()) return;
  const int32_t w = (r.right - r.left) * scale, h = (r.bottom - r.top) * scale;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, (x + r.left) * scale, (y + r.top) * scale, DWORD(w), DWORD(h), 0, 0, 0, UINT(h),
                    pixels.data(), &info, DIB_RGB_COLORS);
}

}  // namespace

void GUIB_iHostPresent(GUIB_HostWindow* record, const c_GUIB_Bitmap* surface, int32_t x, int32_t y,
                       const GUIB_Rect& rect) {
  if (!record || !surface) return;
  HDC dc = GetDC(record->window);
  if (!dc) return;
  if (record->scale > 1) iDrawScaled(dc, surface, x, y, rect, record->scale);
  else surface->DrawToDC(dc, x + rect.left, y + rect.top, rect);
  ReleaseDC(record->window, dc);
}

void GUIB_iHostPump(GUIB_HostWindow* record) {
  MSG message;
  while (record && PeekMessageA(&message, record->window, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void GUIB_iHostCapture(GUIB_HostWindow* record, int capture) {
  if (!record) return;
  if (capture) SetCapture(record->window);
  else ReleaseCapture();
}

void GUIB_iHostScreenToClient(GUIB_HostWindow* record, int32_t* x, int32_t* y) {
  if (!record) return;
  POINT p{*x, *y};
  ScreenToClient(record->window, &p);
  *x = GUIB_ScaleDown(p.x, record->scale);
  *y = GUIB_ScaleDown(p.y, record->scale);
}

void* GUIB_iHostHandle(GUIB_HostWindow* record) { return record ? record->window : nullptr; }

void GUIB_iHostShow(GUIB_HostWindow* record, int show) {
  if (!record) return;
  if (!show) {
    ShowWindow(record->window, SW_HIDE);
    return;
  }
  ShowWindow(record->window, SW_SHOW);
  SetWindowPos(record->window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // A window of a process that was just started is active only once it is the foreground one.
  SetForegroundWindow(record->window);
  SetActiveWindow(record->window);
}

int16_t GUIB_iHostKeyState(int virtualKey) { return GetKeyState(virtualKey); }
