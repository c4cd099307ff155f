// Platform layer: result codes, handles, memory, numbers, time and the layer's lifecycle.
// Every other module calls these instead of the C library or the operating system.
#pragma once

#include <cstddef>
#include <cstdint>

// <unistd.h> (and MinGW's <io.h>) define W_OK as a macro for access(). Taking it in first and
// dropping the macro keeps the name ours whatever a file includes after this header.
#if __has_include(<unistd.h>)
#include <unistd.h>
#endif
#if __has_include(<io.h>)
#include <io.h>
#endif
#undef W_OK

using W_Result = int32_t;

inline constexpr W_Result W_OK = 0;
inline constexpr W_Result W_ERR_TIMEOUT = 2;
inline constexpr W_Result W_ERR_NOTDONE = 3;
inline constexpr W_Result W_ERR_PARAM = 5;
inline constexpr W_Result W_ERR_MEMORY = 6;
inline constexpr W_Result W_ERR_BADCODE = 7;
inline constexpr W_Result W_ERR_EVENT = 8;
inline constexpr W_Result W_ERR_EMPTY = 12;
inline constexpr W_Result W_ERR_RANGE = 13;
inline constexpr W_Result W_ERR_NOFILE = 14;
inline constexpr W_Result W_ERR_CLOSING = 15;
inline constexpr W_Result W_ERR_GENERAL = 255;

// Opaque handle of a file, registry key, event, mutex or thread. Wide enough for a pointer,
// so that both backends can hand out what the operating system gives them.
using W_Handle = uintptr_t;
// Stands for a missing synchronisation object: every event and mutex operation on it succeeds.
inline constexpr W_Handle W_NO_HANDLE = ~W_Handle(0);

// Wide text is UTF-16 on every platform.
using W_WChar = char16_t;

// Module tags passed to W_ModuleCheck and W_Report.
inline constexpr uint32_t W_TAG_BIGFILE = 0x33224422;
inline constexpr uint32_t W_TAG_GUIB_INIT = 0x88447373;
inline constexpr uint32_t W_TAG_GUIB_CAPTIONS = 0x88447374;
inline constexpr uint32_t W_TAG_GUIB_OBJECTS = 0x12341234;
inline constexpr uint32_t W_TAG_LZW = 0x89895454;
inline constexpr uint32_t W_TAG_INST = 0x42526272;

// The longest path the system handles, terminator included (Windows' MAX_PATH).
inline constexpr size_t W_MAX_PATH = 260;

// ---- Memory ----------------------------------------------------------------------------------
void* W_Alloc(size_t bytes);
// The name and tag only label the block for diagnostics.
void* W_AllocNamed(size_t bytes, const char* name, uint32_t moduleTag);
void W_Free(void* p);
// Element size 4 stores the 32-bit value, 2 its low 16 bits, anything else its low byte.
void W_Fill(void* dst, size_t elementSize, size_t count, uint32_t value);
W_Result W_Zero(void* dst, size_t bytes);
// Front-to-back copy; also used to close a gap in an array (destination below source).
void W_Copy(void* dst, const void* src, size_t bytes);
// Back-to-front copy, for overlapping ranges with the destination above the source.
void W_CopyBack(void* dst, const void* src, size_t bytes);

// ---- Numbers and time ------------------------------------------------------------------------
float W_Trunc(float value);
// Nearest, ties to even; the caller's rounding mode is left as it was.
int32_t W_Round(float value);
// Milliseconds since system start; wraps after about 49.7 days.
uint32_t W_GetTicks();

// ---- Lifecycle and diagnostics ---------------------------------------------------------------
struct W_StartupRecord {
  uint32_t number;
  const char* logFileName;
  void* instance;
};
W_Result W_Init(const W_StartupRecord* record);
void W_Exit();
// How many W_Init calls are not yet balanced by W_Exit.
int W_InitCount();
W_Result W_ModuleCheck(uint32_t moduleTag);
// Diagnostics hook; this system drops what it is given.
void W_Report(uint32_t moduleTag, int32_t code, const char* message);
