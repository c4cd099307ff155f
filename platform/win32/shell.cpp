// Win32 backend of the shell services: COM, special folders, the shell link object, ShellExecute.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/w_shell.h"
#include "platform/win32/text.h"

namespace {

// Releases a COM interface when it leaves scope.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ~ComRef() {
    if (p_) p_->Release();
  }
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  void** out() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

}  // namespace

W_Result W_ComInit() { return SUCCEEDED(CoInitialize(nullptr)) ? W_OK : W_ERR_GENERAL; }

void W_ComExit() { CoUninitialize(); }

int W_GetSpecialFolder(int folder, char* dst, size_t capacity) {
  if (!dst || capacity == 0) return 0;
  dst[0] = 0;
  LPITEMIDLIST items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &items)) || !items) return 0;
  char path[MAX_PATH];
  const BOOL found = SHGetPathFromIDListA(items, path);
  CoTaskMemFree(items);
  if (!found) return 0;
  const size_t length = lstrlenA(path);
  if (length == 0 || length >= capacity) return 0;
  CopyMemory(dst, path, length + 1);
  return static_cast<int>(length);
}

int W_GetSpecialFolderW(int folder, W_WChar* dst, size_t capacity) {
  if (!dst || capacity == 0) return 0;
  dst[0] = 0;
  LPITEMIDLIST items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, folder, &items)) || !items) return 0;
  wchar_t path[MAX_PATH];
  const BOOL found = SHGetPathFromIDListW(items, path);
  CoTaskMemFree(items);
  if (!found) return 0;
  const size_t length = lstrlenW(path);
  if (length == 0 || length >= capacity) return 0;
  CopyMemory(dst, path, (length + 1) * sizeof(wchar_t));
  return static_cast<int>(length);
}

W_Result W_CreateShellLink(const char* linkPath, const W_ShellLink* link) {
  std::wstring wide;
  if (!linkPath || !kv_win32::AcpToWide(linkPath, &wide)) return W_ERR_PARAM;
  return W_CreateShellLinkW(reinterpret_cast<const W_WChar*>(wide.c_str()), link);
}

W_Result W_CreateShellLinkW(const W_WChar* linkPath, const W_ShellLink* link) {
  if (!linkPath || !link || !link->target) return W_ERR_PARAM;
  ComRef<IShellLinkA> shellLink;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              shellLink.out())))
    return W_ERR_GENERAL;
  shellLink->SetPath(link->target);
  if (link->description) shellLink->SetDescription(link->description);
  if (link->workingDirectory) shellLink->SetWorkingDirectory(link->workingDirectory);
  if (link->iconLocation) shellLink->SetIconLocation(link->iconLocation, link->iconIndex);
  if (link->arguments) shellLink->SetArguments(link->arguments);
  ComRef<IPersistFile> file;
  if (FAILED(shellLink->QueryInterface(IID_IPersistFile, file.out()))) return W_ERR_GENERAL;
  return SUCCEEDED(file->Save(reinterpret_cast<const wchar_t*>(linkPath), TRUE)) ? W_OK : W_ERR_GENERAL;
}

W_Result W_ShellOpen(const char* target, int showCommand) {
  if (!target) return W_ERR_PARAM;
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", target, nullptr, nullptr, showCommand));
  return result > 32 ? W_OK : W_ERR_GENERAL;
}

namespace {

// A function of a system library the program may run without (it appeared after the oldest
// system the program runs on); null when the library lacks it.
template <typename Function>
Function Lookup(const char* module, const char* name) {
  const HMODULE library = GetModuleHandleA(module);
  return library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

// The process of the desktop's shell, opened to be the parent of a new process: a program made
// its child takes the shell's token, so it runs with the desktop user's own rights even when this
// program runs elevated. Null when no shell runs (or this program is it) or it cannot be opened.
HANDLE OpenShellProcess() {
  const auto getShellWindow = Lookup<HWND(WINAPI*)()>("user32.dll", "GetShellWindow");
  const HWND shell = getShellWindow ? getShellWindow() : nullptr;
  DWORD pid = 0;
  if (!shell || !GetWindowThreadProcessId(shell, &pid) || pid == 0 || pid == GetCurrentProcessId()) return nullptr;
  return OpenProcess(PROCESS_CREATE_PROCESS, FALSE, pid);
}

// The extended start-up record and its parent attribute (Vista on; the headers are set for older
// systems, so they are written out here).
struct StartupInfoEx {
  STARTUPINFOA StartupInfo;
  void* lpAttributeList;
};
constexpr DWORD kExtendedStartupInfoPresent = 0x00080000;
constexpr DWORD_PTR kParentProcessAttribute = 0x00020000;

// Starts the program; with a parent process, as that process's child (through the attribute
// list of a process start, which older systems lack). false when it could not be started
// so, with *info untouched.
bool StartProgram(const char* program, const char* currentDirectory, HANDLE parent, PROCESS_INFORMATION* info) {
  StartupInfoEx startup{};
  startup.StartupInfo.cb = sizeof(STARTUPINFOA);
  startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
  startup.StartupInfo.wShowWindow = SW_SHOW;
  DWORD flags = CREATE_DEFAULT_ERROR_MODE;
  std::vector<ULONG_PTR> attributes;  // the list, aligned as it must be
  const auto initialize =
      Lookup<BOOL(WINAPI*)(void*, DWORD, DWORD, PSIZE_T)>("kernel32.dll", "InitializeProcThreadAttributeList");
  const auto update = Lookup<BOOL(WINAPI*)(void*, DWORD, DWORD_PTR, PVOID, SIZE_T, PVOID, PSIZE_T)>(
      "kernel32.dll", "UpdateProcThreadAttribute");
  const auto destroy = Lookup<VOID(WINAPI*)(void*)>("kernel32.dll", "DeleteProcThreadAttributeList");
  if (parent) {
    SIZE_T size = 0;
    if (!initialize || !update || !destroy) return false;
    initialize(nullptr, 1, 0, &size);
    if (size == 0) return false;
    attributes.resize((size + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR));
    void* list = attributes.data();
    if (!initialize(list, 1, 0, &size)) return false;
    if (!update(list, 0, kParentProcessAttribute, &parent, sizeof parent, nullptr, nullptr)) {
      destroy(list);
      return false;
    }
    startup.lpAttributeList = list;
    startup.StartupInfo.cb = sizeof startup;
    flags |= kExtendedStartupInfoPresent;
  }
  const BOOL started = CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, flags, nullptr, currentDirectory,
                                      &startup.StartupInfo, info);
  if (startup.lpAttributeList) destroy(startup.lpAttributeList);
  return started != FALSE;
}

W_Handle Started(const PROCESS_INFORMATION& info) {
  // The wait is on the primary thread; the process handle is not needed.
  CloseHandle(info.hProcess);
  return reinterpret_cast<W_Handle>(info.hThread);
}

}  // namespace

W_Handle W_ProgramStart(const char* program, const char* currentDirectory) {
  PROCESS_INFORMATION info{};
  return program && StartProgram(program, currentDirectory, nullptr, &info) ? Started(info) : 0;
}

W_Handle W_ProgramStartAsDesktopUser(const char* program, const char* currentDirectory) {
  if (!program) return 0;
  PROCESS_INFORMATION info{};
  if (const HANDLE shell = OpenShellProcess()) {
    const bool started = StartProgram(program, currentDirectory, shell, &info);
    CloseHandle(shell);
    if (started) return Started(info);
  }
  return StartProgram(program, currentDirectory, nullptr, &info) ? Started(info) : 0;
}

W_Result W_ProgramWait(W_Handle process, uint32_t milliseconds) {
  switch (WaitForSingleObject(reinterpret_cast<HANDLE>(process), milliseconds)) {
    case WAIT_OBJECT_0: return W_OK;
    case WAIT_TIMEOUT: return W_ERR_TIMEOUT;
    default: return W_ERR_GENERAL;
  }
}

void W_ProgramClose(W_Handle process) {
  if (process) CloseHandle(reinterpret_cast<HANDLE>(process));
}

int W_DrainWindowMessages(uintptr_t window) {
  const auto hwnd = reinterpret_cast<HWND>(window);
  if (!hwnd) return 0;
  MSG message;
  while (PeekMessageA(&message, hwnd, 0, 0, PM_REMOVE)) {
    if (message.message == WM_CLOSE || message.message == WM_DESTROY || message.message == WM_QUIT) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
      // What follows stays queued for the main loop, which will see the window closing.
      return 1;
    }
  }
  return 0;
}
