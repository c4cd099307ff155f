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
#include "tools/kvtool/tool_io.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMaxThreads = 64;
// Files are read and handed to the writer in batches of about this many bytes, so that its
// threads share the blocks of many small files while memory stays bounded.
constexpr uint64_t kBatchBytes = 32 << 20;

int PackUsage() {
  std::fprintf(stderr,
               "usage: kvtool archive pack OUT.cbf DIR [--revision 0|1|2] [--method blocks|plain|masked|zstd]\n"
               "                           [--level N] [--key N] [-j THREADS] [--force]\n");
  return 2;
}

int PackFail(const std::string& message) {
  std::fprintf(stderr, "kvtool archive pack: %s\n", message.c_str());
  return 1;
}

// The archive is written to a temporary file beside the output and renamed over it at the end.
class FileSink : public BFW_Sink {
 public:
  explicit FileSink(const fs::path& path) : m_out(path, std::ios::binary | std::ios::trunc | std::ios::out) {}
  bool IsOpen() const { return m_out.is_open(); }
  bool Append(const uint8_t* bytes, size_t count) override {
    m_out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    return bool(m_out);
  }
  bool WriteAt(uint64_t offset, const uint8_t* bytes, size_t count) override {
    const auto end = m_out.tellp();
    m_out.seekp(static_cast<std::streamoff>(offset));
    m_out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    m_out.seekp(end);
    return bool(m_out);
  }
  bool Close() {
    m_out.close();
    return !m_out.fail();
  }

 private:
  std::ofstream m_out;
};

// FILETIME: 100 ns units since 1601-01-01.
uint64_t FileTimeOf(const fs::path& path, std::error_code& ec) {
  const auto written = fs::last_write_time(path, ec);
  if (ec) return 0;
  const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::file_clock::to_sys(written).time_since_epoch());
  const int64_t units = since1970.count() / 100 + int64_t(11644473600) * 10000000;
  return units < 0 ? 0 : uint64_t(units);
}

struct PackFile {
  fs::path path;
  std::string name;  // relative, backslash-separated
  std::string key;   // the name upper-cased, as the reader orders names
};

// The zstd dictionary of an archive, trained on the start of every file: only as much of each is
// read as the trainer takes.
bool TrainDictionary(const std::vector<PackFile>& files, std::vector<uint8_t>* dictionary, std::string* error) {
  const size_t take = BFW_ZstdSampleShare(files.size());
  std::vector<std::vector<uint8_t>> heads;
  uint64_t taken = 0;
  for (const PackFile& file : files) {
    if (taken >= BFW_ZSTD_SAMPLE_BUDGET) break;
    std::ifstream in(file.path, std::ios::binary);
    std::vector<uint8_t> head(take);
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    if (!in.is_open() || in.bad()) {
      *error = kvtool::Join("cannot read '", file.path.string(), "'");
      return false;
    }
    head.resize(static_cast<size_t>(in.gcount()));
    taken += head.size();
    heads.push_back(std::move(head));
  }
  std::vector<BFW_Input> samples;
  for (const std::vector<uint8_t>& head : heads) samples.push_back({head.data(), head.size()});
  *dictionary = BFW_TrainZstdDictionary(samples);
  return true;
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
  bool force = false, revisionGiven = false, levelGiven = false;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--force") {
      force = true;
    } else if (option == "--revision" && hasValue) {
      const std::string value = argv[++i];
      if (value != "0" && value != "1" && value != "2") return PackUsage();
      options.revision = static_cast<uint32_t>(value[0] - '0');
      revisionGiven = true;
    } else if (option == "--method" && hasValue) {
      const std::string value = argv[++i];
      if (value == "blocks")
        options.method = BF_STORE_BLOCKS;
      else if (value == "plain")
        options.method = BF_STORE_PLAIN;
      else if (value == "masked")
        options.method = BF_STORE_MASKED;
      else if (value == "zstd")
        options.method = BF_STORE_ZSTD;
      else
        return PackUsage();
    } else if (option == "--level" && hasValue) {
      uint64_t level = 0;
      const int highest = BFW_ZstdMaxLevel();
      if (!kvtool::ParseNumber(argv[++i], uint64_t(highest), &level) || level == 0) {
        std::fprintf(stderr, "kvtool archive pack: --level wants a zstd level from 1 to %d, not '%s'\n", highest,
                     argv[i]);
        return 2;
      }
      options.zstdLevel = static_cast<int>(level);
      levelGiven = true;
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
  if (options.revision != 0 && options.method == BF_STORE_PLAIN)
    return PackFail(kvtool::Join("revision ", std::to_string(options.revision),
                                 " archives store no file plain; use --revision 0 or --method masked"));
  if (options.method == BF_STORE_ZSTD) {
    if (revisionGiven && options.revision != 2)
      return PackFail("zstd blocks are stored in revision 2 archives only; leave out --revision or give 2");
    options.revision = 2;
  } else if (levelGiven) {
    return PackFail("--level sets the zstd level: it goes with --method zstd");
  }

  std::error_code ec;
  if (!fs::is_directory(root, ec)) return PackFail(kvtool::Join("'", root.string(), "' is not a folder"));
  if (fs::exists(outPath, ec) && !force)
    return PackFail(kvtool::Join("'", outPath.string(), "' exists; add --force to overwrite it"));
  const fs::path tempPath = kvtool::Join(outPath.string(), ".partial");
  const fs::path outFull = fs::weakly_canonical(outPath, ec);
  const fs::path tempFull = fs::weakly_canonical(tempPath, ec);

  // The files, in the order the reader sorts names, so that the same tree gives the same bytes.
  std::vector<PackFile> files;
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
  std::sort(files.begin(), files.end(), [](const PackFile& a, const PackFile& b) {
    return std::lexicographical_compare(a.key.begin(), a.key.end(), b.key.begin(), b.key.end(),
                                        [](char x, char y) { return uint8_t(x) < uint8_t(y); });
  });
  for (size_t i = 1; i < files.size(); ++i)
    if (files[i].key == files[i - 1].key)
      return PackFail(kvtool::Join("'", files[i - 1].name, "' and '", files[i].name,
                                   "' differ only in letter case; the archive holds one name for both"));

  if (options.method == BF_STORE_ZSTD) {
    std::string error;
    if (!TrainDictionary(files, &options.zstdDictionary, &error)) return PackFail(error);
  }

  FileSink sink(tempPath);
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
  std::vector<std::vector<uint8_t>> contents;
  std::vector<BFW_File> batch;
  uint64_t batchBytes = 0;
  auto flush = [&]() -> std::string {
    size_t failed = 0;
    const W_Result result = writer.AddFiles(batch.data(), batch.size(), &failed);
    std::string error;
    if (result == W_ERR_PARAM && failed < batch.size())
      error = kvtool::Join("'", batch[failed].info.name, "' cannot be stored under that name");
    else if (result != W_OK)
      error = failed < batch.size() ? kvtool::Join("cannot write '", batch[failed].info.name, "' into the archive")
                                    : std::string("cannot write the archive");
    batch.clear();
    contents.clear();
    batchBytes = 0;
    return error;
  };
  for (const PackFile& file : files) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!kvtool::ReadWholeFile(file.path.string(), &bytes, &error)) return abandon(error);
    BFW_File item;
    item.info.name = file.name;
    item.info.lastWriteTime = FileTimeOf(file.path, ec);
    if (ec) return abandon(kvtool::Join("cannot read the time of '", file.path.string(), "'"));
    item.size = bytes.size();
    inputBytes += bytes.size();
    batchBytes += bytes.size();
    contents.push_back(std::move(bytes));  // the bytes stay where they are when `contents` grows
    item.data = contents.back().data();
    batch.push_back(std::move(item));
    if (batchBytes >= kBatchBytes) {
      if (const std::string failure = flush(); !failure.empty()) return abandon(failure);
    }
  }
  if (const std::string failure = flush(); !failure.empty()) return abandon(failure);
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
               "usage: kvtool archive pack OUT.cbf DIR [--revision 0|1|2] [--method blocks|plain|masked|zstd] "
               "[--level N] [--key N] [-j THREADS] [--force]\n"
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
