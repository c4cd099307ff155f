// The host's window on Win32: class registration, creation, the window procedure that hands
// input to the host's message table, presenting through the surface's DrawToDC, capture and
// key state.
#include <windows.h>

#include <string>
#include <vector>

#include "guib/widgets/guib_host_backend.h"
#include "guib/widgets/guib_master.h"
#include "platform/w_string.h"

struct GUIB_HostWindow {
  HWND window = nullptr;
  HINSTANCE instance = nullptr;
  std::string className;
};

namespace {
// Set while Windows is asked to report the pointer leaving the client area (once per entry).
constexpr const char* kLeaveTracked = "KV_LeaveTracked";
}  // namespace

namespace {

c_GUIB_MasterWindow* iHostOf(HWND window) {
  return reinterpret_cast<c_GUIB_MasterWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

LRESULT iPaint(HWND window, c_GUIB_MasterWindow* host) {
  RECT damaged;
  if (GetUpdateRect(window, &damaged, FALSE)) {
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    host->PaintWindow(GUIB_Rect{damaged.left, damaged.top, damaged.right, damaged.bottom});
    EndPaint(window, &paint);
  }
  return 1;
}

LRESULT CALLBACK iHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) RemovePropA(window, kLeaveTracked);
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
      result = host->HandleWindowMessage(message, wParam, lParam);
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
                          int32_t width, int32_t height, GUIB_HostWindow** out) {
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
  HWND window = CreateWindowExA(exStyle, className, nullptr, style, (screenW - width) / 2, (screenH - height) / 2,
                                width, height, nullptr, nullptr, record->instance, nullptr);
  if (!window) {
    UnregisterClassA(className, record->instance);
    delete record;
    return GUIB_ERR_WINDOW;
  }
  record->window = window;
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

void GUIB_iHostPresent(GUIB_HostWindow* record, const c_GUIB_Bitmap* surface, int32_t x, int32_t y,
                       const GUIB_Rect& rect) {
  if (!record || !surface) return;
  HDC dc = GetDC(record->window);
  if (!dc) return;
  surface->DrawToDC(dc, x + rect.left, y + rect.top, rect);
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
  *x = p.x;
  *y = p.y;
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
