// The file operations of the sharing tests, done alike by the test process and by the child
// process that plays the other program: "create" (W_FileCreate), "read" and "write" (W_FileOpen
// for reading, for reading and writing) and "delete" (W_FileDelete).
#pragma once

#include <string>
#include <vector>

#include "platform/w_file.h"

namespace kvshare {

// The handle an open operation gives (0 when refused or for "delete").
inline W_Handle Open(const std::string& op, const char* path) {
  if (op == "create") return W_FileCreate(path);
  if (op == "read") return W_FileOpen(path, W_ACCESS_READ, 0);
  if (op == "write") return W_FileOpen(path, W_ACCESS_READ | W_ACCESS_WRITE, 0);
  return 0;
}

// Does the operation once: the delete's result, or for an open W_OK when it got a handle (closed
// again at once) and W_ERR_GENERAL when it was refused.
inline W_Result Attempt(const std::string& op, const char* path) {
  if (op == "delete") return W_FileDelete(path);
  const W_Handle file = Open(op, path);
  if (!file) return W_ERR_GENERAL;
  W_FileClose(file);
  return W_OK;
}

// Does each operation on its path in turn: the results, one decimal number a line.
inline std::string AttemptAll(const std::vector<std::string>& ops, const std::vector<std::string>& paths) {
  std::string results;
  for (size_t i = 0; i < ops.size() && i < paths.size(); ++i)
    results += std::to_string(Attempt(ops[i], paths[i].c_str())) + "\n";
  return results;
}

}  // namespace kvshare
