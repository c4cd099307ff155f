// GUIB_TreeList: one level of a tree, its nodes in insertion and in sorted order.
#include <algorithm>
#include <cstring>
#include <new>

#include "guib/widgets/guib_treeview.h"

namespace {

uint8_t Fold(uint8_t byte, bool caseSensitive) {
  return !caseSensitive && byte >= 'a' && byte <= 'z' ? uint8_t(byte - 32) : byte;
}

// Texts compare byte by byte in memory order (UTF-16 code units, low byte first), so that the
// order is the same on every machine; a missing text never sorts before an existing one, and an
// equal prefix puts the longer text after.
bool TextBefore(const W_WChar* added, const W_WChar* existing, bool caseSensitive) {
  if (!added || !existing) return false;
  size_t i = 0;
  for (; added[i] && existing[i]; ++i) {
    const uint16_t a = added[i], e = existing[i];
    const uint8_t bytesA[2] = {uint8_t(a & 0xFF), uint8_t(a >> 8)};
    const uint8_t bytesE[2] = {uint8_t(e & 0xFF), uint8_t(e >> 8)};
    for (int k = 0; k < 2; ++k) {
      const uint8_t x = Fold(bytesA[k], caseSensitive), y = Fold(bytesE[k], caseSensitive);
      if (x != y) return x < y;
    }
  }
  return !added[i] && existing[i];
}

// The number a node's data points to; false without one.
template <typename T>
bool NumberAt(const void* data, T* out) {
  if (!data) return false;
  std::memcpy(out, data, sizeof *out);
  return true;
}

template <typename T>
bool NumberBefore(const void* added, const void* existing) {
  T a{}, e{};
  return NumberAt(added, &a) && NumberAt(existing, &e) && a < e;
}

}  // namespace

GUIB_TreeList::GUIB_TreeList(GUIB_TreeNode* parentNode, int32_t bufferStep, int32_t indexStep, uint32_t sortMode)
    : sortMode(sortMode), bufferStep(bufferStep), indexStep(indexStep), parentNode(parentNode) {
  if (parentNode && parentNode->list) {
    parentList = parentNode->list;
    userData = parentList->userData;
  }
}

GUIB_TreeList::~GUIB_TreeList() = default;

bool GUIB_TreeList::iBefore(const GUIB_TreeNode& added, const GUIB_TreeNode& existing) const {
  if (!(sortMode & GUIB_TS_SORTED)) return added.order < existing.order;
  if ((sortMode & GUIB_TS_GROUP_FIRST) && added.group != existing.group) return added.group < existing.group;
  const bool caseSensitive = sortMode & GUIB_TS_CASE;
  switch (sortMode & GUIB_TS_KEY_MASK) {
    case GUIB_TS_KEY_TEXT: return TextBefore(added.Key(), existing.Key(), caseSensitive);
    case GUIB_TS_DISPLAY_TEXT: return TextBefore(added.Display(), existing.Display(), caseSensitive);
    case GUIB_TS_FLOAT: return NumberBefore<float>(added.data, existing.data);
    case GUIB_TS_INT: return NumberBefore<int32_t>(added.data, existing.data);
    case GUIB_TS_UINT: return NumberBefore<uint32_t>(added.data, existing.data);
    default: return false;
  }
}

GUIB_TreeNode* GUIB_TreeList::AddNode(const W_WChar* displayText, const W_WChar* keyText, int32_t value,
                                      void* data, int32_t group, uint32_t flags) {
  GUIB_TreeNode* added = nullptr;
  size_t place = 0;
  try {
    auto node = std::make_unique<GUIB_TreeNode>();
    node->flags = flags;
    node->group = group;
    node->order = GetCount();
    if (displayText) node->displayText = displayText;
    if (keyText) node->keyText = keyText;
    node->value = value;
    node->data = data;
    node->list = this;
    // The index grows by whole steps (and at least doubles, so that long folders stay linear).
    if (m_Index.size() == m_Index.capacity()) {
      const size_t step = indexStep > 0 ? size_t(indexStep) : 1;
      const size_t wanted = std::max(m_Index.capacity() * 2, m_Index.capacity() + step);
      m_Index.reserve((wanted + step - 1) / step * step);
    }
    m_Nodes.reserve(m_Index.capacity());
    const auto at = std::upper_bound(m_Index.begin(), m_Index.end(), node.get(),
                                     [this](const GUIB_TreeNode* a, const GUIB_TreeNode* e) { return iBefore(*a, *e); });
    place = size_t(at - m_Index.begin());
    m_Index.insert(at, node.get());
    added = node.get();
    m_Nodes.push_back(std::move(node));
  } catch (const std::bad_alloc&) {
    if (added) m_Index.erase(m_Index.begin() + std::ptrdiff_t(place));
    return nullptr;
  }
  for (size_t i = place; i < m_Index.size(); ++i) m_Index[i]->position = uint32_t(i);
  ++visibleRows;
  // The new row shows in every ancestor up to the first collapsed one.
  for (GUIB_TreeList* list = this; list->parentNode && (list->parentNode->flags & GUIB_TN_EXPANDED) && list->parentList;) {
    list = list->parentList;
    ++list->visibleRows;
  }
  return added;
}

void GUIB_TreeList::SetSortMode(int32_t newBufferStep, int32_t newIndexStep, uint32_t newSortMode, bool recursive) {
  bufferStep = newBufferStep;
  indexStep = newIndexStep;
  sortMode = newSortMode;
  if (!recursive) return;
  for (GUIB_TreeNode* node : m_Index)
    if (node->children) node->children->SetSortMode(newBufferStep, newIndexStep, newSortMode, true);
}

GUIB_TreeItem GUIB_TreeList::FindFlag(uint32_t mask) {
  for (uint32_t i = 0; i < GetCount(); ++i) {
    GUIB_TreeNode* node = m_Index[i];
    if (node->flags & mask) return GUIB_TreeItem{this, i, 0};
    if ((node->flags & GUIB_TN_EXPANDED) && node->children) {
      const GUIB_TreeItem found = node->children->FindFlag(mask);
      if (found.list) return found;
    }
  }
  return GUIB_TreeItem{nullptr, 0, 0};
}
