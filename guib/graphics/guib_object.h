// GUI library: the reference-counted base of the shared heavy objects (bitmaps, fonts, record
// stores). Holders that store a pointer take a reference and give it back when they drop it.
#pragma once

#include <cstdint>

class c_GUIB_BasicObject {
 public:
  // The creator holds the first reference.
  c_GUIB_BasicObject() = default;
  c_GUIB_BasicObject(const c_GUIB_BasicObject&) = delete;
  c_GUIB_BasicObject& operator=(const c_GUIB_BasicObject&) = delete;

  // Returns the new count.
  int32_t AddRef();
  // Destroys the object when the count reaches 0 and then returns 0; otherwise the new count.
  // Never called on a null object: callers check.
  int32_t Release();
  int32_t GetRefCount() const { return m_RefCount; }

 protected:
  // Destruction with holders left is reported, and goes on regardless.
  virtual ~c_GUIB_BasicObject();

 private:
  // A plain count: every holder lives on the GUI thread.
  int32_t m_RefCount = 1;
};
