// The main loop's wait on POSIX: besides its time-out it wakes for the input sources that the
// window backends register (the descriptor of a window system connection).
#pragma once

namespace kv_posix {

// One source: a descriptor that becomes readable when input arrives, and a check for input the
// connection has already read into the process (a poll on the descriptor would not see it).
struct InputSource {
  int descriptor;
  bool (*pending)(void* context);
  void* context;
};

// Registers a source until it is removed again (by its context).
void AddInputSource(const InputSource& source);
void RemoveInputSource(void* context);

}  // namespace kv_posix
