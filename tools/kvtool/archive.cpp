// kvtool archive: the archive command group. `pack` writes an archive from a folder tree with the
// archive writer; list, cat, extract and verify are in archive_read.cpp.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bigfile/writer/bf_writer.h"
#include "tools/kvtool/archive_read.h"
#include "tools/kvtool/commands.h"
#include "tools/kvtool/pack_pipeline.h"
#include "tools/kvtool/tool_io.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMaxThreads = 64;
// Files are read and handed to the writer in batches of about this many bytes, so that its
// threads share the blocks of many small files while memory stays bounded.
constexpr uint64_t kBatchBytes = 32 << 20;
// Batches read ahead of the one being encoded.
constexpr size_t kBatchesAhead = 2;

int PackUsage() {
  std::fprintf(stderr,
               "usage: kvtool archive pack OUT.cbf DIR [--revision 0|1] [--method blocks|plain|masked]\n"
               "                           [--key N] [-j THREADS] [--force]\n");
  return 2;
}

int PackFail(const std::string& message) {
  std::fprintf(stderr, "kvtool archive pack: %s\n", message.c_str());
  return 1;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int Pack(int argc, char** argv) {
  // argv: pack OUT DIR [options]
  if (argc < 3) return PackUsage();
  const fs::path outPath = argv[1];
  const fs::path root = argv[2];
  BFW_Options options;
  bool force = false;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--force") {
      force = true;
    } else if (option == "--revision" && hasValue) {
      const std::string value = argv[++i];
      if (value != "0" && value != "1") return PackUsage();
      options.revision = value == "0" ? 0 : 1;
    } else if (option == "--method" && hasValue) {
      const std::string value = argv[++i];
      if (value == "blocks")
        options.method = BF_STORE_BLOCKS;
      else if (value == "plain")
        options.method = BF_STORE_PLAIN;
      else if (value == "masked")
        options.method = BF_STORE_MASKED;
      else
        return PackUsage();
    } else if (option == "-j" && hasValue) {
      uint64_t threads = 0;
      if (!kvtool::ParseNumber(argv[++i], kMaxThreads, &threads) || threads == 0) {
        std::fprintf(stderr, "kvtool archive pack: -j wants a number of threads from 1 to %u, not '%s'\n",
                     kMaxThreads, argv[i]);
        return 2;
      }
      options.threads = static_cast<unsigned>(threads);
    } else if (option == "--key" && hasValue) {
      uint64_t key = 0;
      if (!kvtool::ParseNumber(argv[++i], UINT64_MAX, &key)) {
        std::fprintf(stderr, "kvtool archive pack: --key wants an unsigned 64-bit number, not '%s'\n", argv[i]);
        return 2;
      }
      options.orderKey = key;
    } else {
      std::fprintf(stderr, "kvtool archive pack: unknown option '%s'\n", option.c_str());
      return PackUsage();
    }
  }
  if (options.revision == 1 && options.method == BF_STORE_PLAIN)
    return PackFail("revision 1 archives store no file plain; use --revision 0 or --method masked");

  std::error_code ec;
  if (!fs::is_directory(root, ec)) return PackFail(kvtool::Join("'", root.string(), "' is not a folder"));
  if (fs::exists(outPath, ec) && !force)
    return PackFail(kvtool::Join("'", outPath.string(), "' exists; add --force to overwrite it"));
  const fs::path tempPath = kvtool::Join(outPath.string(), ".partial");
  const fs::path outFull = fs::weakly_canonical(outPath, ec);
  const fs::path tempFull = fs::weakly_canonical(tempPath, ec);

  // The files, in the order the reader sorts names, so that the same tree gives the same bytes.
  std::vector<kvtool::PackFile> files;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (entry.is_directory(ec)) continue;
    const fs::path full = fs::weakly_canonical(entry.path(), ec);
    if (full == outFull || full == tempFull) continue;  // the archive being written
    if (!entry.is_regular_file(ec))
      return PackFail(kvtool::Join("'", entry.path().string(), "' is not a regular file"));
    // Told by its size, before anything is read: the setup program's file list carries 32-bit sizes.
    std::error_code sizeError;
    const uintmax_t size = entry.file_size(sizeError);
    if (!sizeError && !BF_FitsInstallSize(size))
      return PackFail(kvtool::Join("'", entry.path().string(), "' is ", std::to_string(size),
                                   " bytes; the setup program installs files of at most ",
                                   std::to_string(BF_MAX_INSTALL_SIZE), " bytes (4 GiB - 1)"));
    std::string name;
    for (const fs::path& part : fs::relative(entry.path(), root, ec)) {
      const std::string text = part.string();
      if (text.find('\\') != std::string::npos)
        return PackFail(kvtool::Join("'", entry.path().string(), "': a backslash in a name would read as a separator"));
      if (!name.empty()) name += '\\';
      name += text;
    }
    files.push_back({entry.path(), name, UpperAscii(name)});
  }
  if (ec) return PackFail(kvtool::Join("cannot list '", root.string(), "': ", ec.message()));
  std::sort(files.begin(), files.end(), [](const kvtool::PackFile& a, const kvtool::PackFile& b) {
    return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(),
                                        [](char x, char y) { return uint8_t(x) < uint8_t(y); });
  });
  for (size_t i = 1; i < files.size(); ++i)
    if (files[i].key == files[i - 1].key)
      return PackFail(kvtool::Join("'", files[i - 1].name, "' and '", files[i].name,
                                   "' differ only in letter case; the archive holds one name for both"));

  // The archive is written to a temporary file beside the output and renamed over it at the end.
  kvtool::PackFileSink sink(tempPath);
  if (!sink.IsOpen()) return PackFail(kvtool::Join("cannot create '", tempPath.string(), "'"));
  auto abandon = [&](const std::string& message) {
    sink.Close();
    std::error_code ignored;
    fs::remove(tempPath, ignored);
    return PackFail(message);
  };
  BFW_ArchiveWriter writer(&sink, options);
  if (writer.Begin() != W_OK) return abandon(kvtool::Join("cannot write '", tempPath.string(), "'"));
  uint64_t inputBytes = 0;
  // Files are read a batch ahead of the encoders, into batches that let the threads share the
  // blocks of many small files while memory stays bounded.
  kvtool::PackReader reader(files, kBatchBytes, kBatchesAhead);
  for (kvtool::PackBatch batch; reader.Next(&batch);) {
    if (!batch.error.empty()) return abandon(batch.error);
    size_t failed = 0;
    const W_Result result = writer.AddFiles(batch.files.data(), batch.files.size(), &failed);
    if (result == W_ERR_PARAM && failed < batch.files.size())
      return abandon(kvtool::Join("'", batch.files[failed].info.name, "' cannot be stored under that name"));
    if (result != W_OK)
      return abandon(failed < batch.files.size()
                         ? kvtool::Join("cannot write '", batch.files[failed].info.name, "' into the archive")
                         : std::string("cannot write the archive"));
    inputBytes += batch.bytes;
  }
  if (writer.Finish() != W_OK || !sink.Close()) return abandon(kvtool::Join("cannot write '", tempPath.string(), "'"));
  fs::rename(tempPath, outPath, ec);
  if (ec) return abandon(kvtool::Join("cannot move the archive to '", outPath.string(), "': ", ec.message()));
  const uint64_t archiveBytes = fs::file_size(outPath, ec);
  std::printf("%s: %zu files, %llu bytes in, %llu bytes of archive (revision %u)\n", outPath.string().c_str(),
              files.size(), static_cast<unsigned long long>(inputBytes),
              static_cast<unsigned long long>(archiveBytes), options.revision);
  return 0;
}

int GroupUsage() {
  std::fprintf(stderr,
               "usage: kvtool archive pack OUT.cbf DIR [--revision 0|1] [--method blocks|plain|masked] [--key N] "
               "[-j THREADS] [--force]\n"
               "       kvtool archive list ARCHIVE [--verbose]\n"
               "       kvtool archive cat ARCHIVE NAME\n"
               "       kvtool archive extract ARCHIVE DIR [--force]\n"
               "       kvtool archive verify ARCHIVE\n");
  return 2;
}

}  // namespace

int KvTool_Archive(int argc, char** argv) {
  if (argc < 2) return GroupUsage();
  const std::string command = argv[1];
  if (command == "pack") return Pack(argc - 1, argv + 1);
  if (command == "list") return KvTool_ArchiveList(argc - 1, argv + 1);
  if (command == "cat") return KvTool_ArchiveCat(argc - 1, argv + 1);
  if (command == "extract") return KvTool_ArchiveExtract(argc - 1, argv + 1);
  if (command == "verify") return KvTool_ArchiveVerify(argc - 1, argv + 1);
  std::fprintf(stderr, "kvtool archive: unknown command '%s'\n", command.c_str());
  return GroupUsage();
}
