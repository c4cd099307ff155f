// Win32 backend of the process-level services.
#include <windows.h>

#include "platform/message_log.h"
#include "platform/w_system.h"

// The count wraps to 0 after about 49.7 days; an unsigned difference of two readings stays right
// across one wrap.
uint32_t W_GetTicks() { return GetTickCount(); }

const char* W_GetCommandLine() { return GetCommandLineA(); }

void W_SetQuietCriticalErrors() { SetErrorMode(SEM_FAILCRITICALERRORS); }

int W_MessageBox(const char* text, const char* caption, uint32_t flags) {
  if (W_iQuietMessage(W_iUtf8(text), W_iUtf8(caption))) return W_iFirstButton(flags);
  return MessageBoxA(nullptr, text, caption, flags);
}

int W_MessageBoxW(const W_WChar* text, const W_WChar* caption, uint32_t flags) {
  if (W_iQuietMessage(W_iUtf8(text), W_iUtf8(caption))) return W_iFirstButton(flags);
  return MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text), reinterpret_cast<LPCWSTR>(caption),
                     flags);
}

void W_ShowUsage(const char* text, const char* caption) { W_MessageBox(text, caption, W_MB_OK); }

int W_ActivateWindowOfClass(const char* windowClass) {
  HWND window = FindWindowA(windowClass, nullptr);
  if (!window) return 0;
  EnableWindow(window, TRUE);
  // Without SWP_NOZORDER the null second argument counts as HWND_TOP: position and size stay, but
  // the window rises in the Z order.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetActiveWindow(window);
  return 1;
}

void* W_LoadIcon(void* instance, int resourceId) {
  HINSTANCE module = instance ? static_cast<HINSTANCE>(instance) : GetModuleHandleA(nullptr);
  return LoadIconA(module, MAKEINTRESOURCEA(resourceId));
}

void W_WaitForInput(uint32_t milliseconds) {
  // With no handles given, new input or the timeout ends the wait. Messages an earlier peek has
  // seen and left in the queue do not, so the queue should be drained first.
  MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLEVENTS, MWMO_WAITALL);
}

void W_GetLocalTime(W_SystemTime* time) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  *time = W_SystemTime{now.wYear,   now.wMonth,  now.wDayOfWeek, now.wDay,
                       now.wHour,   now.wMinute, now.wSecond,    now.wMilliseconds};
}

W_Result W_GetVersion(W_VersionInfo* info) {
  OSVERSIONINFOA version{};
  // Must be set before the call: GetVersionExA fails on a record whose size it does not know.
  version.dwOSVersionInfoSize = sizeof version;
  if (!info || !GetVersionExA(&version)) return W_ERR_GENERAL;
  info->major = version.dwMajorVersion;
  info->minor = version.dwMinorVersion;
  info->build = version.dwBuildNumber;
  info->platformId = version.dwPlatformId;
  static_assert(sizeof info->servicePack == sizeof version.szCSDVersion);
  W_Copy(info->servicePack, version.szCSDVersion, sizeof info->servicePack);
  info->servicePack[sizeof info->servicePack - 1] = 0;
  return W_OK;
}

int W_GetTempPath(char* dst, size_t capacity) {
  const DWORD n = GetTempPathA(static_cast<DWORD>(capacity), dst);
  // For too small a buffer the call returns the size needed, terminator included; on success, the
  // length without it. A path of 20 characters gives 21 at capacity 20, hence 0 here, and 20 at
  // capacity 21.
  return (n == 0 || n >= capacity) ? 0 : static_cast<int>(n);
}

int W_GetSystemDirectory(char* dst, size_t capacity) {
  const UINT n = GetSystemDirectoryA(dst, static_cast<UINT>(capacity));
  return (n == 0 || n >= capacity) ? 0 : static_cast<int>(n);
}

W_Result W_DeleteAtRestart(const char* path) {
  if (!path) return W_ERR_GENERAL;
  return MoveFileExA(path, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? W_OK : W_ERR_GENERAL;
}

void* W_ReserveMemory(size_t bytes) {
  // This takes address space only: touching it faults until W_CommitMemory has backed the pages.
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

W_Result W_CommitMemory(void* address, size_t bytes) {
  // A null address would make VirtualAlloc commit fresh memory somewhere else.
  if (!address) return W_ERR_MEMORY;
  return VirtualAlloc(address, bytes, MEM_COMMIT, PAGE_READWRITE) ? W_OK : W_ERR_MEMORY;
}

void W_ReleaseMemory(void* base, size_t) {
  // MEM_RELEASE demands a size of 0 and the base the reservation returned, and frees the whole
  // range at once.
  if (base) VirtualFree(base, 0, MEM_RELEASE);
}

unsigned W_UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  unsigned count = 0;
  // Each step clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3. A failed
  // call or an empty mask leaves 0, and the system's processor count is used instead.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
    for (; process; process &= process - 1) ++count;
  if (count > 0) return count;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? unsigned(info.dwNumberOfProcessors) : 1;
}

int INST_HasNatHelper() {
  HMODULE library = LoadLibraryA("dpnhpast.dll");
  if (!library) return 0;
  FreeLibrary(library);
  return 1;
}
