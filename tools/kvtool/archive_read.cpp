// Reading archives in kvtool: the archive image in memory, parsed and expanded strictly.
#include "tools/kvtool/archive_read.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_image.h"
#include "tools/kvtool/tool_io.h"

namespace fs = std::filesystem;

namespace {

int Fail(const char* command, const std::string& message) {
  std::fprintf(stderr, "kvtool archive %s: %s\n", command, message.c_str());
  return 1;
}

void MessageToStderr(const char* message) { std::fputs(message, stderr); }

const char* ResultText(W_Result result) {
  switch (result) {
    case BF_ERR_FORMAT:
      return "damaged or not an archive";
    case W_ERR_MEMORY:
      return "out of memory";
    case BF_ERR_IO:
      return "cannot write the output";
    default:
      return "cannot be read";
  }
}

// An archive loaded for reading, with the codec started for its lifetime.
class LoadedArchive {
 public:
  LoadedArchive() {
    LZW_Init(nullptr);
    LZW_SetMessageHook(MessageToStderr);
  }
  ~LoadedArchive() {
    LZW_SetMessageHook(nullptr);
    LZW_Exit();
  }
  bool Load(const char* command, const std::string& path) {
    std::string error;
    if (!kvtool::ReadWholeFile(path, &bytes, &error)) {
      Fail(command, error);
      return false;
    }
    const W_Result result = BFW_OpenImage(bytes.data(), bytes.size(), &image);
    if (result != W_OK) {
      Fail(command, kvtool::Join("'", path, "': ", ResultText(result)));
      return false;
    }
    return true;
  }
  W_Result Expand(const BF_EntryInfo& entry, const BFW_PieceFn& piece) const {
    return BFW_ExpandFile(bytes.data(), bytes.size(), entry, piece);
  }

  std::vector<uint8_t> bytes;
  BFW_Image image;
};

const char* MethodName(uint32_t method) {
  switch (method) {
    case BF_STORE_PLAIN:
      return "plain";
    case BF_STORE_BLOCKS:
      return "blocks";
    case BF_STORE_MASKED:
      return "masked";
    default:
      return "unknown";
  }
}

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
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

int KvTool_ArchiveList(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvtool archive list ARCHIVE\n");
    return 2;
  }
  LoadedArchive archive;
  if (!archive.Load("list", argv[1])) return 1;
  const BF_ArchiveHeader& h = archive.image.header;
  std::printf("revision %u, %u entries, ordering key %llu\n", BF_Revision(h), h.entryCount,
              static_cast<unsigned long long>(h.orderKey));
  for (const BF_EntryInfo& e : archive.image.entries)
    std::printf("%-6s %12llu  %s\n", MethodName(e.method), static_cast<unsigned long long>(e.size), e.name);
  return 0;
}

int KvTool_ArchiveCat(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kvtool archive cat ARCHIVE NAME\n");
    return 2;
  }
  LoadedArchive archive;
  if (!archive.Load("cat", argv[1])) return 1;
  const std::string wanted = Upper(argv[2]);
  for (const BF_EntryInfo& e : archive.image.entries) {
    if (Upper(e.name) != wanted) continue;
    const W_Result result =
        archive.Expand(e, [](const uint8_t* bytes, size_t count) { return kvtool::WriteStdout(bytes, count); });
    return result == W_OK ? 0 : Fail("cat", kvtool::Join("'", e.name, "': ", ResultText(result)));
  }
  return Fail("cat", kvtool::Join("no file '", argv[2], "' in the archive"));
}

int KvTool_ArchiveExtract(int argc, char** argv) {
  const bool force = argc == 4 && std::string(argv[3]) == "--force";
  if (argc != 3 && !force) {
    std::fprintf(stderr, "usage: kvtool archive extract ARCHIVE DIR [--force]\n");
    return 2;
  }
  LoadedArchive archive;
  if (!archive.Load("extract", argv[1])) return 1;
  const fs::path root = argv[2];
  // Every name is checked before anything is written.
  std::vector<fs::path> paths;
  for (const BF_EntryInfo& e : archive.image.entries) {
    fs::path path = SafePath(root, e.name);
    if (path.empty()) return Fail("extract", kvtool::Join("'", e.name, "' is not a safe relative name"));
    std::error_code ec;
    if (!force && fs::exists(path, ec))
      return Fail("extract", kvtool::Join("'", path.string(), "' exists; add --force"));
    paths.push_back(std::move(path));
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    const BF_EntryInfo& e = archive.image.entries[i];
    std::error_code ec;
    fs::create_directories(paths[i].parent_path(), ec);
    std::ofstream out(paths[i], std::ios::binary | std::ios::trunc);
    if (!out) return Fail("extract", kvtool::Join("cannot create '", paths[i].string(), "'"));
    const W_Result result = archive.Expand(e, [&](const uint8_t* bytes, size_t count) {
      out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
      return bool(out);
    });
    out.close();
    if (result != W_OK || !out) return Fail("extract", kvtool::Join("'", e.name, "': ", ResultText(result)));
  }
  std::printf("%zu files extracted\n", paths.size());
  return 0;
}

int KvTool_ArchiveVerify(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvtool archive verify ARCHIVE\n");
    return 2;
  }
  LoadedArchive archive;
  if (!archive.Load("verify", argv[1])) return 1;
  int bad = 0;
  for (const BF_EntryInfo& e : archive.image.entries) {
    const W_Result result = archive.Expand(e, [](const uint8_t*, size_t) { return true; });
    if (result != W_OK) {
      Fail("verify", kvtool::Join("'", e.name, "': ", ResultText(result)));
      ++bad;
    }
  }
  if (bad) return 1;
  std::printf("%s: %zu files, all readable\n", argv[1], archive.image.entries.size());
  return 0;
}
