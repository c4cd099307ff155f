// The children of a widget, copied before a walk with one reference each, so that whatever the
// widgets do during the walk (close, release, add siblings) no visited pointer dangles.
#pragma once

#include <cstddef>
#include <vector>

#include "guib/widgets/guib_window.h"

class c_GUIB_iChildSnapshot {
 public:
  // Front (head) to back, or back to front with reverse.
  c_GUIB_iChildSnapshot(const W_List* children, bool reverse) {
    if (!children) return;
    for (const W_ListNode* node = reverse ? children->tail : children->head; node;
         node = reverse ? node->prev : node->next) {
      auto* child = reinterpret_cast<c_GUIB_Window*>(node->key);
      child->AddRef();
      if (m_Count < kInline) m_Inline[m_Count] = child;
      else m_More.push_back(child);
      ++m_Count;
    }
  }
  ~c_GUIB_iChildSnapshot() {
    for (size_t i = 0; i < m_Count; ++i) (*this)[i]->Release();
  }
  c_GUIB_iChildSnapshot(const c_GUIB_iChildSnapshot&) = delete;
  c_GUIB_iChildSnapshot& operator=(const c_GUIB_iChildSnapshot&) = delete;

  size_t Count() const { return m_Count; }
  c_GUIB_Window* operator[](size_t i) const { return i < kInline ? m_Inline[i] : m_More[i - kInline]; }

 private:
  // Most widgets have a handful of children: those walks allocate nothing.
  static constexpr size_t kInline = 32;
  c_GUIB_Window* m_Inline[kInline];
  std::vector<c_GUIB_Window*> m_More;
  size_t m_Count = 0;
};

// Holds one reference to a widget for the length of a call that may drop the last other one.
class c_GUIB_iHold {
 public:
  explicit c_GUIB_iHold(c_GUIB_Window* widget) : m_Widget(widget) { m_Widget->AddRef(); }
  ~c_GUIB_iHold() { m_Widget->Release(); }
  c_GUIB_iHold(const c_GUIB_iHold&) = delete;
  c_GUIB_iHold& operator=(const c_GUIB_iHold&) = delete;

 private:
  c_GUIB_Window* m_Widget;
};
