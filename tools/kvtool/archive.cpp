// kvtool archive: the archive command group. `pack` writes an archive from a folder tree with the
// archive writer; list, cat, extract and verify are in archive_read.cpp.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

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
#include "tools/kvtool/progress.h"
#include "tools/kvtool/tool_io.h"

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMaxThreads = 64;
// Files are read and handed to the writer in batches of about this many bytes, so that its
// threads share the blocks of many small files while memory stays bounded.
constexpr uint64_t kBatchBytes = 32 << 20;
// Batches read ahead of the one being encoded.
constexpr size_t kBatchesAhead = 2;
// Threads that read a batch's files: one for every two that encode, at most this many, past
// which the system's copying out of its cache no longer speeds up.
constexpr unsigned kMaxReaders = 4;

// The zstd dictionary of an archive, trained on the start of every file: only as much of each is
// read as the trainer takes.
bool TrainDictionary(const std::vector<kvtool::PackFile>& files, std::vector<uint8_t>* dictionary, std::string* error) {
  const size_t take = BFW_ZstdSampleShare(files.size());
  std::vector<std::vector<uint8_t>> heads;
  uint64_t taken = 0;
  for (const kvtool::PackFile& file : files) {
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

// Puts the finished archive at `out`. An archive there already trades places with it, and the
// old one goes after: the name always holds a whole archive, and the system does not write the
// new one out at once as it does when a rename replaces a file (which took longer than the
// writing). Anything but a file there is replaced by a plain rename, which refuses a folder.
void MoveIntoPlace(const fs::path& temp, const fs::path& out, std::error_code& ec) {
  struct stat st;
  if (::lstat(out.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE) == 0) {
    ec.clear();
    std::error_code ignored;
    fs::remove(temp, ignored);  // the old archive now
    return;
  }
  fs::rename(temp, out, ec);
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int Pack(const kvtool::Args& args) {
  const auto PackFail = [&](const std::string& message) { return args.Fail(message); };
  const fs::path outPath = args.Operand(0);
  const fs::path root = args.Operand(1);
  BFW_Options options;
  const bool force = args.Has("--force");
  const bool revisionGiven = args.Has("--revision"), levelGiven = args.Has("--level");
  if (revisionGiven) {
    const std::string value = args.Value("--revision");
    if (value != "0" && value != "1" && value != "2")
      return args.UsageError(kvtool::Join("--revision is 0, 1 or 2, not '", value, "'"));
    options.revision = static_cast<uint32_t>(value[0] - '0');
  }
  if (args.Has("--method")) {
    const std::string value = args.Value("--method");
    if (value == "blocks")
      options.method = BF_STORE_BLOCKS;
    else if (value == "plain")
      options.method = BF_STORE_PLAIN;
    else if (value == "masked")
      options.method = BF_STORE_MASKED;
    else if (value == "zstd")
      options.method = BF_STORE_ZSTD;
    else
      return args.UsageError(kvtool::Join("--method is blocks, plain, masked or zstd, not '", value, "'"));
  }
  if (levelGiven) {
    uint64_t level = 0;
    const int highest = BFW_ZstdMaxLevel();
    if (!args.Number("--level", uint64_t(highest), &level)) return kvtool::kExitUsage;
    if (level == 0)
      return args.UsageError(kvtool::Join("--level wants a zstd level from 1 to ", std::to_string(highest)));
    options.zstdLevel = static_cast<int>(level);
  }
  if (args.Has("-j")) {
    uint64_t threads = 0;
    if (!args.Number("-j", kMaxThreads, &threads)) return kvtool::kExitUsage;
    if (threads == 0) return args.UsageError("-j wants at least 1 thread");
    options.threads = static_cast<unsigned>(threads);
  }
  if (args.Has("--key")) {
    uint64_t key = 0;
    if (!args.Number("--key", UINT64_MAX, &key)) return kvtool::kExitUsage;
    options.orderKey = key;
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
  std::vector<kvtool::PackFile> files;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    if (entry.is_directory(ec)) continue;
    // The archive being written: only an entry of its name, or a link, can resolve to it (the
    // folders walked are no links), and resolving every path would cost more than the listing.
    const fs::path fileName = entry.path().filename();
    if (fileName == outPath.filename() || fileName == tempPath.filename() || entry.is_symlink(ec)) {
      const fs::path full = fs::weakly_canonical(entry.path(), ec);
      if (full == outFull || full == tempFull) continue;
    }
    if (!entry.is_regular_file(ec))
      return PackFail(kvtool::Join("'", entry.path().string(), "' is neither a file nor a folder (a device, pipe or socket); move it out of the tree"));
    // Told by its size, before anything is read: the setup program's file list carries 32-bit sizes.
    std::error_code sizeError;
    const uintmax_t size = entry.file_size(sizeError);
    if (!sizeError && !BF_FitsInstallSize(size))
      return PackFail(kvtool::Join("'", entry.path().string(), "' is ", std::to_string(size),
                                   " bytes; the setup program installs files of at most ",
                                   std::to_string(BF_MAX_INSTALL_SIZE), " bytes (4 GiB - 1)"));
    std::string name;
    // The walk builds every path from the root's as given: its parts below the root are the name.
    for (const fs::path& part : entry.path().lexically_relative(root)) {
      const std::string text = part.string();
      if (text.find('\\') != std::string::npos)
        return PackFail(kvtool::Join("'", entry.path().string(), "': a backslash in a name would read as a separator in the archive; rename it"));
      if (!name.empty()) name += '\\';
      name += text;
    }
    files.push_back({entry.path(), name, UpperAscii(name), sizeError ? 0 : uint64_t(size)});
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

  if (options.method == BF_STORE_ZSTD) {
    std::string error;
    if (!TrainDictionary(files, &options.zstdDictionary, &error)) return PackFail(error);
  }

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
  uint64_t totalBytes = 0;
  for (const kvtool::PackFile& file : files) totalBytes += file.size;
  kvtool::Progress progress(args.Who(), files.size(), totalBytes);
  kvtool::PackReader reader(files, kBatchBytes, kBatchesAhead,
                            std::clamp(options.threads / 2, 1u, kMaxReaders));
  for (kvtool::PackBatch batch; reader.Next(&batch);) {
    if (!batch.error.empty()) return abandon(batch.error);
    size_t failed = 0;
    const W_Result result = writer.AddFiles(batch.files.data(), batch.files.size(), &failed);
    if (result == W_ERR_PARAM && failed < batch.files.size())
      return abandon(kvtool::Join("'", batch.files[failed].info.name,
                                  "' cannot be stored under that name (too long, or with a character the archive "
                                  "cannot hold); rename it"));
    if (result != W_OK)
      return abandon(failed < batch.files.size()
                         ? kvtool::Join("cannot write '", batch.files[failed].info.name, "' into the archive")
                         : std::string("cannot write the archive"));
    progress.Add(batch.files.size(), batch.bytes);
    inputBytes += batch.bytes;
  }
  if (writer.Finish() != W_OK || !sink.Close()) return abandon(kvtool::Join("cannot write '", tempPath.string(), "'"));
  progress.Done();
  MoveIntoPlace(tempPath, outPath, ec);
  if (ec) return abandon(kvtool::Join("cannot move the archive to '", outPath.string(), "': ", ec.message()));
  const uint64_t archiveBytes = fs::file_size(outPath, ec);
  std::printf("%s: %zu files, %llu bytes in, %llu bytes of archive (revision %u)\n", outPath.string().c_str(),
              files.size(), static_cast<unsigned long long>(inputBytes),
              static_cast<unsigned long long>(archiveBytes), options.revision);
  return 0;
}

const kvtool::Option kPackOptions[] = {
    {"--revision", "0|1|2", "The archive format's revision: 1 (the default) masks the directory's entries and may "
                            "carry checksums; 0 is the older plain form that every reader takes; 2 is revision 1 "
                            "with zstd blocks, which --method zstd chooses by itself."},
    {"--method", "blocks|plain|masked|zstd",
     "How files are stored: blocks (the default) compresses them in LZW blocks and keeps a file that does not shrink "
     "as it is; plain stores every file as it is (revision 0 only); masked stores every file as it is, masked with "
     "the content mask; zstd compresses them in zstd blocks with a dictionary of the archive's own (revision 2: "
     "setup programs that read only revisions 0 and 1 refuse it)."},
    {"--level", "N", "The zstd level with --method zstd (1 to the highest the library offers, 3 by default): higher "
                     "packs smaller and slower and installs as fast."},
    {"--key", "N", "The archive's ordering key (0 by default), which decides where an archive mounted by key stands "
                   "among the others."},
    {"-j", "THREADS", "Threads that compress blocks (1 to 64, 1 by default); the archive's bytes are the same "
                      "whatever the number."},
    {"--force", nullptr, "Replaces OUT.cbf when it exists; without it an existing file is left alone."},
};
const kvtool::Option kListOptions[] = {
    {"--verbose", nullptr, "Adds a line with the archive's revision, entry count and ordering key, and aligns the "
                           "columns for people; without it the lines are method<TAB>size<TAB>name, for scripts."},
};
const kvtool::Option kExtractOptions[] = {
    {"--force", nullptr, "Replaces files that exist below DIR; without it nothing is written when one exists."},
};

const kvtool::Command kCommands[] = {
    {"archive", "pack", "OUT.cbf DIR",
     "Writes an archive of every file below DIR, named by its path relative to DIR, in the order the setup program "
     "sorts names, so the same tree gives the same bytes.",
     kPackOptions, 2, 2, Pack,
     "Files larger than 4 GiB - 1 are refused (the setup program installs none), as are names that differ only in "
     "letter case."},
    {"archive", "list", "ARCHIVE", "Lists every entry of an archive as the setup program's reader finds it.",
     kListOptions, 1, 1, KvTool_ArchiveList},
    {"archive", "cat", "ARCHIVE NAME", "Writes one file of an archive to standard output.", {}, 2, 2,
     KvTool_ArchiveCat},
    {"archive", "extract", "ARCHIVE DIR",
     "Writes every file of an archive below DIR; names that could leave DIR are refused before anything is written.",
     kExtractOptions, 2, 2, KvTool_ArchiveExtract},
    {"archive", "verify", "ARCHIVE",
     "Reads every file of an archive through the setup program's reader and checks it against its checksum; names "
     "each damaged file.",
     {}, 1, 1, KvTool_ArchiveVerify},
};

}  // namespace

std::span<const kvtool::Command> KvTool_ArchiveCommands() { return kCommands; }
