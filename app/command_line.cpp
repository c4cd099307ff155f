#include "app/app.h"
#include "platform/w_string.h"
#include "platform/w_system.h"

namespace {

// The first token: up to the closing quote when the line starts with one, else up to a blank.
bool FirstToken(const char* line, char (&token)[W_MAX_PATH]) {
  const char* p = line ? line : "";
  char end = ' ';
  if (*p == '"') {
    end = '"';
    ++p;
  }
  size_t n = 0;
  for (; p[n] && p[n] != end; ++n) {
    if (n + 1 >= sizeof token) return false;
    token[n] = p[n];
  }
  token[n] = 0;
  return true;
}

bool EndsInBackslash(const char* s, int length) { return length > 0 && s[length - 1] == '\\'; }

}  // namespace

bool APP_ParseCommandLine(const char* commandLine) {
  char token[W_MAX_PATH];
  // A path that does not fit is refused rather than cut: a cut path names another directory.
  if (!FirstToken(commandLine, token)) return false;

  // A drive or root/network path names the program itself; anything else is relative to the
  // current directory.
  const bool absolute = token[0] && (token[1] == ':' || token[1] == '\\');
  char startDir[W_MAX_PATH];
  char programPath[W_MAX_PATH];
  int length;
  if (absolute) {
    W_StrCopy(programPath, token);
    length = W_GetPath(startDir, token);
  } else {
    length = W_GetCurrentDirectory(startDir, sizeof startDir);
    if (length == 0) return false;
  }
  if (!EndsInBackslash(startDir, length)) {
    if (length < 0 || length + 2 > static_cast<int>(sizeof startDir)) return false;
    startDir[length++] = '\\';
    startDir[length] = 0;
  }
  if (!absolute && W_Format(programPath, sizeof programPath, "%s%s", startDir, token) < 0) return false;

  W_StrCopy(g_App.programPath, programPath);
  W_StrCopy(g_App.startDir, startDir);
  g_App.startDirLength = length;
  return true;
}
