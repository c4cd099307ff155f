// Win32 backend of making folders and files below a tree, and of opening its files: each made or
// opened with NtCreateFile beside its folder's handle (tree_walk.h), never following a link, and
// judged by its own handle before anything is written to it. The files are the W_File handles
// of file.cpp, shared as W_FileCreate's and W_FileOpen's are; a failure leaves its reason as the
// last error, as CreateFile does.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/w_file.h"
#include "platform/w_tree.h"
#include "platform/win32/tree_walk.h"

using namespace kv_win32;

namespace {

// W_FileCreate's writer lets others only read the file meanwhile; W_FileOpen's readers share
// reading and writing.
constexpr ACCESS_MASK kWriterAccess = GENERIC_READ | GENERIC_WRITE;
constexpr ULONG kWriterShare = FILE_SHARE_READ;
constexpr ULONG kReaderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Where a name to be made or opened below the tree goes: the folder that holds it and its last
// component. False for the tree's own folder, when the way to it is missing or passes a link, and
// under Wine once the tree's folder has been renamed (what is made there could not be judged by
// its name).
struct Place {
  std::vector<std::wstring> parts;
  SharedFolder folder;
  const std::wstring& Name() const { return parts.back(); }
};

bool PlaceOf(W_Handle tree, const char* relative, Place* place) {
  if (!tree || !relative || !SplitRelative(relative, &place->parts) || place->parts.empty()) return false;
  const W_Result walked = WalkKept(*TreeOf(tree), place->parts, place->parts.size() - 1, &place->folder);
  if (walked == W_OK && place->folder->named) return true;
  SetLastError(ERROR_PATH_NOT_FOUND);
  return false;
}

template <typename T>
T Failed(NTSTATUS status, T result) {
  SetLastError(RtlNtStatusToDosError(status));
  return result;
}

// Whether the handle opened at the place shows a plain file in its place, not read-only when it
// is to be written.
bool IsPlainFile(const Place& place, HANDLE file, bool writing) {
  const Look look = LookIn(*place.folder, file, place.Name());
  return look.kind == W_TREE_FILE && look.inPlace && !(writing && (look.attributes & FILE_ATTRIBUTE_READONLY));
}

bool Empty(HANDLE file) {
  FILE_END_OF_FILE_INFORMATION end{};
  IO_STATUS_BLOCK io{};
  return NT_SUCCESS(NtSetInformationFile(file, &io, &end, sizeof end, FileEndOfFileInformation));
}

W_Handle ToFile(Handle file) { return reinterpret_cast<W_Handle>(file.release()); }

}  // namespace

W_Result W_TreeMakeFolder(W_Handle tree, const char* relative, int* alreadyExists) {
  if (alreadyExists) *alreadyExists = 0;
  Place place;
  if (!PlaceOf(tree, relative, &place)) return W_ERR_GENERAL;
  auto made = std::make_shared<Folder>();
  const NTSTATUS status = CreateIn(place.folder->handle.get(), place.Name(), kFolderAccess, kShareAll, FILE_CREATE,
                                   FILE_DIRECTORY_FILE, FILE_ATTRIBUTE_NORMAL, &made->handle);
  if (!NT_SUCCESS(status)) {
    if (alreadyExists) *alreadyExists = LookIn(*place.folder, place.Name()).kind == W_TREE_FOLDER ? 1 : 0;
    return Failed(status, W_ERR_GENERAL);
  }
  // Made here just now, it is where its name says: its files are made beside its handle.
  made->name = ChildName(place.folder->name, place.Name());
  KeepWalked(*TreeOf(tree), place.parts, place.parts.size(), std::move(made));
  return W_OK;
}

W_Handle W_TreeCreateFile(W_Handle tree, const char* relative, int onlyNew) {
  Place place;
  if (!PlaceOf(tree, relative, &place)) return 0;
  const HANDLE folder = place.folder->handle.get();
  // Made new, the file is what its name says. Anything standing under the name, a link too
  // (dangling or not), makes the creation fail.
  Handle file;
  NTSTATUS status = CreateIn(folder, place.Name(), kWriterAccess | FILE_READ_ATTRIBUTES, kWriterShare, FILE_CREATE,
                             FILE_NON_DIRECTORY_FILE, FILE_ATTRIBUTE_NORMAL, &file);
  if (NT_SUCCESS(status)) return ToFile(std::move(file));
  if (onlyNew || status != STATUS_OBJECT_NAME_COLLISION) return Failed(status, W_Handle{0});
  // What stands there is opened without being made, so that a dangling link makes nothing where
  // it leads, and emptied only once its own handle shows a writable file in its place: Wine opens
  // a host link as its target, which the name shows.
  status = OpenIn(folder, place.Name(), kWriterAccess | FILE_READ_ATTRIBUTES, kWriterShare, FILE_NON_DIRECTORY_FILE,
                  &file);
  if (!NT_SUCCESS(status)) return Failed(status, W_Handle{0});
  if (!IsPlainFile(place, file.get(), true)) return Failed(STATUS_ACCESS_DENIED, W_Handle{0});
  if (!Empty(file.get())) return Failed(STATUS_ACCESS_DENIED, W_Handle{0});
  return ToFile(std::move(file));
}

W_Handle W_TreeOpenFile(W_Handle tree, const char* relative, uint32_t access) {
  Place place;
  if (!PlaceOf(tree, relative, &place)) return 0;
  Handle file;
  const NTSTATUS status = OpenIn(place.folder->handle.get(), place.Name(), access | FILE_READ_ATTRIBUTES,
                                 kReaderShare, FILE_NON_DIRECTORY_FILE, &file);
  if (!NT_SUCCESS(status)) return Failed(status, W_Handle{0});
  if (!IsPlainFile(place, file.get(), access & W_ACCESS_WRITE)) return Failed(STATUS_ACCESS_DENIED, W_Handle{0});
  return ToFile(std::move(file));
}

W_Result W_TreeFileSize(W_Handle tree, const char* relative, uint64_t* size) {
  // Opened for its attributes alone, which no share mode of another handle refuses.
  const W_Handle file = size ? W_TreeOpenFile(tree, relative, 0) : 0;
  if (!file) return W_ERR_NOFILE;
  *size = W_FileGetSize(file);
  W_FileClose(file);
  return *size == W_INVALID_SIZE ? W_ERR_NOFILE : W_OK;
}
