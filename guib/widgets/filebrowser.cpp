// c_GUIB_FileBrowser: the drive list, the folders loaded when a node first opens, and the paths of
// nodes.
#include "guib/widgets/guib_filebrowser.h"

#include <cstring>
#include <vector>

#include "guib/widgets/guib_captions.h"
#include "guib/widgets/widget_draw.h"
#include "platform/w_file.h"
#include "platform/w_string.h"

namespace {

// Child lists of folders: folders before files, each group by name without regard to case.
constexpr uint32_t kFolderSort = GUIB_TS_SORTED | GUIB_TS_GROUP_FIRST | GUIB_TS_KEY_TEXT;
constexpr int32_t kFolderGroup = 0, kFileGroup = 1;

std::u16string Widened(const char* text) {
  std::u16string wide;
  for (const char* c = text; *c; ++c) wide.push_back(char16_t(static_cast<unsigned char>(*c)));
  return wide;
}

// Units of 256 and above become '?', as W_WStrToStr does.
std::string Narrowed(const std::u16string& text) {
  std::string narrow;
  for (char16_t c : text) narrow.push_back(c < 256 ? char(c) : '?');
  return narrow;
}

std::u16string OemToWide(const char* name) {
  std::vector<W_WChar> wide(W_MAX_PATH);
  return W_OemToWide(wide.data(), wide.size(), name) < 0 ? Widened(name) : std::u16string(wide.data());
}

std::u16string WithSeparator(const std::u16string& folder) {
  return folder.empty() || folder.back() == u'\\' ? folder : folder + u'\\';
}

// The label of a drive in the list, or false for a drive that is left out.
bool DriveLabel(const char* root, uint32_t excludeMask, std::u16string* label) {
  uint32_t bit = GUIB_DRIVE_UNKNOWN, caption = GUIB_CAPTION_DRIVE_UNKNOWN;
  switch (W_GetDriveType(root)) {
    case W_DRIVE_NO_ROOT_DIR: return false;
    case W_DRIVE_REMOVABLE: bit = GUIB_DRIVE_REMOVABLE, caption = GUIB_CAPTION_DRIVE_REMOVABLE; break;
    case W_DRIVE_FIXED: bit = GUIB_DRIVE_FIXED; break;
    case W_DRIVE_REMOTE: bit = GUIB_DRIVE_NETWORK, caption = GUIB_CAPTION_DRIVE_NETWORK; break;
    case W_DRIVE_CDROM: bit = GUIB_DRIVE_CDROM, caption = GUIB_CAPTION_DRIVE_CDROM; break;
    case W_DRIVE_RAMDISK: bit = GUIB_DRIVE_RAM, caption = GUIB_CAPTION_DRIVE_RAM; break;
    default: break;
  }
  if (excludeMask & bit) return false;
  if (bit != GUIB_DRIVE_FIXED) {
    *label = GUI_MultiLanguage::GetW(caption);
    return true;
  }
  // Free megabytes in 64 bits: a disk of more than 4 GB free does not wrap.
  W_DiskSpace space{};
  W_GetDiskFreeSpace(root, &space);
  const uint64_t megabytes = (uint64_t(space.freeClusters) * space.sectorsPerCluster * space.bytesPerSector) >> 20;
  *label = Widened(std::to_string(megabytes).c_str()) + u" MB " + GUI_MultiLanguage::GetW(GUIB_CAPTION_FREE);
  return true;
}

}  // namespace

struct c_GUIB_FileBrowser::Entry {
  bool folder;
  std::u16string key;      // the name paths are built from
  std::u16string display;  // the name shown
};

c_GUIB_FileBrowser::c_GUIB_FileBrowser(const GUIB_WindowParams* params) : c_GUIB_Window(params) {
  iDropSurface();
  const GUIB_WindowParams tree = GUIB_iChildParams(this, 0, 0, m_Rect.right, m_Rect.bottom, iTreeHandler, this);
  m_Tree = new c_GUIB_TreeView(&tree);
  m_Tree->InitTree(1024, 8, 0, this);
  MarkDirty();
}

void c_GUIB_FileBrowser::SetSize(int32_t width, int32_t height) {
  c_GUIB_Window::SetSize(width, height);
  m_Tree->SetSize(width, height);
}

W_Result c_GUIB_FileBrowser::SetTreeFont(c_GUIB_BasicObject* font, uint32_t slot) {
  const W_Result result = m_Tree->SetFont(font, slot);
  // The rows take the new font's height and widths at the next drawing.
  m_Tree->RequestLayout();
  return result;
}

// ---- Drives -------------------------------------------------------------------------------------

void c_GUIB_FileBrowser::ShowDrives(uint32_t excludeMask, uint32_t filter) {
  m_Tree->InitTree(1024, 8, 0, this);
  m_Filter = filter;
  m_Tree->SetLook(m_Tree->GetLook() | GUIB_LOOK_FRAME);
  char roots[27 * 4 + 1];
  if (W_GetLogicalDriveStrings(roots, sizeof roots) <= 0) return;
  for (const char* root = roots; *root; root += std::strlen(root) + 1) {
    std::u16string label;
    if (!DriveLabel(root, excludeMask, &label)) continue;
    const std::u16string key = Widened(root);
    const std::u16string display = key + u" (" + label + u")";
    m_Tree->AddTreeNode(nullptr, display.c_str(), key.c_str(), 0, nullptr, kFolderGroup, GUIB_TN_EXPANDABLE);
  }
}

// ---- Folders ------------------------------------------------------------------------------------

std::u16string c_GUIB_FileBrowser::iFolderOf(const GUIB_TreeNode* node) {
  std::vector<const GUIB_TreeNode*> chain;
  for (; node; node = node->list ? node->list->parentNode : nullptr) chain.push_back(node);
  std::u16string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) path = (path.empty() ? path : WithSeparator(path)) + (*it)->keyText;
  return path;
}

int c_GUIB_FileBrowser::GetNodePath(const GUIB_TreeItem* item, char* out, size_t capacity) const {
  const GUIB_TreeNode* node = item && item->list ? item->list->GetNode(item->index) : nullptr;
  const std::string path = node ? Narrowed(iFolderOf(node)) : std::string();
  if (!out || capacity == 0) return -1;
  if (!node || path.size() >= capacity) {
    out[0] = 0;
    return -1;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return int(path.size());
}

namespace {

// Whether an entry shows in a listing by the filter: 1 as a folder, 2 as a file, 0 not at all.
// An entry whose path would be too long for the file-system calls is never offered.
template <typename Char>
int Admit(uint32_t attributes, const Char* name, size_t folderLength, uint32_t filter) {
  if ((attributes & W_ATTR_SYSTEM) && !(filter & GUIB_FB_SYSTEM)) return 0;
  if ((attributes & W_ATTR_HIDDEN) && !(filter & GUIB_FB_HIDDEN)) return 0;
  size_t length = 0;
  while (name[length]) ++length;
  if (folderLength + length >= W_MAX_PATH) return 0;
  if (attributes & W_ATTR_DIRECTORY)
    return (filter & GUIB_FB_FOLDERS) && name[0] != '.' && name[0] != '\\' && name[0] != '/' ? 1 : 0;
  return (filter & GUIB_FB_FILES) ? 2 : 0;
}

}  // namespace

template <typename Visit>
void c_GUIB_FileBrowser::iScan(const std::u16string& folder, Visit visit) const {
  const std::u16string base = WithSeparator(folder);
  if (m_Api == GUIB_FB_API_WIDE) {
    W_FindDataW data{};
    const W_Handle find = W_FindFirstW((base + u"*.*").c_str(), &data);
    if (!find) return;
    do {
      const int kind = Admit(data.attributes, data.name, base.size(), m_Filter);
      if (kind && !visit(Entry{kind == 1, data.name, data.name})) break;
    } while (W_FindNextW(find, &data));
    W_FindClose(find);
    return;
  }
  const std::string narrowBase = Narrowed(base);
  W_FindData data{};
  const W_Handle find = W_FindFirst((narrowBase + "*.*").c_str(), &data);
  if (!find) return;
  do {
    const int kind = Admit(data.attributes, data.name, narrowBase.size(), m_Filter);
    if (!kind) continue;
    // A folder keeps its bytes for paths; a file is named by its converted name throughout.
    const std::u16string shown = OemToWide(data.name);
    if (!visit(Entry{kind == 1, kind == 1 ? Widened(data.name) : shown, shown})) break;
  } while (W_FindNext(find, &data));
  W_FindClose(find);
}

bool c_GUIB_FileBrowser::iHasEntries(const std::u16string& folder) const {
  bool found = false;
  iScan(folder, [&found](const Entry&) {
    found = true;
    return false;
  });
  return found;
}

void c_GUIB_FileBrowser::iLoadFolder(GUIB_TreeNode* node) {
  GUIB_TreeList* list = node->children.get();
  if (!list || list->GetCount()) return;
  list->SetSortMode(2048, 64, kFolderSort, false);
  const std::u16string folder = WithSeparator(iFolderOf(node));
  // Whether a sub-folder holds anything is looked up when its row is first shown.
  iScan(folder, [&](const Entry& entry) {
    const uint32_t flags = entry.folder ? GUIB_TN_EXPANDABLE | GUIB_TN_UNPROBED : 0;
    m_Tree->AddTreeNode(list, entry.display.c_str(), entry.key.c_str(), 0, nullptr,
                        entry.folder ? kFolderGroup : kFileGroup, flags);
    return true;
  });
}

int c_GUIB_FileBrowser::iTreeHandler(c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t) {
  auto* self = static_cast<c_GUIB_FileBrowser*>(data);
  auto* item = reinterpret_cast<GUIB_TreeItem*>(param1);
  switch (code) {
    case GUIB_TV_COLLAPSED: return 1;
    case GUIB_TV_EXPANDING: {
      GUIB_TreeNode* node = item && item->list ? item->list->GetNode(item->index) : nullptr;
      if (!node || !node->children) return 0;
      self->iLoadFolder(node);
      item->result = node->children->GetCount() ? 0 : 1;
      return 1;
    }
    case GUIB_TV_PROBING: {
      GUIB_TreeNode* node = item && item->list ? item->list->GetNode(item->index) : nullptr;
      if (node && !self->iHasEntries(iFolderOf(node))) node->flags |= GUIB_TN_NO_CHILDREN;
      return 1;
    }
    case GUIB_TV_DESELECTED: return self->CallHandlers(GUIB_FB_DESELECTED, param1, 0);
    case GUIB_TV_SELECTED: return self->CallHandlers(GUIB_FB_SELECTED, param1, 0);
    default: return 0;
  }
}
