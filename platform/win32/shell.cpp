// Win32 backend of the shell services: COM, special folders, the shell link object, ShellExecute.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shellapi.h>

#include <string>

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

W_Result W_CreateShellLink(const char* linkPath, const W_ShellLink* link) {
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
  std::wstring wide;
  if (!kv_win32::AcpToWide(linkPath, &wide)) return W_ERR_GENERAL;
  return SUCCEEDED(file->Save(wide.c_str(), TRUE)) ? W_OK : W_ERR_GENERAL;
}

W_Result W_ShellOpen(const char* target, int showCommand) {
  if (!target) return W_ERR_PARAM;
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteA(nullptr, "open", target, nullptr, nullptr, showCommand));
  return result > 32 ? W_OK : W_ERR_GENERAL;
}

W_Handle W_ProgramStart(const char* program, const char* currentDirectory) {
  if (!program) return 0;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOW;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr,
                      currentDirectory, &startup, &info))
    return 0;
  // The wait is on the primary thread; the process handle is not needed.
  CloseHandle(info.hProcess);
  return reinterpret_cast<W_Handle>(info.hThread);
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
