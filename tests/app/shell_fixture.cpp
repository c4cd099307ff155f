/*
 * Builds and dismantles the world each shell test runs in. SetUp points the environment variables
 * at a scratch folder, then starts the platform layer, BigFile and the GUI library in that order,
 * and TearDown shuts them down in reverse. Tests then add data through Mount or Remount, and
 * MakeMainWindow mounts its own font archive the same way.
 */
#include "tests/app/shell_fixture.h"

#include <string>

#include "bigfile/bigfile.h"
#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_environment.h"
#include "guib/widgets/guib_master.h"
#include "kv_test_support.h"
#include "platform/w_registry.h"
#include "textdb/ml_text.h"

namespace shelltest {

namespace {
// Archives only: nothing of the test's current directory may answer.
void StartBigFile() {
  const BF_Config config{"*.cbf", nullptr, nullptr, 0, 0, 0, 0, 0, nullptr};
  ASSERT_TRUE(BF_Init(&config));
}
}  // namespace

void ShellTest::SetUp() {
  scratch_ = kvtest::MakeScratchDir("shell");
  ASSERT_FALSE(scratch_.empty());
  kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
  kvtest::SetEnv("KV_MESSAGE_LOG", scratch_ + "/messages.txt");
  testKey_ = "SOFTWARE\\KV_ShellTest\\" + std::to_string(W_GetTicks());
  g_App = APP_State{};
  // Points into testKey_'s buffer, so testKey_ must stay unchanged until TearDown resets g_App.
  g_App.editionKey = testKey_.c_str();

  const W_StartupRecord record{12, "inst.log", nullptr};
  ASSERT_EQ(W_Init(&record), W_OK);
  StartBigFile();
  const int makeFont = 0;
  GUIB_Init(&makeFont, &g_App.environment);
  ASSERT_NE(g_App.environment, nullptr);
  uintptr_t element = 0;
  g_App.environment->GetProperty(GUIB_EP_ELEMENT_SIZE, &element);
  g_App.lineHeight = int(element) + 2;
  ML_Free();
}

void ShellTest::TearDown() {
  // The window and font go before GUIB_Exit ends their library; either is null when a test made
  // none.
  if (g_App.mainWindow) g_App.mainWindow->Release();
  if (g_App.menuFont) g_App.menuFont->Release();
  GUIB_Exit();
  ML_Free();
  BF_Exit();
  W_RegDeleteTree(testKey_.c_str());
  W_RegDeleteKey("SOFTWARE\\KV_ShellTest");
  W_Exit();
  g_App = APP_State{};
  kvtest::UnsetEnv("KV_MESSAGE_LOG");
  kvtest::UnsetEnv("KV_MACHINE");
  kvtest::RemoveTree(scratch_);
}

void ShellTest::Remount(const Files& files) {
  BF_Exit();
  StartBigFile();
  Mount(files);
}

void ShellTest::Mount(const Files& files) {
  // The counter also runs on across Remount, so a test's archives are archive1.cbf, archive2.cbf
  // and so on, and none overwrites an earlier one.
  const std::string path = scratch_ + "/archive" + std::to_string(++archives_) + ".cbf";
  kvtest::WriteFile(path, ArchiveBytes(files));
  ASSERT_EQ(BF_LoadArchive(kvtest::WindowsPath(path).c_str(), BF_MOUNT_NORMAL), 0);
}

void ShellTest::MakeMainWindow(int32_t lineHeight) {
  const std::string name = "line" + std::to_string(lineHeight) + ".fnt";
  // Mounted before the font is constructed by that name; a height of 12 gives line12.fnt.
  Mount({{name, Font(lineHeight)}});
  auto* font = new c_GUIB_Font(name.c_str());
  g_App.environment->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font));
  font->Release();
  GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, 640, 284);
  // TearDown releases the one window g_App holds, so call this once per test.
  g_App.mainWindow = new c_GUIB_MasterWindow(&params);
}

std::string ShellTest::Messages() const { return kvtest::ReadFile(scratch_ + "/messages.txt"); }

}  // namespace shelltest
