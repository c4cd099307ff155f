// The player's programs start as children of the desktop's shell, so that they run with its
// rights rather than the installer's; without a shell they start as this program's children.
#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/w_shell.h"
#include "tests/installer/inst_fixture.h"

namespace {

// The parent process id the system gives the process of that file name, 0 when none runs.
DWORD ParentOf(const std::string& fileName) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  DWORD parent = 0;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (lstrcmpiA(entry.szExeFile, fileName.c_str()) == 0) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent;
}

DWORD ShellProcessId() {
  DWORD pid = 0;
  if (const HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &pid);
  return pid;
}

class DesktopUser : public InstallerTest {
 protected:
  static bool WaitFor(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Exists(path) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Exists(path);
  }
};

TEST_F(DesktopUser, TheShellIsTheParentWhenThereIsOne) {
  const std::string program = temp_ + mark_ + ".EXE";
  kvtest::WriteFile(program, ProgramBytes());
  kvtest::WriteFile(temp_ + mark_ + ".HOLD", "");
  const W_Handle thread = W_ProgramStartAsDesktopUser(program.c_str(), temp_.c_str());
  ASSERT_NE(thread, 0u);
  ASSERT_TRUE(WaitFor(temp_ + mark_ + ".RAN"));
  const DWORD shell = ShellProcessId();
  // Wine runs no shell process for a test started on its own: there the direct start is seen.
  std::printf("desktop shell process: %lu\n", static_cast<unsigned long>(shell));
  EXPECT_EQ(ParentOf(mark_ + ".EXE"), shell ? shell : GetCurrentProcessId());

  kvtest::WriteFile(temp_ + mark_ + ".RELEASE", "");
  W_Result waited = W_ERR_TIMEOUT;
  for (int i = 0; i < 300 && waited == W_ERR_TIMEOUT; ++i) waited = W_ProgramWait(thread, 100);
  EXPECT_EQ(waited, W_OK);  // the wait works whichever way it started
  W_ProgramClose(thread);
  EXPECT_TRUE(Exists(temp_ + mark_ + ".DONE"));
  for (const char* suffix : {".EXE", ".HOLD", ".RELEASE", ".RAN", ".DONE"}) W_FileDelete((temp_ + mark_ + suffix).c_str());
  EXPECT_EQ(W_ProgramStartAsDesktopUser((temp_ + mark_ + ".EXE").c_str(), nullptr), 0u);  // gone: nothing starts
}

}  // namespace
