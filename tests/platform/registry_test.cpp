// The registry below HKEY_LOCAL_MACHINE: keys, values, deletion, bad input, two processes.
#include <cstring>
#include <string>

#include "machine_fixture.h"
#include "platform/w_registry.h"
#include "platform/w_sync.h"

namespace {

using RegistryTest = MachineTest;

// Any failed read, not just an absent value, comes back as "<missing>", which keeps it apart from
// a stored empty string. The value has to fit in 256 bytes together with its terminator.
std::string ReadString(W_Handle key, const char* name) {
  char buffer[256] = {};
  if (W_RegGetValue(key, name, buffer, sizeof buffer) != W_OK) return "<missing>";
  return buffer;
}

TEST_F(RegistryTest, ValuesRoundTrip) {
  // The path names two levels below the test key, and the single create call has to supply the
  // parent level as well.
  const std::string path = testKey_ + "\\Product\\Version Info";
  const W_Handle key = W_RegCreateKey(path.c_str());
  ASSERT_NE(0u, key);
  EXPECT_EQ(W_OK, W_RegSetString(key, "Name", "Korvanta \"Gold\" C:\\Games"));
  EXPECT_EQ(W_OK, W_RegSetDword(key, "Count", 0x1b));
  EXPECT_EQ(W_OK, W_RegSetString(key, "Empty", nullptr));
  EXPECT_EQ(W_OK, W_RegSetDword(key, "Count", 0xFFFFFFFFu));  // replaces

  EXPECT_EQ("Korvanta \"Gold\" C:\\Games", ReadString(key, "Name"));
  uint32_t size = 0;
  ASSERT_EQ(W_OK, W_RegGetValueSize(key, "Name", &size));
  // Without the escapes the text has 24 characters, so 25 bytes are reported.
  EXPECT_EQ(25u, size);  // text and terminator
  ASSERT_EQ(W_OK, W_RegGetValueSize(key, "Empty", &size));
  // The null string was stored as empty text, which still counts its terminator.
  EXPECT_EQ(1u, size);
  uint32_t number = 0;
  ASSERT_EQ(W_OK, W_RegGetValue(key, "Count", &number, sizeof number));
  EXPECT_EQ(0xFFFFFFFFu, number);
  // Names of values are matched without regard to case, as keys are.
  ASSERT_EQ(W_OK, W_RegGetValue(key, "COUNT", &number, sizeof number));
  EXPECT_EQ(W_OK, W_RegCloseKey(key));

  // The first handle is closed by now, so the value has to come from the stored key, which is
  // found although both path parts differ in case.
  const W_Handle again = W_RegOpenKey((testKey_ + "\\PRODUCT\\version info").c_str());
  ASSERT_NE(0u, again);
  EXPECT_EQ("Korvanta \"Gold\" C:\\Games", ReadString(again, "Name"));
  EXPECT_EQ(W_OK, W_RegDeleteValue(again, "Name"));
  // A second delete of the same value is a failure, not a silent success.
  EXPECT_EQ(W_ERR_GENERAL, W_RegDeleteValue(again, "Name"));
  EXPECT_EQ("<missing>", ReadString(again, "Name"));
  EXPECT_EQ(0, W_RegCloseKey(again));
}

TEST_F(RegistryTest, BadInputFailsWithTheDocumentedResult) {
  const W_Handle key = W_RegCreateKey(testKey_.c_str());
  ASSERT_NE(0u, key);
  W_RegSetString(key, "Long", "0123456789");
  // The stored text takes 11 bytes with its terminator, so four are too few. The marks reveal
  // whether a refused read copied the part that would have fitted.
  char small[4] = {'#', '#', '#', '#'};
  uint32_t size = 77;
  const std::string longName(16384, 'v');
  // The calls run while the array is being initialised, in the order listed, and the loop below
  // merely compares their results. That is why the key must be open before the table, and why the
  // two output variables can be checked once after it.
  struct Case {
    const char* what;
    W_Result got;
    W_Result want;
  } cases[] = {
      {"string with null name", W_RegSetString(key, nullptr, "x"), W_ERR_PARAM},
      {"dword with null name", W_RegSetDword(key, nullptr, 1), W_ERR_PARAM},
      {"value too long for buffer", W_RegGetValue(key, "Long", small, sizeof small), W_ERR_GENERAL},
      {"missing value", W_RegGetValue(key, "Nope", small, sizeof small), W_ERR_GENERAL},
      {"null buffer", W_RegGetValue(key, "Long", nullptr, 100), W_ERR_GENERAL},
      {"size of missing value", W_RegGetValueSize(key, "Nope", &size), W_ERR_GENERAL},
      {"value name over 16383", W_RegSetDword(key, longName.c_str(), 1), W_ERR_GENERAL},
      {"value on key 0", W_RegSetDword(0, "x", 1), W_ERR_GENERAL},
      {"delete of a missing key", W_RegDeleteKey((testKey_ + "\\none").c_str()), W_ERR_GENERAL},
      {"tree of a missing key", W_RegDeleteTree((testKey_ + "\\none").c_str()), W_ERR_GENERAL},
      {"tree of null", W_RegDeleteTree(nullptr), W_ERR_GENERAL},
      {"tree of the root", W_RegDeleteTree(""), W_ERR_GENERAL},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, c.got) << c.what;
  EXPECT_EQ(0, std::memcmp(small, "####", 4));  // nothing written past or into the buffer
  EXPECT_EQ(77u, size);
  EXPECT_EQ(0u, W_RegCreateKey(nullptr));
  EXPECT_EQ(0u, W_RegCreateKey(""));
  EXPECT_EQ(0u, W_RegOpenKey(nullptr));
  EXPECT_EQ(0u, W_RegOpenKey((testKey_ + "\\none").c_str()));
  // Windows allows 255 characters in one part of a key path, so 256 is the first length to be
  // refused.
  EXPECT_EQ(0u, W_RegCreateKey((testKey_ + "\\" + std::string(256, 'k')).c_str()));
  EXPECT_EQ(W_OK, W_RegCloseKey(key));
  EXPECT_NE(0, W_RegCloseKey(0));
}

// Builds the test key with A below it, B and B2 below A, and C below B. Each key also gets two
// values, so the deletions have to deal with values as well as subkeys.
TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndDeleteTreeTakesThreeLevels) {
  for (const char* sub : {"", "\\A", "\\A\\B", "\\A\\B\\C", "\\A\\B2"}) {
    const W_Handle key = W_RegCreateKey((testKey_ + sub).c_str());
    ASSERT_NE(0u, key) << sub;
    EXPECT_EQ(W_OK, W_RegSetString(key, "Level", sub));
    EXPECT_EQ(W_OK, W_RegSetDword(key, "Number", 5));
    W_RegCloseKey(key);
  }
  // B still holds C, so the plain delete refuses it. B2 has no subkey, and its two values do not
  // stand in the way.
  EXPECT_EQ(W_ERR_GENERAL, W_RegDeleteKey((testKey_ + "\\A\\B").c_str()));
  EXPECT_EQ(W_OK, W_RegDeleteKey((testKey_ + "\\A\\B2").c_str()));
  EXPECT_EQ(0u, W_RegOpenKey((testKey_ + "\\A\\B2").c_str()));

  // This handle stays open across the tree delete, so the delete has to succeed on a key that is
  // in use.
  const W_Handle held = W_RegOpenKey((testKey_ + "\\A\\B\\C").c_str());
  ASSERT_NE(0u, held);
  EXPECT_EQ(W_OK, W_RegDeleteTree((testKey_ + "\\A").c_str()));
  for (const char* sub : {"\\A", "\\A\\B", "\\A\\B\\C"})
    EXPECT_EQ(0u, W_RegOpenKey((testKey_ + sub).c_str())) << sub;
  // A handle on a deleted key no longer reaches values.
  EXPECT_EQ(W_ERR_GENERAL, W_RegSetDword(held, "After", 1));
  W_RegCloseKey(held);
  const W_Handle top = W_RegOpenKey(testKey_.c_str());
  ASSERT_NE(0u, top);
  // The top key stored its own empty suffix. An empty result therefore proves that the value
  // survived, since a lost one would read as "<missing>".
  EXPECT_EQ("", ReadString(top, "Level"));
  W_RegCloseKey(top);
  EXPECT_EQ(W_OK, W_RegDeleteTree(testKey_.c_str()));
  EXPECT_EQ(0u, W_RegOpenKey(testKey_.c_str()));
}

// ---- Two processes -----------------------------------------------------------------------------

struct ChildRun {
  std::vector<std::string> args;
  // Starts at -1, so a child that never ran cannot pass for one that exited with 0. It is read
  // after the thread has been waited for.
  int exitCode;
};

// Thread entry that blocks until its child process ends. The outcome goes back through the struct,
// which the caller owns and must keep alive until the thread is done; the thread's own result says
// nothing.
uint32_t RunChild(void* raw) {
  auto* run = static_cast<ChildRun*>(raw);
  run->exitCode = kvtest::RunProcess(KV_PLATFORM_CHILD, run->args);
  return 0;
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 60;
  ChildRun runs[2] = {{{"regwrite", testKey_, "first", std::to_string(kValues)}, -1},
                      {{"regwrite", testKey_, "second", std::to_string(kValues)}, -1}};
  W_Handle threads[2];
  // One thread per child lets both processes write to the same key at the same time.
  for (int i = 0; i < 2; ++i) threads[i] = W_ThreadCreate(RunChild, &runs[i]);
  for (W_Handle t : threads) {
    ASSERT_EQ(W_OK, W_ThreadWait(t, W_INFINITE));
    W_ThreadClose(t);
  }
  ASSERT_EQ(0, runs[0].exitCode);
  ASSERT_EQ(0, runs[1].exitCode);
  const W_Handle key = W_RegOpenKey(testKey_.c_str());
  ASSERT_NE(0u, key);
  // The prefixes keep the names apart, first0 to first59 and second0 to second59, so all 120
  // values must be present. One writer overwriting the other's state would leave gaps.
  for (const char* prefix : {"first", "second"}) {
    for (int i = 0; i < kValues; ++i) {
      const std::string name = prefix + std::to_string(i);
      uint32_t value = 0;
      ASSERT_EQ(W_OK, W_RegGetValue(key, name.c_str(), &value, sizeof value)) << name;
      EXPECT_EQ(static_cast<uint32_t>(i), value);
    }
  }
  W_RegCloseKey(key);
}

TEST_F(RegistryTest, AValueWrittenByOneProcessIsReadByTheNext) {
  const W_Handle key = W_RegCreateKey(testKey_.c_str());
  ASSERT_EQ(W_OK, W_RegSetString(key, "Path", "C:\\Games\\Korvanta"));
  W_RegCloseKey(key);
  EXPECT_EQ(0, kvtest::RunProcess(KV_PLATFORM_CHILD, {"regread", testKey_, "Path", "C:\\Games\\Korvanta"}));
  // A differing text must give exit code 1, which shows that the child really compares and that
  // the 0 above was earned.
  EXPECT_EQ(1, kvtest::RunProcess(KV_PLATFORM_CHILD, {"regread", testKey_, "Path", "C:\\Other"}));
}

}  // namespace
