// The slot table: names and numbers map both ways, numbered runs, and the date form of slot 422.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "textdb/ml_slots.h"

namespace {

TEST(SlotTable, EveryNumberAndNameMapBothWaysOnce) {
  std::set<std::string> names;
  for (const ML_SlotInfo& row : ML_SlotTable()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    // A row with its ends swapped would run the inner loop zero times and pass unseen.
    EXPECT_LE(row.first, row.last);
    for (unsigned slot = row.first; slot <= row.last; ++slot) {
      const std::string name = ML_SlotName(slot);
      ASSERT_EQ(ML_SlotByName(name), slot) << name;
      // Compares addresses, so a slot covered by two rows fails for one of them.
      EXPECT_EQ(ML_FindSlot(slot), &row);
    }
  }
}

// The place in a run counts from 1, so disk_prompt_N is slot 309 + N: 1 gives 310 and 90 gives
// 399. A place has one spelling only; a leading zero, a sign or a trailing letter finds no slot.
TEST(SlotTable, RunsAreNamedByTheirPlaceAndGapsHoldNothing) {
  EXPECT_EQ(ML_SlotByName("disk_prompt_1"), 310u);
  EXPECT_EQ(ML_SlotByName("disk_prompt_90"), 399u);
  for (const char* name : {"disk_prompt", "disk_prompt_0", "disk_prompt_01", "disk_prompt_91", "disk_prompt_2x",
                           "disk_prompt_-1", "window_title_1", "no_such_slot", ""})
    EXPECT_FALSE(ML_SlotByName(name)) << name;
  EXPECT_EQ(ML_SlotName(311), "disk_prompt_2");
  for (const unsigned unread : {0u, 6u, 206u, 307u, 406u, 999u, 1001u}) {
    EXPECT_EQ(ML_FindSlot(unread), nullptr) << unread;
    EXPECT_EQ(ML_SlotName(unread), "") << unread;
  }
  EXPECT_EQ(ML_FindSlot(1000)->type, ML_SlotType::Text);
}

// The cases sit on the limits: 157 passes and 158 fails for the years, 12 and 13 for the month, 31
// and 32 for the day, and 0 is allowed only for the years.
TEST(SlotTable, TheVersionDateIsYearsMonthAndDayThatFitTheRecord) {
  struct Case {
    const char* text;
    bool date;
  };
  const Case cases[] = {
      {"5.9.14", true},  {"0.1.1", true},    {"157.12.31", true}, {"1.2.0", false},  {"158.1.1", false},
      {"5.13.1", false}, {"5.0.1", false},   {"5.9.32", false},   {"5.9", false},    {"5.9.14.", false},
      {" 5.9.14", false}, {"5.9.14 ", false}, {"a.b.c", false},   {"-1.2.3", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ML_IsVersionDate(c.text), c.date) << c.text;
}

}  // namespace
