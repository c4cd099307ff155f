// GUI library: the file browser, a container holding a tree view that it fills with the
// machine's drives and, the first time a drive or folder is opened, with what that folder holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "guib/widgets/guib_treeview.h"

// What a folder's listing shows (the filter).
inline constexpr uint32_t GUIB_FB_FOLDERS = 0x1;
inline constexpr uint32_t GUIB_FB_FILES = 0x2;
inline constexpr uint32_t GUIB_FB_SYSTEM = 0x4;  // entries with the system attribute too
inline constexpr uint32_t GUIB_FB_HIDDEN = 0x8;  // hidden entries too

// The file-system calls a listing uses.
inline constexpr int32_t GUIB_FB_API_NARROW = 1;  // narrow names, shown through the OEM code page
inline constexpr int32_t GUIB_FB_API_WIDE = 2;

// Drive type bits of the exclusion mask of ShowDrives.
inline constexpr uint32_t GUIB_DRIVE_UNKNOWN = 0x01;
inline constexpr uint32_t GUIB_DRIVE_REMOVABLE = 0x02;
inline constexpr uint32_t GUIB_DRIVE_FIXED = 0x04;
inline constexpr uint32_t GUIB_DRIVE_NETWORK = 0x08;
inline constexpr uint32_t GUIB_DRIVE_CDROM = 0x10;
inline constexpr uint32_t GUIB_DRIVE_RAM = 0x20;

// Notifications; param1 points to the tree view's GUIB_TreeItem.
inline constexpr int GUIB_FB_SELECTED = 0xC00;
inline constexpr int GUIB_FB_DESELECTED = 0xC01;

class c_GUIB_FileBrowser : public c_GUIB_Window {
 public:
  explicit c_GUIB_FileBrowser(const GUIB_WindowParams* params);

  // The tree keeps the browser's size.
  void SetSize(int32_t width, int32_t height) override;

  void SetApi(int32_t api) { m_Api = api; }
  int32_t GetApi() const { return m_Api; }
  uint32_t GetFilter() const { return m_Filter; }
  // Puts the font into the tree view's object slot.
  W_Result SetTreeFont(c_GUIB_BasicObject* font, uint32_t slot);
  c_GUIB_TreeView* GetTree() const { return m_Tree; }

  // A new tree of the logical drives whose type is not in excludeMask, each labelled with its
  // type (fixed drives with their free megabytes); folders then list by filter.
  void ShowDrives(uint32_t excludeMask, uint32_t filter);
  // The node's path: the key texts from the drive down, joined by single backslashes (a drive's
  // root keeps its own). Its length, or -1 when it does not fit in capacity (out then holds "").
  int GetNodePath(const GUIB_TreeItem* item, char* out, size_t capacity) const;

 private:
  struct Entry;
  static int iTreeHandler(c_GUIB_Window* tree, void* data, int code, uintptr_t param1, uintptr_t);
  // The folder of a node in the form the file-system calls take (narrow names widened byte by
  // byte with the narrow calls).
  static std::u16string iFolderOf(const GUIB_TreeNode* node);
  void iLoadFolder(GUIB_TreeNode* node);
  // Calls visit for each entry of the folder that the filter lets through, until it answers
  // false. A folder that cannot be read has none.
  template <typename Visit>
  void iScan(const std::u16string& folder, Visit visit) const;
  bool iHasEntries(const std::u16string& folder) const;

  uint32_t m_Filter = GUIB_FB_FOLDERS;
  c_GUIB_TreeView* m_Tree = nullptr;
  int32_t m_Api = GUIB_FB_API_NARROW;
};
