// Reading archives in kvtool through the setup program's own reader: the archive is mounted
// with BigFile, its names come from BigFile's search and every byte from BF_Open/BF_Read, so
// what the tool accepts is what the setup program will read; files of archives with checksums
// are checked against them as the installer checks them. The stored spelling and method of
// each name are taken from the archive's directory for display and extraction only.
#include "tools/kvtool/archive_read.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "bigfile/bf_crc.h"
#include "bigfile/bf_format.h"
#include "bigfile/bigfile.h"
#include "tools/kvtool/archive_session.h"
#include "tools/kvtool/progress.h"
#include "tools/kvtool/tool_io.h"

namespace fs = std::filesystem;

namespace {

int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "kvtool archive %s: %s\n", command, message.c_str());
  return 1;
}

const char* MethodName(uint32_t method) {
  switch (method) {
    case BF_STORE_PLAIN:
      return "plain";
    case BF_STORE_BLOCKS:
      return "blocks";
    case BF_STORE_MASKED:
      return "masked";
    case BF_STORE_ZSTD:
      return "zstd";
    default:
      return "unknown";
  }
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

struct StoredName {
  std::string name;
  uint32_t method = 0;
  uint64_t size = 0;
};

// One archive mounted alone, BigFile looking in the archives only.
class MountedArchive {
 public:
  bool Mount(const char* command, const std::string& path) {
    return m_session.Mount(kvtool::Join("archive ", command), path) && ReadDirectory(command, path);
  }

  // The bytes of the named files, as the directory gives their sizes.
  uint64_t SizeOf(const std::vector<std::string>& names) const {
    uint64_t bytes = 0;
    for (const std::string& name : names)
      if (const StoredName* stored = Stored(name)) bytes += stored->size;
    return bytes;
  }

  // The names as BigFile lists them: upper case, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    BF_FindData find;
    for (const char* name = BF_FindFirst("*.*", 1, &find); name; name = BF_FindNext(&find)) names.push_back(name);
    return names;
  }
  const StoredName* Stored(const std::string& upperName) const {
    const auto it = m_stored.find(upperName);
    return it == m_stored.end() ? nullptr : &it->second;
  }
  // Every entry of the archive's directory, in the directory's order, as stored.
  const std::vector<StoredName>& Entries() const { return m_entries; }
  // ", zstd dictionary of N bytes" for a revision 2 archive with one.
  std::string DictionaryText() const {
    return m_dictionarySize ? kvtool::Join(", zstd dictionary of ", std::to_string(m_dictionarySize), " bytes") : "";
  }

  BF_ArchiveHeader header{};

 private:
  // The archive passed BigFile's checks, so its header and directory hold together.
  bool ReadDirectory(const char* command, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    uint8_t bytes[BF_HEADER_SIZE];
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes) || ec ||
        BF_ParseHeader(bytes, sizeof bytes, size, 0, &header) != W_OK)
      {
      Fail(command, kvtool::Join("'", path, "' changed while it was read; try again once nothing writes it"));
      return false;
    }
    std::vector<uint8_t> directory(header.directorySize);
    in.seekg(static_cast<std::streamoff>(header.directoryOffset));
    if (!in.read(reinterpret_cast<char*>(directory.data()), static_cast<std::streamsize>(directory.size())) ||
        BF_PrepareDirectory(directory.data(), header, size) != W_OK)
      {
      Fail(command, kvtool::Join("'", path, "' changed while it was read; try again once nothing writes it"));
      return false;
    }
    const uint8_t* dictionary = nullptr;
    BF_DirectoryDictionary(directory.data(), header, &dictionary, &m_dictionarySize);
    uint32_t cursor = 0;
    for (uint32_t i = 0; i < header.entryCount; ++i) {
      BF_EntryInfo entry;
      BF_ReadEntry(directory.data(), BF_Revision(header), &cursor, &entry);
      const StoredName stored{std::string(entry.name, entry.nameLength), entry.method, entry.size};
      m_entries.push_back(stored);
      m_stored.emplace(Upper(stored.name), stored);  // the first stays
    }
    return true;
  }

  kvtool::ArchiveSession m_session;
  std::map<std::string, StoredName> m_stored;
  std::vector<StoredName> m_entries;
  uint32_t m_dictionarySize = 0;
};

enum class ReadResult { kOk, kShort, kChecksum };

// Reads a whole file through BigFile in 64 KB pieces, the copy engine's pattern, handing each
// piece on: kShort when the file does not open, a piece fails, or fewer bytes come than its size;
// kChecksum when its archive carries checksums and the bytes do not give the file's.
template <typename Piece>
ReadResult ReadThrough(const std::string& name, Piece piece) {
  const BF_Handle file = BF_Open(name.c_str(), 0);
  if (!file) return ReadResult::kShort;
  uint32_t expected = 0;
  const bool checked = BF_GetChecksum(file, &expected) != 0;
  uint32_t crc = 0;
  uint64_t remaining = BF_GetSize(file);
  std::vector<uint8_t> buffer(0x10000);
  bool ok = remaining != ~uint64_t{0};
  while (ok && remaining > 0) {
    const uint32_t chunk = remaining < buffer.size() ? static_cast<uint32_t>(remaining) : uint32_t(buffer.size());
    ok = BF_Read(file, buffer.data(), chunk) == chunk && piece(buffer.data(), chunk);
    if (checked) crc = BF_Crc32(crc, buffer.data(), chunk);
    remaining -= chunk;
  }
  uint8_t extra;
  ok = ok && BF_Read(file, &extra, 1) == 0;
  BF_Close(file);
  if (!ok) return ReadResult::kShort;
  return checked && crc != expected ? ReadResult::kChecksum : ReadResult::kOk;
}

// The host path of an archived name below root, or empty when the name could leave root or
// does not make a path: empty parts, "." and "..", drive letters and "/" are refused.
fs::path SafePath(const fs::path& root, const std::string& name) {
  fs::path path = root;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('\\', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == ".." || part.find_first_of("/:") != std::string::npos) return {};
    path /= part;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return path;
}

}  // namespace

// One line per entry, "method<TAB>size<TAB>name", for scripts; --verbose adds a header line and
// aligns the columns for people.
int KvTool_ArchiveList(const kvtool::Args& args) {
  const bool verbose = args.Has("--verbose");
  MountedArchive archive;
  if (!archive.Mount("list", args.Operand(0))) return 1;
  const BF_ArchiveHeader& h = archive.header;
  if (verbose)
    std::printf("revision %u, %u entries, ordering key %llu%s%s\n", BF_Revision(h), h.entryCount,
                static_cast<unsigned long long>(h.orderKey), BF_HasChecksums(h) ? ", checksums" : "",
                archive.DictionaryText().c_str());
  for (const StoredName& entry : archive.Entries()) {
    std::printf(verbose ? "%-6s %12llu  %s\n" : "%s\t%llu\t%s\n", MethodName(entry.method),
                static_cast<unsigned long long>(entry.size), entry.name.c_str());
  }
  return 0;
}

int KvTool_ArchiveCat(const kvtool::Args& args) {
  const std::string& name = args.Operand(1);
  MountedArchive archive;
  if (!archive.Mount("cat", args.Operand(0))) return 1;
  // Only archived names: BigFile would also try the name on disk.
  if (!archive.Stored(Upper(name)))
    return Fail("cat", kvtool::Join("no file '", name, "' in '", args.Operand(0),
                                    "' (names use backslashes; kvtool archive list shows them)"));
  if (ReadThrough(name, [](const uint8_t* bytes, size_t count) { return kvtool::WriteStdout(bytes, count); }) !=
      ReadResult::kOk)
    return Fail("cat", kvtool::Join("'", name, "' is damaged in the archive (kvtool archive verify names every such file)"));
  return 0;
}

int KvTool_ArchiveExtract(const kvtool::Args& args) {
  const bool force = args.Has("--force");
  MountedArchive archive;
  if (!archive.Mount("extract", args.Operand(0))) return 1;
  const fs::path root = args.Operand(1);
  // Every name is checked before anything is written.
  const std::vector<std::string> names = archive.Names();
  std::vector<fs::path> paths;
  for (const std::string& name : names) {
    const StoredName* stored = archive.Stored(name);
    const std::string& spelled = stored ? stored->name : name;
    fs::path path = SafePath(root, spelled);
    if (path.empty()) return Fail("extract", kvtool::Join("'", spelled, "' could leave the folder (an empty part, '.', '..', a drive or '/'); nothing was extracted"));
    std::error_code ec;
    if (!force && fs::exists(path, ec)) return Fail("extract", kvtool::Join("'", path.string(), "' exists; add --force to replace it"));
    paths.push_back(std::move(path));
  }
  kvtool::Progress progress(args.Who(), paths.size(), archive.SizeOf(names));
  for (size_t i = 0; i < paths.size(); ++i) {
    const StoredName* stored = archive.Stored(names[i]);
    progress.Add(1, stored ? stored->size : 0);
    std::error_code ec;
    fs::create_directories(paths[i].parent_path(), ec);
    std::ofstream out(paths[i], std::ios::binary | std::ios::trunc);
    if (!out) return Fail("extract", kvtool::Join("cannot create '", paths[i].string(), "'"));
    const bool ok = ReadThrough(names[i], [&](const uint8_t* bytes, size_t count) {
      out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
      return bool(out);
    }) == ReadResult::kOk;
    out.close();
    if (!ok || !out) return Fail("extract", kvtool::Join("'", names[i], "' is damaged in the archive, or '", paths[i].string(), "' cannot be written"));
  }
  progress.Done();
  std::printf("%zu files extracted\n", paths.size());
  return 0;
}

int KvTool_ArchiveVerify(const kvtool::Args& args) {
  const char* path = args.Operand(0).c_str();
  MountedArchive archive;
  if (!archive.Mount("verify", path)) return 1;
  // Every file is read; each damaged one is named.
  const std::vector<std::string> names = archive.Names();
  size_t damaged = 0;
  kvtool::Progress progress(args.Who(), names.size(), archive.SizeOf(names));
  for (const std::string& name : names) {
    const StoredName* stored = archive.Stored(name);
    progress.Add(1, stored ? stored->size : 0);
    const ReadResult result = ReadThrough(name, [](const uint8_t*, size_t) { return true; });
    if (result == ReadResult::kOk) continue;
    progress.Done();  // the bar gives way to the names of damaged files
    ++damaged;
    Fail("verify", kvtool::Join("'", stored ? stored->name : name, "' is damaged: ",
                                result == ReadResult::kShort ? "it reads short" : "its bytes do not give its checksum"));
  }
  progress.Done();
  if (damaged > 0) {
    std::fprintf(stderr, "kvtool archive verify: %s: %zu of %zu files damaged\n", path, damaged, names.size());
    return 1;
  }
  std::printf("%s: %zu files, all readable%s\n", path, names.size(),
              BF_HasChecksums(archive.header) ? ", checksums match" : "");
  return 0;
}
