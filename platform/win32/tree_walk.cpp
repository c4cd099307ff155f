/*
 * Opens the folders below a tree one component at a time, each relative to its parent's handle,
 * and judges every opened object by its attributes and by the name the system reports for it. A
 * path is first split into checked components; the walk then starts at the tree's own folder and
 * extends the expected name with each step. One form of the walk hands back the whole chain of
 * open folders, the other shares folders through a map in the tree, guarded by the tree's lock.
 * That map must be forgotten before folders are removed, since its handles keep them open.
 */
#include "platform/win32/tree_walk.h"

#include <algorithm>

#include "platform/w_tree.h"
#include "platform/win32/text.h"

// ntdll exports that MinGW's headers do not declare.
extern "C" {
BOOLEAN NTAPI RtlEqualUnicodeString(const UNICODE_STRING* a, const UNICODE_STRING* b, BOOLEAN caseInsensitive);
NTSTATUS NTAPI RtlUpcaseUnicodeString(PUNICODE_STRING destination, const UNICODE_STRING* source, BOOLEAN allocate);
}

namespace kv_win32 {
namespace {

// Enough for the folders of any one archive's files; past it they are walked to anew.
constexpr size_t kWalkedFolders = 256;
// The longest name an object may have.
constexpr ULONG kMaxObjectNameBytes = 0xFFFF + sizeof(OBJECT_NAME_INFORMATION);

// The name as the system compares it, for keys that find a folder in any letter case.
std::wstring Upper(std::wstring_view text) {
  std::wstring upper(text);
  UNICODE_STRING destination = Counted(upper);
  const UNICODE_STRING source = Counted(text);
  // Upcasing maps unit to unit, so the result fits the copy's own buffer. If it fails, the text
  // serves as its own key, and another letter case merely misses the kept folder.
  if (!NT_SUCCESS(RtlUpcaseUnicodeString(&destination, &source, FALSE))) return std::wstring(text);
  return upper;
}

// Opens the folder `name` in `parent`; W_ERR_NOFILE when it is missing, no folder, or a link.
W_Result OpenFolderIn(const Folder& parent, const std::wstring& name, ULONG share, Folder* out) {
  const NTSTATUS status = OpenIn(parent.handle.get(), name, kFolderAccess, share, FILE_DIRECTORY_FILE, &out->handle);
  if (!NT_SUCCESS(status))
    return IsMissing(status) || status == STATUS_NOT_A_DIRECTORY ? W_ERR_NOFILE : W_ERR_GENERAL;
  out->name = ChildName(parent.name, name);
  const Look look = LookAt(out->handle.get(), out->name, parent.named);
  if (look.kind != W_TREE_FOLDER) return W_ERR_NOFILE;
  // Below a parent with a confirmed name, a folder out of place has already been judged a link.
  // Only an unconfirmed parent name gets here with inPlace false, and the walk stops with the
  // general error.
  return look.inPlace ? W_OK : W_ERR_GENERAL;
}

// The keys of the tree's own folder ("") and of the folders of the first components.
std::vector<std::wstring> KeysOf(const std::vector<std::wstring>& parts, size_t count) {
  // For Data\Maps and a count of 2 the keys are "", "DATA" and "DATA\MAPS". No component can hold
  // a backslash, so two different paths cannot share a key by the way they are joined.
  std::vector<std::wstring> keys(count + 1);
  for (size_t i = 1; i <= count; ++i) keys[i] = keys[i - 1] + (i > 1 ? L"\\" : L"") + Upper(parts[i - 1]);
  return keys;
}

// The caller holds the tree's lock. Clearing a full map drops only the map's references: a folder
// someone still shares stays open until they let it go.
void Store(Tree& tree, std::wstring key, SharedFolder folder) {
  if (tree.walked.size() >= kWalkedFolders) tree.walked.clear();
  tree.walked[std::move(key)] = std::move(folder);
}

}  // namespace

void Tree::Forget() {
  std::lock_guard guard(lock);
  walked.clear();
}

// ---- Names -----------------------------------------------------------------------------------

UNICODE_STRING Counted(std::wstring_view text) {
  // Nothing is copied, so the text must outlive the result. Length is a USHORT counted in bytes,
  // which limits the text to 32767 units; no terminator is needed.
  UNICODE_STRING counted;
  counted.Buffer = const_cast<PWSTR>(text.data());
  counted.Length = counted.MaximumLength = static_cast<USHORT>(text.size() * sizeof(WCHAR));
  return counted;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  const UNICODE_STRING x = Counted(a), y = Counted(b);
  return a.size() == b.size() && RtlEqualUnicodeString(&x, &y, TRUE);
}

std::wstring ChildName(const std::wstring& folder, std::wstring_view component) {
  std::wstring name = folder;
  // The name of a volume's root already ends in a backslash, and a second one would never match
  // the name the system reports.
  if (name.empty() || name.back() != L'\\') name += L'\\';
  return name.append(component);
}

bool SplitRelative(const char* relative, std::vector<std::wstring>* parts) {
  std::wstring wide;
  return AcpToWide(relative, &wide) && SplitRelative(wide, parts);
}

bool SplitRelative(const std::wstring& wide, std::vector<std::wstring>* parts) {
  // Empty text means the tree's own folder and adds no parts.
  if (wide.empty()) return true;
  for (size_t start = 0;;) {
    const size_t end = std::min(wide.find(L'\\', start), wide.size());
    std::wstring part = wide.substr(start, end - start);
    // An empty part rejects a leading, doubled or final backslash: "a\" yields "a", then "" and
    // fails. A colon would name a stream, and dots could lead out of the tree. On failure, parts
    // already split off remain in the vector.
    if (part.empty() || part == L"." || part == L".." || part.size() > kMaxComponent ||
        part.find_first_of(L":/") != std::wstring::npos)
      return false;
    parts->push_back(std::move(part));
    if (end == wide.size()) return true;
    start = end + 1;
  }
}

bool ObjectName(HANDLE h, std::wstring* name) {
  std::vector<ULONGLONG> buffer(1024 / sizeof(ULONGLONG));  // aligned for the record
  for (;;) {
    const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(ULONGLONG));
    ULONG needed = 0;
    const NTSTATUS status = NtQueryObject(h, ObjectNameInformation, buffer.data(), size, &needed);
    if (NT_SUCCESS(status)) {
      const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
      const auto* begin = reinterpret_cast<const char*>(buffer.data());
      const auto* text = reinterpret_cast<const char*>(info->Name.Buffer);
      // The name's pointer should lead into this same buffer; an unnamed object has none. Start
      // and length are both checked against the buffer before the text is read.
      if (!text || text < begin) return false;
      const size_t offset = static_cast<size_t>(text - begin);
      if (info->Name.Length > size || offset > size - info->Name.Length) return false;
      name->assign(info->Name.Buffer, info->Name.Length / sizeof(WCHAR));
      return !name->empty();
    }
    const bool tooSmall = status == STATUS_INFO_LENGTH_MISMATCH || status == STATUS_BUFFER_OVERFLOW ||
                          status == STATUS_BUFFER_TOO_SMALL;
    // Another try is made only for a larger size within the limit, so the loop cannot repeat at
    // the same size.
    if (!tooSmall || needed <= size || needed > kMaxObjectNameBytes) return false;
    // Adding one rounds up to whole elements: 1030 bytes give 128 + 1, which is 1032 bytes.
    buffer.resize(needed / sizeof(ULONGLONG) + 1);
  }
}

// ---- Opening and judging ---------------------------------------------------------------------

bool IsMissing(NTSTATUS status) {
  // A name the system finds invalid cannot exist, and one pending deletion is already on its way
  // out, so both count as missing.
  return status == STATUS_OBJECT_NAME_NOT_FOUND || status == STATUS_OBJECT_PATH_NOT_FOUND ||
         status == STATUS_NO_SUCH_FILE || status == STATUS_OBJECT_NAME_INVALID || status == STATUS_DELETE_PENDING;
}

NTSTATUS CreateIn(HANDLE parent, std::wstring_view name, ACCESS_MASK access, ULONG share, ULONG disposition,
                  ULONG options, ULONG attributes, Handle* out) {
  UNICODE_STRING counted = Counted(name);
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &counted, OBJ_CASE_INSENSITIVE, parent, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE opened = nullptr;
  // FILE_OPEN_REPARSE_POINT opens a link itself instead of its target. Synchronous handles require
  // SYNCHRONIZE, so it is added to whatever access the caller asks for.
  const NTSTATUS status =
      NtCreateFile(&opened, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
                   options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  *out = Handle(NT_SUCCESS(status) ? opened : nullptr);
  return status;
}

Look LookAt(HANDLE h, const std::wstring& expectedName, bool parentNamed) {
  Look look;
  // Only the attributes: GetFileInformationByHandle asks for the volume's too, a call of its own
  // per look under Wine.
  FILE_BASIC_INFORMATION basic{};
  IO_STATUS_BLOCK io{};
  std::wstring name;
  // Until proven otherwise the object counts as a link, so one whose attributes cannot be read is
  // not entered as a folder.
  look.kind = W_TREE_LINK;
  if (!NT_SUCCESS(NtQueryInformationFile(h, &io, &basic, sizeof basic, FileBasicInformation))) return look;
  look.attributes = basic.FileAttributes;
  look.inPlace = parentNamed && ObjectName(h, &name) && SameName(name, expectedName);
  // Without a confirmed parent name there is nothing to compare with, so the attributes alone
  // decide the kind; inPlace stays false, and callers must check it too.
  if ((look.inPlace || !parentNamed) && !(look.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    look.kind = (look.attributes & FILE_ATTRIBUTE_DIRECTORY) ? W_TREE_FOLDER : W_TREE_FILE;
  return look;
}

Look LookIn(const Folder& parent, const std::wstring& name) {
  Handle entry;
  // Options of 0 admit files and folders alike. A refused open gives the same default Look as a
  // missing name.
  if (!NT_SUCCESS(OpenIn(parent.handle.get(), name, FILE_READ_ATTRIBUTES, kShareAll, 0, &entry))) return {};
  return LookIn(parent, entry.get(), name);
}

// Names below it are built from the tree's own name: under Wine a reopened handle is named by
// where that name leads now, which may be a link planted in the folder's place.
W_Result OpenTop(const Tree& tree, ACCESS_MASK extra, ULONG share, Folder* out, Look* look) {
  if (!tree.folder) return W_ERR_NOFILE;  // removed with its contents
  if (!ObjectName(tree.folder.get(), &out->name)) return W_ERR_GENERAL;
  // An empty name relative to a handle reopens that same object, here with its own access and
  // share mode.
  const NTSTATUS status = OpenIn(tree.folder.get(), L"", kFolderAccess | extra, share, FILE_DIRECTORY_FILE, &out->handle);
  if (!NT_SUCCESS(status)) return IsMissing(status) ? W_ERR_NOFILE : W_ERR_GENERAL;
  *look = LookAt(out->handle.get(), out->name, true);
  // A name that does not match is no failure here: callers have to look at named before relying on
  // names below it.
  out->named = look->inPlace;
  return W_OK;
}

W_Result Walk(const Tree& tree, const std::vector<std::wstring>& parts, size_t count, ULONG share,
              std::vector<Folder>* way) {
  Folder top;
  Look look;
  if (const W_Result result = OpenTop(tree, 0, share, &top, &look); result != W_OK) return result;
  // The first element is the tree's own folder, and element i + 1 belongs to parts[i]. Every
  // handle on the way stays open as long as the vector does.
  way->push_back(std::move(top));
  for (size_t i = 0; i < count; ++i) {
    Folder next;
    if (const W_Result result = OpenFolderIn(way->back(), parts[i], share, &next); result != W_OK) return result;
    way->push_back(std::move(next));
  }
  return W_OK;
}

W_Result WalkKept(Tree& tree, const std::vector<std::wstring>& parts, size_t count, SharedFolder* out) {
  const std::vector<std::wstring> keys = KeysOf(parts, count);
  std::lock_guard guard(tree.lock);
  size_t known = count + 1;
  SharedFolder folder;
  // The deepest kept folder is sought first. For a count of 2 the keys tried are 2, 1, 0; a hit at
  // 1 leaves known at 1, so only parts[1] is still to be opened.
  while (known > 0 && !folder) {
    const auto it = tree.walked.find(keys[--known]);
    if (it != tree.walked.end()) folder = it->second;
  }
  if (!folder) {
    auto top = std::make_shared<Folder>();
    Look look;
    if (const W_Result result = OpenTop(tree, 0, kShareAll, top.get(), &look); result != W_OK) return result;
    Store(tree, keys[0], top);
    folder = std::move(top);
  }
  for (size_t i = known; i < count; ++i) {
    auto next = std::make_shared<Folder>();
    if (const W_Result result = OpenFolderIn(*folder, parts[i], kShareAll, next.get()); result != W_OK) return result;
    // Each level is stored, so a later path that shares only the upper folders starts from the
    // deepest one in common.
    Store(tree, keys[i + 1], next);
    folder = std::move(next);
  }
  *out = std::move(folder);
  return W_OK;
}

void KeepWalked(Tree& tree, const std::vector<std::wstring>& parts, size_t count, SharedFolder folder) {
  std::vector<std::wstring> keys = KeysOf(parts, count);
  std::lock_guard guard(tree.lock);
  // The last key stands for all count components, and an entry already there is replaced. The
  // folder's name must be set beforehand, since later walks build the names below it from that.
  Store(tree, std::move(keys.back()), std::move(folder));
}

}  // namespace kv_win32
