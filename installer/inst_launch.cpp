// Launch of a program from the medium: copied out of the archives into the temporary directory,
// started there, and waited for while the host window's messages are drained.
#include "bigfile/bigfile.h"
#include "installer/inst_temp.h"
#include "platform/w_shell.h"
#include "platform/w_string.h"

namespace {

constexpr uint32_t kWaitStep = 100;

INST_MessageDrain g_Drain = nullptr;
void* g_DrainContext = nullptr;

// Copies one file to the temporary directory and registers the copy for deletion.
bool CopyAndRegister(const char* source, char* copy, size_t capacity) {
  if (!INST_CopyToTemp(source, copy, capacity)) return false;
  INST_AddTempFile(copy);
  return true;
}

// Copies every file of the directory (not its subdirectories); *program gets the copy of the one
// whose name is the program name (names found come upper-cased). false when a copy fails.
bool CopyDirectory(const char* directory, const char* programName, char* program, size_t capacity) {
  char pattern[W_MAX_PATH];
  const int length = W_StrLen(directory);
  const char* separator = directory[length - 1] == '\\' ? "" : "\\";
  if (W_Format(pattern, sizeof pattern, "%s%s*.*", directory, separator) < 0) return false;
  char wanted[W_MAX_PATH];
  if (W_StrCopyN(wanted, sizeof wanted, programName) < 0) return false;
  W_StrUpper(wanted);
  BF_FindData found{};
  for (const char* name = BF_FindFirst(pattern, 0, &found); name; name = BF_FindNext(&found)) {
    char copy[W_MAX_PATH];
    if (!CopyAndRegister(name, copy, sizeof copy)) {
      BF_FindClose(&found);
      return false;
    }
    if (W_StrCompare(name, wanted) == W_CMP_EQUAL) W_StrCopyN(program, capacity, copy);
  }
  return true;
}

}  // namespace

void INST_SetMessageDrain(INST_MessageDrain drain, void* context) {
  g_Drain = drain;
  g_DrainContext = context;
}

int INST_RunProgram(const char* program, const char* directory) {
  if (!program || !*program) return 0;
  char copy[W_MAX_PATH] = "";
  if (directory && *directory) {
    if (!CopyDirectory(directory, program, copy, sizeof copy)) return 0;
  } else if (!CopyAndRegister(program, copy, sizeof copy)) {
    return 0;
  }
  if (!copy[0]) return 0;  // the directory did not hold the program
  char folder[W_MAX_PATH];
  W_GetPath(folder, sizeof folder, copy);
  // The player's program, not one with the rights the installer may run with.
  const W_Handle process = W_ProgramStartAsDesktopUser(copy, folder);
  if (!process) return 0;
  for (;;) {
    const W_Result waited = W_ProgramWait(process, kWaitStep);
    // Whatever the wait gave, the window's queue is emptied; a closed window ends the wait.
    if (g_Drain && g_Drain(g_DrainContext)) break;
    if (waited != W_ERR_TIMEOUT) break;
  }
  W_ProgramClose(process);
  return 1;
}
