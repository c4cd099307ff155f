// c_GUIB_String: the shared wide text of hints.
#include <new>

#include "guib/widgets/guib_window.h"
#include "platform/w_string.h"

// Owns a heap copy of a text and is shared by reference count; a null pointer stands for no text
// or a failed allocation.
c_GUIB_String::c_GUIB_String(const W_WChar* text) { iAssign(text); }

c_GUIB_String::c_GUIB_String(const char* text) {
  if (!text) return;
  const size_t length = W_StrLen(text);
  m_Text = new (std::nothrow) W_WChar[length + 1];
  if (m_Text) W_StrToWStr(m_Text, text);
}

c_GUIB_String::~c_GUIB_String() { delete[] m_Text; }

c_GUIB_String& c_GUIB_String::operator=(const c_GUIB_String& other) {
  if (this != &other) iAssign(other.m_Text);
  return *this;
}

void c_GUIB_String::iAssign(const W_WChar* text) {
  W_WChar* copy = nullptr;
  if (text) {
    const size_t length = size_t(W_WStrLen(text));
    copy = new (std::nothrow) W_WChar[length + 1];
    if (copy) W_WStrCopy(copy, text);
  }
  // Freed only after the copy is made, so text may point into the old buffer.
  delete[] m_Text;
  m_Text = copy;
}

int32_t c_GUIB_String::GetLength() const { return m_Text ? W_WStrLen(m_Text) : 0; }

int32_t c_GUIB_String::Release() {
  const int32_t left = --m_RefCount;
  // The object must have been created with new. It is gone after this, so the count is returned
  // from a local.
  if (left == 0) delete this;
  return left;
}
