// The write hook of W_FileWrite, shared by both backends.
#include <atomic>

#include "platform/w_file.h"

namespace {
std::atomic<W_WriteHook> g_writeHook{nullptr};
}  // namespace

void W_SetWriteHook(W_WriteHook hook) { g_writeHook.store(hook); }

W_Result W_iCheckWrite(W_Handle file, uint32_t bytes) {
  const W_WriteHook hook = g_writeHook.load();
  return hook ? hook(file, bytes) : W_OK;
}
