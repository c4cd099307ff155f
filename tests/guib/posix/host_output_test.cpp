// Without a window system backend, a window output cannot be made: the host stays without output.
#include <gtest/gtest.h>

#include "tests/guib/widget_fixture.h"

namespace {

using HostOutput = widgettest::HostTest;

TEST_F(HostOutput, AWindowCannotBeMadeAndTheHostStaysWithoutOutput) {
  const GUIB_OutputParams params{GUIB_WS_POPUPWINDOW, 0, "KV_Inst_WND_Class", "Korvanta", nullptr, nullptr};
  EXPECT_EQ(host->SetOutput(GUIB_OUTPUT_WINDOW, &params), GUIB_ERR_WINDOW);
  EXPECT_EQ(host->GetOutputMode(), GUIB_OUTPUT_NONE);
  EXPECT_EQ(host->GetWindowHandle(), nullptr);
  EXPECT_EQ(host->GetWindowClassName(), nullptr);
  EXPECT_EQ(host->Update(), 1);
}

}  // namespace
