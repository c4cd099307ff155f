// The LZW block decoder: the stream's worked examples, code widths, failures with their
// messages, the dictionary bound, and agreement with a byte-by-byte decoder on random streams.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bigfile/lzw/lzw.h"
#include "lzw_reference.h"

using lzwtest::Bytes;
using lzwtest::PackCodes;

namespace {

std::string g_messages;
void CollectMessage(const char* message) { g_messages += message; }

struct Decoded {
  bool ok;
  uint32_t produced;
  uint32_t consumed;
  std::vector<uint8_t> out;
};

// Decodes into a buffer of `capacity` bytes prefilled with 0xEE, collecting the messages.
Decoded Decode(const std::vector<uint8_t>& stream, uint32_t capacity) {
  g_messages.clear();
  LZW_SetMessageHook(CollectMessage);
  Decoded d{false, 0, 0, std::vector<uint8_t>(capacity, 0xEE)};
  LZW_Decoder* decoder = LZW_CreateDecoder(d.out.data(), capacity, stream.data(), static_cast<uint32_t>(stream.size()));
  EXPECT_NE(decoder, nullptr);
  if (!decoder) return d;
  d.ok = LZW_Decode(decoder) != 0;
  d.produced = LZW_GetProduced(decoder);
  d.consumed = LZW_GetConsumed(decoder);
  LZW_DestroyDecoder(decoder);
  LZW_SetMessageHook(nullptr);
  return d;
}

class LzwDecode : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(LZW_Init(nullptr), W_OK); }
  void TearDown() override { LZW_Exit(); }
};

TEST_F(LzwDecode, WorkedExamples) {
  const std::vector<uint8_t> aaa = {0x41, 0x02, 0x02, 0x04};
  const std::vector<uint8_t> abababa = {0x41, 0x84, 0x04, 0x1C, 0x08, 0x10};
  // The test's packer agrees with the examples, so the streams built with it below are sound.
  EXPECT_EQ(PackCodes({65, 257, 256}), aaa);
  EXPECT_EQ(PackCodes({65, 66, 257, 259, 256}), abababa);

  Decoded d = Decode(aaa, 3);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.out, Bytes("AAA"));
  EXPECT_EQ(d.consumed, 4u);
  d = Decode(abababa, 7);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.out, Bytes("ABABABA"));
  EXPECT_EQ(d.consumed, 6u);
  EXPECT_EQ(g_messages, "");
}

TEST_F(LzwDecode, EndCodeAloneGivesNothing) {
  const Decoded d = Decode(PackCodes({256}), 4);
  EXPECT_TRUE(d.ok);
  EXPECT_EQ(d.produced, 0u);
  EXPECT_EQ(d.consumed, 2u);  // 9 bits: the partly used byte counts
  EXPECT_EQ(d.out, std::vector<uint8_t>(4, 0xEE));
}

TEST_F(LzwDecode, WidthGrowsAtTheStatedCodes) {
  EXPECT_EQ(lzwtest::CodeWidth(254), 9u);
  EXPECT_EQ(lzwtest::CodeWidth(255), 10u);
  EXPECT_EQ(lzwtest::CodeWidth(766), 10u);
  EXPECT_EQ(lzwtest::CodeWidth(767), 11u);
  // Literals only, up to the widest codes: any width step taken one code early or late garbles
  // everything after it.
  for (uint32_t count : {254u, 255u, 256u, 767u, 1791u, 65282u}) {
    std::vector<uint32_t> codes;
    std::vector<uint8_t> expected;
    for (uint32_t j = 0; j < count; ++j) {
      const uint8_t byte = static_cast<uint8_t>((j * 7 + j / 256) & 0xFF);
      codes.push_back(byte);
      expected.push_back(byte);
    }
    codes.push_back(256);
    const std::vector<uint8_t> stream = PackCodes(codes);
    const Decoded d = Decode(stream, count);
    EXPECT_TRUE(d.ok) << count;
    EXPECT_EQ(d.out, expected) << count;
    EXPECT_EQ(d.consumed, stream.size()) << count;
  }
}

TEST_F(LzwDecode, DictionaryBeyondTheTableIsRefused) {
  // Code j creates entry 256 + j: 65,282 codes fill the table up to 65,537; one more overflows.
  std::vector<uint32_t> codes(65283, 'x');
  codes.push_back(256);
  const Decoded d = Decode(PackCodes(codes), 70000);
  EXPECT_FALSE(d.ok);
  EXPECT_NE(g_messages.find("Selhala funkce LZW_AddKey"), std::string::npos);

  // The same with the last entry made by a long string, then a short one after it.
  codes = {'a'};
  uint32_t total = 1;
  for (uint32_t j = 1; j <= 1000; ++j, total += j) codes.push_back(256 + j);  // each names itself
  while (codes.size() < 65281) codes.push_back('b'), ++total;
  codes.push_back(1256);  // 1,001 bytes; creates entry 65,537
  total += 1001;
  codes.push_back(256);
  EXPECT_TRUE(Decode(PackCodes(codes), total + 100).ok);
  codes.back() = 'c';
  codes.push_back(256);
  const Decoded over = Decode(PackCodes(codes), total + 100);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.produced, total);
  EXPECT_EQ(g_messages, "\n Selhala funkce LZW_AddKey\n");
}

struct FailureCase {
  const char* name;
  std::vector<uint32_t> codes;
  uint32_t capacity;
  const char* messages;
  std::string written;  // the start of the output after the decode
};

TEST_F(LzwDecode, FailuresAreReportedAndKeepWhatWasWritten) {
  const FailureCase cases[] = {
      {"code past the next free one", {65, 300, 256}, 8,
       "Selhala funkce LZW_iComposeKey ( KeyCount = 257 Key = 300 )\n\n Selhala funkce LZW_AddKey\n", "A"},
      {"string past the capacity", {65, 66, 256}, 1,
       "Selhala funkce LZW_iComposeKey ( KeyCount = 257 Key = 66 )\n\n Selhala funkce LZW_AddKey\n", "A"},
      {"self-referencing code past the capacity", {65, 257, 256}, 2, "Selhala funkce LZW_iComposeKey\n", "AA"},
      {"first code names an entry", {257, 256}, 4, "Selhala funkce LZW_iComposeKey\n", std::string(1, '\0')},
      {"entry code past the capacity", {65, 66, 257, 256}, 3,
       "Selhala funkce LZW_iComposeKey ( KeyCount = 258 Key = 257 )\n\n Selhala funkce LZW_AddKey\n", "AB"},
  };
  for (const auto& c : cases) {
    const Decoded d = Decode(PackCodes(c.codes), c.capacity);
    EXPECT_FALSE(d.ok) << c.name;
    EXPECT_EQ(g_messages, c.messages) << c.name;
    EXPECT_EQ(std::string(d.out.begin(), d.out.begin() + c.written.size()), c.written) << c.name;
  }
}

TEST_F(LzwDecode, StreamWithoutEndCodeFailsWhenTheInputRunsOut) {
  std::vector<uint8_t> stream = PackCodes({65, 66, 67, 68, 69, 70, 71, 72, 73});
  stream.resize(stream.size() - 1);
  const Decoded d = Decode(stream, 64);
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(g_messages, "\n Selhala funkce LZW_iInput\n");
  EXPECT_EQ(std::string(d.out.begin(), d.out.begin() + 8), "ABCDEFGH");
}

TEST_F(LzwDecode, EarlyEndLeavesTheRestOfTheOutput) {
  // Strings of growing length that name themselves: wide copies must not spill past the last one.
  const std::vector<uint8_t> stream = PackCodes({65, 66, 257, 259, 260, 261, 262, 256});
  std::vector<uint8_t> expected(200, 0xEE);
  const lzwtest::RefResult ref = lzwtest::RefDecode(stream, expected);
  ASSERT_TRUE(ref.ok);
  ASSERT_EQ(ref.produced, 1u + 1 + 2 + 3 + 4 + 5 + 6);
  EXPECT_EQ(std::string(expected.begin(), expected.begin() + 9), "ABABABAAB");
  const Decoded d = Decode(stream, 200);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.produced, ref.produced);
  EXPECT_EQ(d.out, expected);
}

// Random streams of valid codes, many of them naming the entry they create, decoded by the real
// decoder and by the byte-by-byte one: every output byte must agree.
TEST_F(LzwDecode, AgreesWithByteByByteDecoding) {
  std::mt19937 random(1234);
  for (uint32_t count : {1u, 2u, 50u, 300u, 5000u, 65282u}) {
    for (int variant = 0; variant < 3; ++variant) {
      std::vector<uint32_t> codes;
      // Lengths of the strings, to know the output size and keep copies of every length class.
      std::vector<uint32_t> lengths(65538, 1);
      uint32_t total = 0, prevLength = 0;
      for (uint32_t j = 0; j < count; ++j) {
        const uint32_t next = 256 + j;  // the entry code j creates (for j >= 1)
        uint32_t code;
        const uint32_t pick = random() % 10;
        if (j == 0 || pick < 3u + variant)
          code = random() % 4 + (variant == 2 ? 0 : 'a');
        else if (pick == 9)
          code = next;  // the code that creates itself
        else
          code = j > 1 ? 257 + random() % (j - 1) : random() % 256;
        if (j >= 1) lengths[next] = prevLength + 1;
        const uint32_t length = code < 256 ? 1 : lengths[code];
        codes.push_back(code);
        total += length;
        prevLength = length;
      }
      codes.push_back(256);
      const std::vector<uint8_t> stream = PackCodes(codes);
      // Exactly the room the stream needs, and more (the stream then ends early and every byte
      // past its output must stay as it was).
      for (uint32_t slack : {0u, 5u, 777u}) {
        std::vector<uint8_t> expected(total + slack, 0xEE);
        const lzwtest::RefResult ref = lzwtest::RefDecode(stream, expected);
        ASSERT_TRUE(ref.ok);
        ASSERT_EQ(ref.produced, total);
        const Decoded d = Decode(stream, total + slack);
        ASSERT_TRUE(d.ok) << count << "/" << variant;
        ASSERT_EQ(d.out, expected) << count << "/" << variant << "/" << slack;
      }
    }
  }
}

TEST(LzwLifecycle, StartsCountedAndSharesOneDecoder) {
  const int platformStarts = W_InitCount();
  ASSERT_EQ(LZW_Init(nullptr), W_OK);
  ASSERT_EQ(LZW_Init(nullptr), W_OK);
  EXPECT_EQ(W_InitCount(), platformStarts + 1);

  uint8_t out[8];
  const std::vector<uint8_t> stream = {0x41, 0x02, 0x02, 0x04};
  LZW_Decoder* first = LZW_CreateDecoder(out, 3, stream.data(), 4);
  LZW_Decoder* second = LZW_CreateDecoder(out + 4, 3, stream.data(), 4);  // the shared one is busy
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_TRUE(LZW_Decode(second));
  EXPECT_TRUE(LZW_Decode(first));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "AAA");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out + 4), 3), "AAA");
  LZW_DestroyDecoder(second);
  LZW_DestroyDecoder(first);
  LZW_Decoder* again = LZW_CreateDecoder(out, 3, stream.data(), 4);
  EXPECT_EQ(again, first);  // free again, the shared decoder is handed out
  LZW_DestroyDecoder(again);

  LZW_Exit();
  EXPECT_EQ(W_InitCount(), platformStarts + 1);
  LZW_Exit();
  EXPECT_EQ(W_InitCount(), platformStarts);
  LZW_Exit();  // not started: nothing happens
  EXPECT_EQ(W_InitCount(), platformStarts);
}

TEST(LzwLifecycle, WithoutSharingEveryDecoderIsItsOwn) {
  const uint32_t noSharing = 1;
  ASSERT_EQ(LZW_Init(&noSharing), W_OK);
  uint8_t out[4];
  LZW_Decoder* a = LZW_CreateDecoder(out, 4, nullptr, 0);
  LZW_Decoder* b = LZW_CreateDecoder(out, 4, nullptr, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  LZW_DestroyDecoder(a);
  LZW_DestroyDecoder(b);
  LZW_Exit();
}

}  // namespace
