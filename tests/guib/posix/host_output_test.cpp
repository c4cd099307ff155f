// Without an X display a window output cannot be made: the host stays without output, and the
// reason is said on standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kv_test_support.h"
#include "tests/guib/widget_fixture.h"

namespace {

using HostOutput = widgettest::HostTest;

TEST_F(HostOutput, WithoutADisplayNoWindowIsMadeAndTheReasonIsSaid) {
  const char* current = std::getenv("DISPLAY");
  const std::string saved = current ? current : "";
  const GUIB_OutputParams params{GUIB_WS_POPUPWINDOW, 0, "KV_Inst_WND_Class", "Korvanta", nullptr, nullptr};
  struct Case {
    const char* display;  // null: unset
    const char* said;
  };
  for (const Case& c : {Case{nullptr, "DISPLAY is not set"}, Case{":4711", "no X display at DISPLAY=:4711"}}) {
    if (c.display) kvtest::SetEnv("DISPLAY", c.display);
    else kvtest::UnsetEnv("DISPLAY");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host->SetOutput(GUIB_OUTPUT_WINDOW, &params), GUIB_ERR_WINDOW);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(c.said), std::string::npos) << c.said;
    EXPECT_EQ(host->GetOutputMode(), GUIB_OUTPUT_NONE);
    EXPECT_EQ(host->GetWindowHandle(), nullptr);
    EXPECT_EQ(host->GetWindowClassName(), nullptr);
    EXPECT_EQ(host->Update(), 1);
  }
  if (current) kvtest::SetEnv("DISPLAY", saved);
  else kvtest::UnsetEnv("DISPLAY");
}

}  // namespace
