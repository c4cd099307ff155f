/*
 * Thin wrappers over the C++ runtime for memory, fills, copies and rounding, plus a count of
 * nested start-ups. Blocks from either allocator go back through W_Free. W_Init raises the shared
 * count and W_Exit lowers it.
 */
#include "platform/w_base.h"

#include <cfenv>
#include <cmath>
#include <cstring>
#include <new>

// Gives null instead of throwing when memory runs out, so the result needs a test before use.
void* W_Alloc(size_t bytes) { return ::operator new(bytes, std::nothrow); }

void* W_AllocNamed(size_t bytes, const char*, uint32_t) { return W_Alloc(bytes); }

void W_Free(void* p) { ::operator delete(p); }

void W_Fill(void* dst, size_t elementSize, size_t count, uint32_t value) {
  if (!dst) return;
  if (elementSize == 4) {
    auto* out = static_cast<uint8_t*>(dst);
    // Copying through memcpy lets dst have any alignment.
    for (size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, &value, 4);
  } else if (elementSize == 2) {
    // For example, 0x12345678 is stored as 0x5678.
    const uint16_t half = static_cast<uint16_t>(value);
    auto* out = static_cast<uint8_t*>(dst);
    for (size_t i = 0; i < count; ++i) std::memcpy(out + i * 2, &half, 2);
  } else {
    std::memset(dst, static_cast<uint8_t>(value), count);
  }
}

W_Result W_Zero(void* dst, size_t bytes) {
  if (dst) std::memset(dst, 0, bytes);
  return W_OK;
}

void W_Copy(void* dst, const void* src, size_t bytes) {
  if (!dst || !src) return;
  // memmove gives the front-to-back result for every overlap the callers use.
  std::memmove(dst, src, bytes);
}

void W_CopyBack(void* dst, const void* src, size_t bytes) {
  if (!dst || !src) return;
  std::memmove(dst, src, bytes);
}

float W_Trunc(float value) { return std::trunc(value); }

int32_t W_Round(float value) {
  const int saved = std::fegetround();
  // nearbyint obeys the current rounding mode, so it is set for this one call: 2.5 gives 2, 3.5
  // gives 4.
  std::fesetround(FE_TONEAREST);
  const float rounded = std::nearbyint(value);
  std::fesetround(saved);
  return static_cast<int32_t>(rounded);
}

namespace {
int g_initCount = 0;
W_StartupRecord g_startup{};
}  // namespace

W_Result W_Init(const W_StartupRecord* record) {
  if (g_initCount == 0 && record) g_startup = *record;
  ++g_initCount;
  return W_OK;
}

void W_Exit() {
  // A surplus call at zero changes nothing, so the next W_Init still counts as the first.
  if (g_initCount > 0) --g_initCount;
}

int W_InitCount() { return g_initCount; }

W_Result W_ModuleCheck(uint32_t) { return W_OK; }

void W_Report(uint32_t, int32_t, const char*) {}
