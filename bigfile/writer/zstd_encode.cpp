// The zstd block encoder and the archive's dictionary. A block is the input up to the limit,
// one frame with its content size and without the codec's own checksum (the archive keeps the
// files' CRC-32). A frame depends only on its bytes, the level and the dictionary, never on the
// thread or the context that made it, so archives are the same whatever the number of threads.
#include <zdict.h>
#include <zstd.h>

#include <algorithm>
#include <memory>
#include <new>

#include "bigfile/writer/bf_writer.h"

namespace {

struct CDictFree {
  void operator()(ZSTD_CDict* dictionary) const { ZSTD_freeCDict(dictionary); }
};
struct CCtxFree {
  void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};

class ZstdBlockEncoder : public BFW_BlockEncoder {
 public:
  ZstdBlockEncoder(int level, std::shared_ptr<const ZSTD_CDict> dictionary, ZSTD_CCtx* context)
      : m_level(level), m_dictionary(std::move(dictionary)), m_context(context) {}

  W_Result EncodeBlock(const uint8_t* input, size_t size, size_t limit, std::vector<uint8_t>* out,
                       size_t* consumed) override {
    if (!out || !consumed || (size > 0 && !input)) return W_ERR_PARAM;
    const size_t take = std::min(size, limit);
    const size_t at = out->size();
    try {
      out->resize(at + ZSTD_compressBound(take));
    } catch (const std::bad_alloc&) {
      return W_ERR_MEMORY;
    }
    const size_t made = m_dictionary ? ZSTD_compress_usingCDict(m_context.get(), out->data() + at, out->size() - at,
                                                                input, take, m_dictionary.get())
                                     : ZSTD_compressCCtx(m_context.get(), out->data() + at, out->size() - at, input,
                                                         take, m_level);
    if (ZSTD_isError(made)) {
      out->resize(at);
      return W_ERR_MEMORY;
    }
    out->resize(at + made);
    *consumed = take;
    return W_OK;
  }

  std::unique_ptr<BFW_BlockEncoder> Another() const override {
    ZSTD_CCtx* context = ZSTD_createCCtx();
    if (!context) return nullptr;
    return std::unique_ptr<BFW_BlockEncoder>(new (std::nothrow) ZstdBlockEncoder(m_level, m_dictionary, context));
  }

 private:
  int m_level;
  std::shared_ptr<const ZSTD_CDict> m_dictionary;  // shared, read only, by the encoders of all threads
  std::unique_ptr<ZSTD_CCtx, CCtxFree> m_context;
};

}  // namespace

int BFW_ZstdMaxLevel() { return ZSTD_maxCLevel(); }

std::unique_ptr<BFW_BlockEncoder> BFW_MakeZstdBlockEncoder(int level, const std::vector<uint8_t>& dictionary) {
  if (level < 1 || level > ZSTD_maxCLevel() || dictionary.size() > BF_ZSTD_DICTIONARY_MAX) return nullptr;
  std::shared_ptr<const ZSTD_CDict> shared;
  if (!dictionary.empty()) {
    ZSTD_CDict* made = ZSTD_createCDict(dictionary.data(), dictionary.size(), level);
    if (!made) return nullptr;
    shared.reset(made, CDictFree{});
  }
  ZSTD_CCtx* context = ZSTD_createCCtx();
  if (!context) return nullptr;
  return std::unique_ptr<BFW_BlockEncoder>(new (std::nothrow) ZstdBlockEncoder(level, std::move(shared), context));
}

namespace {

// The trainer is best given a hundred times the dictionary's size (the budget), and no file more
// than 16 KB nor less than 1 KB of it; measured on a game tree, a dictionary of a 32nd of the
// samples still gains more by its size than it loses.
constexpr uint64_t kSampleBudget = BFW_ZSTD_SAMPLE_BUDGET;
constexpr size_t kShareMost = 0x4000, kShareLeast = 0x400, kSamplesPerByte = 32, kSmallest = 0x1000;

}  // namespace

size_t BFW_ZstdSampleShare(size_t count) {
  return count == 0 ? 0 : static_cast<size_t>(std::clamp<uint64_t>(kSampleBudget / count, kShareLeast, kShareMost));
}

std::vector<uint8_t> BFW_TrainZstdDictionary(const std::vector<BFW_Input>& files) {
  const size_t share = BFW_ZstdSampleShare(files.size());
  std::vector<uint8_t> joined;
  std::vector<size_t> sizes;
  try {
    for (const BFW_Input& file : files) {
      const size_t take = std::min(file.size, share);
      if (take == 0) continue;
      if (joined.size() >= kSampleBudget) break;
      joined.insert(joined.end(), file.data, file.data + take);
      sizes.push_back(take);
    }
    const size_t capacity = std::min<size_t>(BFW_ZSTD_DICTIONARY_SIZE, joined.size() / kSamplesPerByte);
    if (capacity < kSmallest || sizes.size() < 8) return {};
    std::vector<uint8_t> dictionary(capacity);
    const size_t made = ZDICT_trainFromBuffer(dictionary.data(), capacity, joined.data(), sizes.data(),
                                              static_cast<unsigned>(sizes.size()));
    if (ZDICT_isError(made)) return {};
    dictionary.resize(made);
    return dictionary;
  } catch (const std::bad_alloc&) {
    return {};
  }
}
