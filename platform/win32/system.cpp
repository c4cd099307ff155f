// Win32 backend of the process-level services.
#include <windows.h>

#include "platform/message_log.h"
#include "platform/w_system.h"

uint32_t W_GetTicks() { return GetTickCount(); }

const char* W_GetCommandLine() { return GetCommandLineA(); }

int W_GetCurrentDirectory(char* dst, size_t capacity) {
  const DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(capacity), dst);
  return (n == 0 || n >= capacity) ? 0 : static_cast<int>(n);
}

void W_SetQuietCriticalErrors() { SetErrorMode(SEM_FAILCRITICALERRORS); }

int W_MessageBox(const char* text, const char* caption, uint32_t flags) {
  if (W_iLogMessage(W_iUtf8(text), W_iUtf8(caption))) return W_iFirstButton(flags);
  return MessageBoxA(nullptr, text, caption, flags);
}

int W_MessageBoxW(const W_WChar* text, const W_WChar* caption, uint32_t flags) {
  if (W_iLogMessage(W_iUtf8(text), W_iUtf8(caption))) return W_iFirstButton(flags);
  return MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(caption),
                     flags);
}

int W_ActivateWindowOfClass(const char* windowClass) {
  HWND window = FindWindowA(windowClass, nullptr);
  if (!window) return 0;
  EnableWindow(window, TRUE);
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetActiveWindow(window);
  return 1;
}

void W_WaitForInput(uint32_t milliseconds) {
  MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLEVENTS, MWMO_WAITALL);
}
