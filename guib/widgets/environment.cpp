// c_GUIB_Environment: properties, the widget registry and the shared images.
#include "guib/widgets/guib_environment.h"

namespace {

// Keeps the state widgets share: numbered properties, a registry from id to widget, and a table of
// images by key. Properties are plain values apart from a range of font indices, which live in
// their own reference-counted slots. Ownership differs by store: the registry just borrows its
// widgets, while fonts and images are held by reference. Fonts and images handed out carry a
// reference that the caller must release; registered widgets do not.
struct Default {
  uint32_t index;
  uintptr_t value;
};

// Everything not listed starts at 0 (null cue objects, the two spare values).
const Default kDefaults[] = {
    {GUIB_EP_TEXT_NORMAL, 0xFF000000},   {GUIB_EP_TEXT_SURFACE, 0xFFFFFFFF},
    {GUIB_EP_TEXT_FIELD, 0xFF000000},    {GUIB_EP_TEXT_HOVER, 0xFF000000},
    {GUIB_EP_TEXT_DISABLED, 0xFF738447}, {GUIB_EP_TEXT_PRESSED, 0xFFE0E0E0},
    {GUIB_EP_TEXT_MARK, 0xFFFFFFC0},     {GUIB_EP_BG_NORMAL, 0xD8A3BA69},
    {GUIB_EP_BG_SURFACE, 0xD8434F25},    {GUIB_EP_BG_FIELD, 0xD8A3BA69},
    {GUIB_EP_BG_FRAME, 0xFF000000},      {GUIB_EP_BG_HOVER, 0xD8C1E0A5},
    {GUIB_EP_BG_DISABLED, 0xD8434F25},   {GUIB_EP_BG_PRESSED, 0xD8434F25},
    {GUIB_EP_BG_MARK, 0xFFFFFFC0},       {GUIB_EP_STORED_COLOUR, 0xD8004000},
    {GUIB_EP_TICK, 20},                  {GUIB_EP_SMALL_SIZE, 10},
    {GUIB_EP_ELEMENT_SIZE, 16},          {GUIB_EP_STORED_SIZE, 24},
    {GUIB_EP_BUTTON_WIDTH, 70},          {GUIB_EP_BUTTON_HEIGHT, 18},
    {GUIB_EP_LOOK, 0x80000000},          {GUIB_EP_TEXT_FORMAT, 5},
    {GUIB_EP_REPEAT_DELAY, 250},         {GUIB_EP_REPEAT_INTERVAL, 50},
};

// GetProperty and SetProperty both refuse this index, although it lies within the range.
constexpr uint32_t kUnusedIndex = 2;

// The image table holds one reference to each bitmap.
int iReleaseImage(uintptr_t, uintptr_t data) {
  reinterpret_cast<c_GUIB_Bitmap*>(data)->Release();
  return 0;
}

}  // namespace

c_GUIB_Environment::c_GUIB_Environment() {
  for (const Default& d : kDefaults) m_Values[d.index] = d.value;
  // No release callback, because the registry does not own the widgets. Either list may fail to be
  // created, which is why the methods test for null.
  m_Registry = W_ListCreate(nullptr, 0);
  m_Images = W_ListCreate(iReleaseImage, 0);
}

c_GUIB_Environment::~c_GUIB_Environment() {
  if (m_Registry) W_ListDestroy(m_Registry, 1, 0);
  if (m_Images) W_ListDestroy(m_Images, 1, 0);
  for (c_GUIB_Font*& font : m_Fonts)
    if (font) font->Release();
}

// ---- Properties -----------------------------------------------------------------------------

W_Result c_GUIB_Environment::GetProperty(uint32_t index, uintptr_t* out) const {
  if (index >= GUIB_EP_COUNT || index == kUnusedIndex) return W_ERR_BADCODE;
  if (iIsFont(index)) {
    c_GUIB_Font* font = m_Fonts[index - GUIB_EP_FONT_DEFAULT];
    // An empty font slot is reported as such and out stays as it was.
    if (!font) return GUIB_ERR_NOT_SET;
    // The reference is for the caller. With a null out it is given straight back, which makes the
    // call a plain test of whether a font is set.
    font->AddRef();
    if (out) *out = reinterpret_cast<uintptr_t>(font);
    else font->Release();
    return W_OK;
  }
  if (out) *out = m_Values[index];
  return W_OK;
}

W_Result c_GUIB_Environment::SetProperty(uint32_t index, uintptr_t value) {
  if (index >= GUIB_EP_COUNT || index == kUnusedIndex) return W_ERR_BADCODE;
  if (!iIsFont(index)) {
    m_Values[index] = value;
    return W_OK;
  }
  c_GUIB_Font*& slot = m_Fonts[index - GUIB_EP_FONT_DEFAULT];
  auto* given = reinterpret_cast<c_GUIB_Font*>(value);
  // The default font is shared with the caller, so changes made to it later show here as well. The
  // other slots get a copy of their own and are unaffected.
  if (index == GUIB_EP_FONT_DEFAULT) {
    if (given) given->AddRef();  // before the release: the font may be the one stored
    if (slot) slot->Release();
    slot = given;
    return W_OK;
  }
  if (slot) slot->Release();
  // The old font is gone before the copy is tried, so a failed copy leaves the slot empty.
  slot = nullptr;
  if (!given) return W_OK;
  auto* copy = new c_GUIB_Font();
  const W_Result r = copy->CopyFrom(given);
  if (r != W_OK) {
    copy->Release();
    return r;
  }
  slot = copy;
  return W_OK;
}

// ---- Widget registry ------------------------------------------------------------------------

W_Result c_GUIB_Environment::RegisterWindow(c_GUIB_Window* widget, uint32_t id) {
  if (!m_Registry) return W_ERR_MEMORY;
  // Ids are unique: the first widget keeps its id and a second one is turned away.
  if (W_ListFind(m_Registry, id, nullptr) == W_OK) return GUIB_ERR_ID_IN_USE;
  // No reference is taken, so a widget has to unregister before it is destroyed.
  return W_ListInsert(m_Registry, id, reinterpret_cast<uintptr_t>(widget), W_LIST_TAIL);
}

void c_GUIB_Environment::UnregisterWindow(c_GUIB_Window* widget, uint32_t id) {
  // Checks that the id belongs to this widget. One that was refused as a duplicate would otherwise
  // remove the rightful holder's entry.
  if (FindRegistered(id) == widget && widget) W_ListRemove(m_Registry, id, 0);
}

c_GUIB_Window* c_GUIB_Environment::FindRegistered(uint32_t id) const {
  uintptr_t data = 0;
  if (!m_Registry || W_ListFind(m_Registry, id, &data) != W_OK) return nullptr;
  // A find that fetches the data is paired with a release of the entry; the plain existence tests,
  // which pass null, are not.
  W_ListRelease(m_Registry, id);
  return reinterpret_cast<c_GUIB_Window*>(data);
}

// ---- Images ---------------------------------------------------------------------------------

W_Result c_GUIB_Environment::SetImage(int32_t key, const c_GUIB_Bitmap* bitmap) {
  if (!m_Images) return W_ERR_MEMORY;
  if (!bitmap) return W_ERR_PARAM;
  // Widens the sign along with the key, so -1 becomes a value with all bits set. GetImage has to
  // convert in the same way or negative keys would not be found.
  const uintptr_t k = uintptr_t(int64_t(key));
  // Makes room for the new image under the same key. The old one is dropped before the copy
  // exists, so a failure further down leaves the key without an image.
  if (W_ListFind(m_Images, k, nullptr) == W_OK) W_ListRemove(m_Images, k, 0);
  // Stores a copy, so the caller may go on changing or release its own bitmap.
  auto* copy = new c_GUIB_Bitmap(bitmap);
  // A copy without the pixels of a non-empty original ran out of memory.
  if (copy->GetWidth() != bitmap->GetWidth() || copy->GetHeight() != bitmap->GetHeight()) {
    copy->Release();
    return W_ERR_MEMORY;
  }
  const W_Result r = W_ListInsert(m_Images, k, reinterpret_cast<uintptr_t>(copy), W_LIST_HEAD);
  // On success the creating reference passes to the list; on failure nobody else would release it.
  if (r != W_OK) copy->Release();
  return r;
}

W_Result c_GUIB_Environment::GetImage(int32_t key, c_GUIB_Bitmap** out) const {
  if (!m_Images) return W_ERR_EMPTY;
  const uintptr_t k = uintptr_t(int64_t(key));
  uintptr_t data = 0;
  const W_Result r = W_ListFind(m_Images, k, &data);
  if (r != W_OK) return r;
  auto* bitmap = reinterpret_cast<c_GUIB_Bitmap*>(data);
  // Taken before the entry is let go, so the bitmap stays alive for the caller even if its key is
  // replaced later.
  bitmap->AddRef();
  W_ListRelease(m_Images, k);
  if (out) *out = bitmap;
  else bitmap->Release();
  return W_OK;
}
