// The archive writer: header first (written again at the end), each file's stored bytes in the
// order given, then the directory (in revision 2 with the zstd dictionary at its end). Each entry's reserved word holds the file's CRC-32 and the
// header's reserved bytes the marker that says so (bf_format.h), unless checksums are off.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "bigfile/bf_crc.h"
#include "bigfile/writer/bf_writer.h"

bool BFW_MemorySink::Append(const uint8_t* data, size_t count) {
  try {
    bytes.insert(bytes.end(), data, data + count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool BFW_MemorySink::WriteAt(uint64_t offset, const uint8_t* data, size_t count) {
  if (offset > bytes.size() || count > bytes.size() - offset) return false;
  std::memcpy(bytes.data() + offset, data, count);
  return true;
}

BFW_ArchiveWriter::BFW_ArchiveWriter(BFW_Sink* sink, const BFW_Options& options)
    : m_sink(sink), m_options(options) {}

BFW_ArchiveWriter::~BFW_ArchiveWriter() { BFW_DestroyEncoder(m_encoder); }

W_Result BFW_ArchiveWriter::iAppend(const uint8_t* bytes, size_t count) {
  if (count > 0 && !m_sink->Append(bytes, count)) return BF_ERR_IO;
  m_written += count;
  return W_OK;
}

namespace {

bool iCompresses(uint32_t method) { return method == BF_STORE_BLOCKS || method == BF_STORE_ZSTD; }

}  // namespace

W_Result BFW_ArchiveWriter::Begin() {
  if (!m_sink || m_begun) return W_ERR_PARAM;
  if (m_options.revision > 2 || m_options.blockLimit == 0) return W_ERR_PARAM;
  if (m_options.method > BF_STORE_ZSTD) return W_ERR_PARAM;
  // A revision 1 or 2 reader turns every plain entry into a masked one.
  if (m_options.revision != 0 && m_options.method == BF_STORE_PLAIN) return W_ERR_PARAM;
  // zstd blocks and the dictionary exist in revision 2 only.
  if ((m_options.method == BF_STORE_ZSTD || !m_options.zstdDictionary.empty()) && m_options.revision != 2)
    return W_ERR_PARAM;
  if (m_options.zstdDictionary.size() > BF_ZSTD_DICTIONARY_MAX) return W_ERR_PARAM;
  if (m_options.method == BF_STORE_BLOCKS) {
    m_encoder = BFW_CreateEncoder();
    if (!m_encoder) return W_ERR_MEMORY;
    m_blocks = BFW_MakeLzwBlockEncoder(m_encoder);
    if (!m_blocks) return W_ERR_MEMORY;
  } else if (m_options.method == BF_STORE_ZSTD) {
    if (m_options.blockLimit > BF_ZSTD_BLOCK_MAX) return W_ERR_PARAM;
    m_blocks = BFW_MakeZstdBlockEncoder(m_options.zstdLevel, m_options.zstdDictionary);
    if (!m_blocks) return W_ERR_PARAM;
  }
  m_begun = true;
  const uint8_t placeholder[BF_HEADER_SIZE] = {};
  return iAppend(placeholder, sizeof placeholder);
}

W_Result BFW_ArchiveWriter::AddFile(const BFW_FileInfo& info, const uint8_t* data, size_t size) {
  try {
    const BFW_File file{info, data, size};
    return AddFiles(&file, 1);
  } catch (const std::bad_alloc&) {
    return W_ERR_MEMORY;
  }
}

W_Result BFW_ArchiveWriter::AddFiles(const BFW_File* files, size_t count, size_t* failedAt) {
  size_t failed = count;
  W_Result result = W_OK;
  if (!m_begun || m_finished || (count > 0 && !files)) {
    result = W_ERR_PARAM;
  } else {
    for (size_t i = 0; i < count && result == W_OK; ++i)
      if (files[i].size > 0 && !files[i].data) {
        result = W_ERR_PARAM;
        failed = i;
      }
  }
  if (result == W_OK) {
    try {
      result = iAddFiles(files, count, &failed);
    } catch (const std::bad_alloc&) {
      result = W_ERR_MEMORY;
    }
  }
  if (failedAt) *failedAt = failed;
  return result;
}

namespace {

std::string iUpper(std::string name) {
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// A compressed file whose chain did not come out smaller is stored masked: its chain, which is
// no longer needed and has the room already, is replaced by the masked bytes, on the writer's
// threads, where masking on the one thread that stores the files held up the next batch.
void iMaskUnshrunk(const BFW_File* files, std::vector<std::vector<uint8_t>>& chains, unsigned threads) {
  std::vector<size_t> unshrunk;
  for (size_t i = 0; i < chains.size(); ++i)
    if (chains[i].size() >= files[i].size) unshrunk.push_back(i);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < unshrunk.size();) {
      const BFW_File& file = files[unshrunk[k]];
      std::vector<uint8_t>& bytes = chains[unshrunk[k]];
      // Within the chain's room (it is at least the file's size): no allocation, nothing thrown.
      bytes.resize(file.size);
      if (file.size > 0) std::memcpy(bytes.data(), file.data, file.size);
      BF_MaskContent(bytes.data(), bytes.size(), file.size);
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < unshrunk.size(); ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads do the same work
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

W_Result BFW_ArchiveWriter::iAddFiles(const BFW_File* files, size_t count, size_t* failedAt) {
  std::vector<std::string> upper(count);
  std::set<std::string> batch;
  for (size_t i = 0; i < count; ++i) {
    const std::string& name = files[i].info.name;
    upper[i] = iUpper(name);
    if (name.empty() || name.find('\0') != std::string::npos ||
        (m_options.revision != 0 && name.size() > BF_NAME_MAX_REV1) || m_names.count(upper[i]) ||
        !batch.insert(upper[i]).second) {
      *failedAt = i;
      return W_ERR_PARAM;
    }
    // The format would carry it, but the setup program could not install it whole.
    if (!BF_FitsInstallSize(files[i].size)) {
      *failedAt = i;
      return BF_ERR_FORMAT;
    }
  }
  if (count > UINT32_MAX - m_entryCount) return BF_ERR_FORMAT;

  std::vector<std::vector<uint8_t>> chains(iCompresses(m_options.method) ? count : 0);
  std::vector<uint32_t> crcs(count, 0);
  if (iCompresses(m_options.method)) {
    std::vector<BFW_Input> inputs(count);
    for (size_t i = 0; i < count; ++i) inputs[i] = {files[i].data, files[i].size};
    const W_Result result = BFW_EncodeChains(m_blocks.get(), inputs.data(), count, m_options.blockLimit,
                                             m_options.threads, chains.data(), crcs.data());
    if (result != W_OK) return result;
    if (m_options.revision != 0) iMaskUnshrunk(files, chains, m_options.threads);
  } else {
    for (size_t i = 0; i < count; ++i) crcs[i] = BF_Crc32(0, files[i].data, files[i].size);
  }
  for (size_t i = 0; i < count; ++i) {
    const W_Result result =
        iStoreFile(files[i], std::move(upper[i]), chains.empty() ? nullptr : &chains[i], crcs[i]);
    if (result != W_OK) {
      *failedAt = i;
      return result;
    }
  }
  return W_OK;
}

W_Result BFW_ArchiveWriter::iStoreFile(const BFW_File& file, std::string upperName,
                                       const std::vector<uint8_t>* chain, uint32_t crc) {
  const std::string& name = file.info.name;
  BF_EntryInfo entry{};
  entry.dataOffset = m_written;
  entry.attributes = file.info.attributes;
  entry.lastWriteTime = file.info.lastWriteTime;
  entry.size = file.size;
  entry.reserved = m_options.checksums ? crc : 0;
  entry.method = m_options.method;

  // What goes into the archive: the chain; or for a file whose chain did not come out smaller
  // its bytes as they are (revision 0) or masked, which the chain holds by now (iMaskUnshrunk).
  const uint8_t* stored = file.data;
  size_t storedSize = file.size;
  std::vector<uint8_t> masked;
  if (iCompresses(entry.method)) {
    if (chain->size() < file.size) {
      stored = chain->data();
      storedSize = chain->size();
    } else if (m_options.revision == 0) {
      entry.method = BF_STORE_PLAIN;
    } else {
      entry.method = BF_STORE_MASKED;
      stored = chain->data();
    }
  } else if (entry.method == BF_STORE_MASKED) {
    masked.assign(file.data, file.data + file.size);
    BF_MaskContent(masked.data(), masked.size(), file.size);
    stored = masked.data();
  }
  if (const W_Result result = iAppend(stored, storedSize); result != W_OK) return result;

  // The directory entry: 40 fixed bytes and the name; revision 1 adds the length word and masks.
  const size_t bodySize = BF_ENTRY_MIN_SIZE_REV0 + name.size();
  const size_t at = m_directory.size();
  const size_t lengthBytes = m_options.revision != 0 ? 2 : 0;
  if (at + lengthBytes + bodySize > UINT32_MAX) return BF_ERR_FORMAT;
  m_directory.resize(at + lengthBytes + bodySize);
  uint8_t* body = m_directory.data() + at + lengthBytes;
  BF_EncodeEntryFixed(entry, body);
  std::memcpy(body + BF_ENTRY_FIXED_SIZE, name.data(), name.size());
  body[BF_ENTRY_FIXED_SIZE + name.size()] = 0;
  if (m_options.revision != 0) {
    const uint16_t length = static_cast<uint16_t>(bodySize);
    BF_PutU16(m_directory.data() + at, length);
    BF_MaskEntry(body, bodySize, length);
  }
  m_names.insert(std::move(upperName));
  m_methods.push_back(entry.method);
  ++m_entryCount;
  return W_OK;
}

W_Result BFW_ArchiveWriter::Finish() {
  if (!m_begun || m_finished) return W_ERR_PARAM;
  m_finished = true;
  BF_ArchiveHeader header{};
  header.magic = BF_ARCHIVE_MAGIC;
  header.version = BF_VERSION_LETTERS | m_options.revision;
  header.entryCount = m_entryCount;
  header.directoryOffset = m_written;
  header.orderKey = m_options.orderKey;
  if (m_options.checksums) BF_SetChecksumMarker(&header);
  if (m_options.revision == 2) {
    const std::vector<uint8_t>& dictionary = m_options.zstdDictionary;
    uint8_t length[4];
    BF_PutU32(length, static_cast<uint32_t>(dictionary.size()));
    if (m_directory.size() + dictionary.size() + sizeof length > UINT32_MAX) return BF_ERR_FORMAT;
    try {
      m_directory.insert(m_directory.end(), dictionary.begin(), dictionary.end());
      m_directory.insert(m_directory.end(), length, length + sizeof length);
    } catch (const std::bad_alloc&) {
      return W_ERR_MEMORY;
    }
  }
  header.directorySize = static_cast<uint32_t>(m_directory.size());
  const W_Result result = iAppend(m_directory.data(), m_directory.size());
  if (result != W_OK) return result;
  header.totalSize = m_written;
  uint8_t bytes[BF_HEADER_SIZE];
  BF_EncodeHeader(header, bytes);
  return m_sink->WriteAt(0, bytes, sizeof bytes) ? W_OK : BF_ERR_IO;
}
