/*
 * Checks the base helpers for memory, rounding, start-up counting and ticks. The memory tests
 * compare raw bytes, including the first byte that must stay untouched. The rounding and start-up
 * tests change process-wide state, the rounding mode and the init count.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>

#include "platform/w_base.h"

TEST(Memory, FillCountsElementsNotBytes) {
  uint8_t buffer[12];
  std::memset(buffer, 0xAA, sizeof buffer);
  // Three elements of two bytes: the low half 0x5678 is stored as 78 56 three times, and the
  // seventh byte keeps its 0xAA.
  W_Fill(buffer, 2, 3, 0x12345678);
  const uint8_t expected16[] = {0x78, 0x56, 0x78, 0x56, 0x78, 0x56, 0xAA};
  EXPECT_EQ(0, std::memcmp(buffer, expected16, sizeof expected16));

  W_Fill(buffer, 4, 2, 0x01020304);
  const uint8_t expected32[] = {4, 3, 2, 1, 4, 3, 2, 1};
  EXPECT_EQ(0, std::memcmp(buffer, expected32, sizeof expected32));

  std::memset(buffer, 0, sizeof buffer);
  W_Fill(buffer, 3, 5, 0x1FF);  // any other size stores the low byte, count bytes
  EXPECT_EQ(0xFF, buffer[4]);
  EXPECT_EQ(0, buffer[5]);
  W_Fill(nullptr, 4, 2, 1);  // no crash
}

TEST(Memory, CopiesHandleOverlapInTheirDirection) {
  char gap[] = "abcdef";
  W_Copy(gap, gap + 2, 4);  // closing a gap: destination below source
  EXPECT_EQ(0, std::memcmp(gap, "cdef", 4));
  char open[] = "abcdef";
  // A forward copy would overwrite c and d before reading them and give "ababab".
  W_CopyBack(open + 2, open, 4);  // opening a gap: destination above source
  EXPECT_EQ(0, std::memcmp(open, "ababcd", 6));
  W_Copy(nullptr, open, 3);
  W_CopyBack(open, nullptr, 3);
  EXPECT_EQ(W_OK, W_Zero(nullptr, 4));
}

TEST(Numbers, RoundTiesToEvenAndKeepsTheRoundingMode) {
  const struct {
    float in;
    int32_t out;
  } cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {0.49f, 0}, {-1.51f, -2}, {1e6f + 0.5f, 1000000}};
  // Under this mode a plain conversion by the current mode would turn 2.5 into 3.
  std::fesetround(FE_UPWARD);
  for (const auto& c : cases) EXPECT_EQ(c.out, W_Round(c.in)) << c.in;
  EXPECT_EQ(FE_UPWARD, std::fegetround());
  std::fesetround(FE_TONEAREST);
  EXPECT_FLOAT_EQ(-1.0f, W_Trunc(-1.7f));
  EXPECT_FLOAT_EQ(2.0f, W_Trunc(2.9f));
}

TEST(Lifecycle, InitCountsAndExitStopsAtZero) {
  const int before = W_InitCount();
  const W_StartupRecord record{12, "inst.log", nullptr};
  EXPECT_EQ(W_OK, W_Init(&record));
  EXPECT_EQ(W_OK, W_Init(nullptr));
  EXPECT_EQ(before + 2, W_InitCount());
  // Three calls more than the count, which must stop at 0 rather than go negative.
  for (int i = 0; i < before + 5; ++i) W_Exit();
  EXPECT_EQ(0, W_InitCount());
}

TEST(Time, TicksAdvance) {
  const uint32_t start = W_GetTicks();
  uint32_t now = start;
  for (int spin = 0; spin < 100000000 && now - start < 2; ++spin) now = W_GetTicks();
  EXPECT_GE(now - start, 2u);
}
