// The LZW encoder. The dictionary is a hash table from (prefix code, next byte) to code; a stamp
// per stream marks which slots belong to the current stream, so starting a stream costs nothing.
#include <algorithm>
#include <cstring>
#include <new>

#include "bigfile/lzw/lzw.h"
#include "bigfile/writer/bf_writer.h"

namespace {

constexpr uint32_t kHashBits = 17;  // twice the most entries a stream creates
constexpr uint32_t kSlots = 1u << kHashBits;
constexpr uint32_t kCodeBits = 17;
constexpr uint32_t kCodeMask = (1u << kCodeBits) - 1;
constexpr uint32_t kStampLimit = 1u << (32 - kCodeBits);
constexpr uint32_t kMaxWidth = 17;

struct Slot {
  uint32_t key;    // prefix code << 8 | byte
  uint32_t value;  // stamp << kCodeBits | code
};

inline uint32_t iHash(uint32_t key) { return (key * 2654435761u) >> (32 - kHashBits); }

}  // namespace

struct BFW_LzwEncoder {
  // Entries whose prefix is a single byte sit in a table of their own, indexed by the two bytes
  // directly (stamp << kCodeBits | code); the rest go through the hash table.
  uint32_t rootChildren[256 * 256];
  Slot slots[kSlots];
  uint32_t stamp;
};

BFW_LzwEncoder* BFW_CreateEncoder() {
  auto* encoder = new (std::nothrow) BFW_LzwEncoder;
  if (!encoder) return nullptr;
  std::memset(encoder->rootChildren, 0, sizeof encoder->rootChildren);
  std::memset(encoder->slots, 0, sizeof encoder->slots);
  encoder->stamp = 0;
  return encoder;
}

void BFW_DestroyEncoder(BFW_LzwEncoder* encoder) { delete encoder; }

W_Result BFW_EncodeStream(BFW_LzwEncoder* encoder, const uint8_t* input, size_t size, size_t limit,
                          std::vector<uint8_t>* out, size_t* consumed) {
  if (!encoder || !out || !consumed || (size > 0 && !input)) return W_ERR_PARAM;
  *consumed = 0;
  // A new stamp empties the dictionary; the slots are cleared only when the stamps run out.
  if (++encoder->stamp == kStampLimit) {
    std::memset(encoder->rootChildren, 0, sizeof encoder->rootChildren);
    std::memset(encoder->slots, 0, sizeof encoder->slots);
    encoder->stamp = 1;
  }
  const uint32_t stamp = encoder->stamp << kCodeBits;
  Slot* const slots = encoder->slots;
  uint32_t* const rootChildren = encoder->rootChildren;

  const size_t n = std::min(size, limit);
  // At most one code per input byte (and the end code), each at most kMaxWidth bits wide.
  const size_t maxCodes = std::min<size_t>(n, LZW_MAX_DATA_CODES) + 1;
  const size_t bound = (maxCodes * kMaxWidth + 7) / 8 + 8;
  const size_t base = out->size();
  try {
    out->resize(base + bound);
  } catch (const std::bad_alloc&) {
    return W_ERR_MEMORY;
  }
  uint8_t* dst = out->data() + base;

  // Codes gather in a 64-bit word; after each code its whole bytes are stored at once (the output
  // has slack for the word) and only the partial byte stays behind.
  uint64_t bits = 0;
  uint32_t bitCount = 0, width = LZW_MIN_WIDTH;
  auto emit = [&](uint32_t code) {
    bits |= uint64_t(code) << bitCount;
    bitCount += width;
    for (int i = 0; i < 8; ++i) dst[i] = static_cast<uint8_t>(bits >> (8 * i));
    dst += bitCount >> 3;
    bits >>= bitCount & ~7u;
    bitCount &= 7;
  };

  const uint8_t* p = input;
  const uint8_t* const end = input + n;
  uint32_t codes = 0, nextCode = LZW_FIRST_ENTRY;
  while (p < end) {
    uint32_t code = *p++;
    // Where the entry (code, next byte) goes if the match ends here: a root child or a hash slot.
    uint32_t* rootSlot = nullptr;
    uint32_t slot = 0;
    // Longest match: follow the dictionary while the string plus the next byte is known.
    if (p < end) {
      rootSlot = &rootChildren[code << 8 | *p];
      if ((*rootSlot & ~kCodeMask) == stamp) {
        code = *rootSlot & kCodeMask;
        rootSlot = nullptr;
        ++p;
        while (p < end) {
          const uint32_t key = code << 8 | *p;
          slot = iHash(key);
          bool found = false;
          for (;;) {
            const Slot& s = slots[slot];
            if ((s.value & ~kCodeMask) != stamp) break;
            if (s.key == key) {
              found = true;
              break;
            }
            slot = (slot + 1) & (kSlots - 1);
          }
          if (!found) break;
          code = slots[slot].value & kCodeMask;
          ++p;
        }
      }
    }
    emit(code);
    if (++codes == LZW_MAX_DATA_CODES) break;  // the dictionary is full: the stream ends here
    if (p < end) {
      // The decoder creates this entry when it reads the next code.
      if (rootSlot)
        *rootSlot = stamp | nextCode;
      else
        slots[slot] = {code << 8 | *p, stamp | nextCode};
      ++nextCode;
    }
    if (LZW_FIRST_ENTRY + 1 + codes > (1u << width)) ++width;
  }
  emit(LZW_CODE_END);
  if (bitCount > 0) ++dst;
  out->resize(static_cast<size_t>(dst - out->data()));
  *consumed = static_cast<size_t>(p - input);
  return W_OK;
}

namespace {

class LzwBlockEncoder : public BFW_BlockEncoder {
 public:
  LzwBlockEncoder(BFW_LzwEncoder* encoder, bool owned) : m_encoder(encoder), m_owned(owned) {}
  ~LzwBlockEncoder() override {
    if (m_owned) BFW_DestroyEncoder(m_encoder);
  }
  W_Result EncodeBlock(const uint8_t* input, size_t size, size_t limit, std::vector<uint8_t>* out,
                       size_t* consumed) override {
    return BFW_EncodeStream(m_encoder, input, size, limit, out, consumed);
  }
  std::unique_ptr<BFW_BlockEncoder> Another() const override { return BFW_MakeLzwBlockEncoder(); }

 private:
  BFW_LzwEncoder* m_encoder;
  bool m_owned;
};

}  // namespace

std::unique_ptr<BFW_BlockEncoder> BFW_MakeLzwBlockEncoder(BFW_LzwEncoder* encoder) {
  const bool owned = encoder == nullptr;
  if (owned && !(encoder = BFW_CreateEncoder())) return nullptr;
  auto* made = new (std::nothrow) LzwBlockEncoder(encoder, owned);
  if (!made && owned) BFW_DestroyEncoder(encoder);
  return std::unique_ptr<BFW_BlockEncoder>(made);
}

W_Result BFW_EncodeBlocks(BFW_LzwEncoder* encoder, const uint8_t* input, size_t size, uint32_t blockLimit,
                          std::vector<uint8_t>* out) {
  if (!encoder) return W_ERR_PARAM;
  const std::unique_ptr<BFW_BlockEncoder> blocks = BFW_MakeLzwBlockEncoder(encoder);
  return blocks ? BFW_EncodeBlocks(blocks.get(), input, size, blockLimit, out) : W_ERR_MEMORY;
}

W_Result BFW_EncodeBlocks(BFW_BlockEncoder* encoder, const uint8_t* input, size_t size, uint32_t blockLimit,
                          std::vector<uint8_t>* out) {
  if (!encoder || !out || blockLimit == 0 || (size > 0 && !input)) return W_ERR_PARAM;
  size_t done = 0;
  while (done < size) {
    const size_t headerAt = out->size();
    try {
      out->resize(headerAt + BF_BLOCK_HEADER_SIZE);
    } catch (const std::bad_alloc&) {
      return W_ERR_MEMORY;
    }
    size_t consumed = 0;
    const W_Result result = encoder->EncodeBlock(input + done, size - done, blockLimit, out, &consumed);
    if (result != W_OK) return result;
    uint8_t* header = out->data() + headerAt;
    BF_PutU32(header + 0, BF_BLOCK_MAGIC);
    BF_PutU32(header + 4, static_cast<uint32_t>(out->size() - headerAt - BF_BLOCK_HEADER_SIZE));
    BF_PutU32(header + 8, static_cast<uint32_t>(consumed));
    done += consumed;
  }
  return W_OK;
}
