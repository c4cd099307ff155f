// The version record: edition keys, date packing, and the open / get / set / close cycle against
// the registry (the machine's file natively, Wine's registry under Wine).
#include <gtest/gtest.h>

#include <string>

#include "installer/inst_version.h"
#include "kv_test_support.h"
#include "platform/w_registry.h"

namespace {

TEST(VersionKeys, EditionNumbersNameTheirProductKeys) {
  const struct {
    int32_t edition;
    const char* key;
  } cases[] = {
      {0, "SOFTWARE\\Halvorin\\Korvanta"},
      {1, "SOFTWARE\\Halvorin\\Korvanta RX MP Demo"},
      {2, "SOFTWARE\\Halvorin\\Korvanta preview"},
      {3, "SOFTWARE\\Halvorin\\Korvanta - unknown version"},
      {4, "SOFTWARE\\Halvorin\\Korvanta RX SP Demo"},
      {5, "SOFTWARE\\Halvorin\\Korvanta - unknown version"},
      {-1, "SOFTWARE\\Halvorin\\Korvanta - unknown version"},
  };
  for (const auto& c : cases) EXPECT_STREQ(INST_EditionKey(c.edition), c.key) << c.edition;
}

TEST(VersionKeys, PackedTimesCutEachPartToItsBits) {
  const struct {
    int32_t a, b, c;
    uint32_t packed;
  } cases[] = {
      {4, 2, 27, 0x1B266},
      {2010, 1, 1, 0x113C},  // the year keeps its low 8 bits after adding 98
      {0, 0, 0, 0x62},
      {0, 16, 32, 0x62},     // b and c one past their widths vanish
      {157, 15, 31, 0x1FF00 | ((157 + 98) & 0xFF)},
      {-98, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(INST_PackVersionTime(c.a, c.b, c.c), c.packed) << c.a << "." << c.b << "." << c.c;
}

class VersionRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = kvtest::MakeScratchDir("ver");
    ASSERT_FALSE(scratch_.empty());
    kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
    product_ = "SOFTWARE\\KV_InstallerTest\\" + scratch_.substr(scratch_.find_last_of("/\\") + 1);
    record_ = product_ + "\\Version Info";
  }
  void TearDown() override {
    INST_VersionClose();
    W_RegDeleteTree(product_.c_str());
    W_RegDeleteKey("SOFTWARE\\KV_InstallerTest");
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch_);
  }

  // The stored value: "" for a missing one, the text of a string, the decimal number of a dword.
  std::string Stored(const char* name) const {
    const W_Handle key = W_RegOpenKey(record_.c_str());
    if (!key) return "";
    uint32_t size = 0;
    std::string out;
    if (W_RegGetValueSize(key, name, &size) == W_OK) {
      std::string data(size, '\0');
      W_RegGetValue(key, name, data.data(), size);
      if (std::string(name).find("name") != std::string::npos) {
        out = data.c_str();
      } else if (size == 4) {
        const auto* b = reinterpret_cast<const uint8_t*>(data.data());
        out = std::to_string(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
      }
    }
    W_RegCloseKey(key);
    return out;
  }
  void Store(const char* name, uint32_t value) const {
    const W_Handle key = W_RegCreateKey(record_.c_str());
    ASSERT_NE(key, 0u);
    EXPECT_EQ(W_RegSetDword(key, name, value), W_OK);
    W_RegCloseKey(key);
  }
  void StoreText(const char* name, const char* text) const {
    const W_Handle key = W_RegCreateKey(record_.c_str());
    ASSERT_NE(key, 0u);
    EXPECT_EQ(W_RegSetString(key, name, text), W_OK);
    W_RegCloseKey(key);
  }

  static constexpr const char* kNames[9] = {"Main version name", "Main version",  "Main version time",
                                            "Patch version name", "Patch version", "Patch version time",
                                            "Marketing line",     "Distribution",  "Language"};

  std::string scratch_;
  std::string product_;
  std::string record_;
};

TEST_F(VersionRecord, NoContextAndMissingKeysReadNothing) {
  INST_VersionInfo info{};
  const INST_VersionInfo other{};
  EXPECT_EQ(INST_VersionGet(&info), 0);
  EXPECT_EQ(INST_VersionSet(&other), 0);
  INST_VersionOpen("");  // nothing opens
  EXPECT_EQ(INST_VersionGet(&info), 0);
  INST_VersionOpen(product_.c_str());
  EXPECT_EQ(INST_VersionGet(&info), 0);  // the product is not installed
  INST_VersionClose();
  EXPECT_EQ(W_RegOpenKey(record_.c_str()), 0u);  // and closing wrote nothing
}

TEST_F(VersionRecord, ReadsOnceAndWritesNothingAfterOnlyReading) {
  StoreText("Main version name", "Korvanta 1.2");
  Store("Main version", 7);
  Store("Language", 3);
  INST_VersionOpen(product_.c_str());
  INST_VersionInfo info{};
  ASSERT_EQ(INST_VersionGet(&info), 1);
  EXPECT_STREQ(info.mainName, "Korvanta 1.2");
  EXPECT_EQ(info.patchName, nullptr);  // missing values are not errors
  EXPECT_EQ(info.mainVersion, 7u);
  EXPECT_EQ(info.mainTime, 0u);
  EXPECT_EQ(info.language, 3u);

  Store("Language", 9);  // changed behind the context's back: the second get does not read again
  INST_VersionInfo again{};
  ASSERT_EQ(INST_VersionGet(&again), 1);
  EXPECT_EQ(again.language, 3u);
  EXPECT_EQ(again.mainName, info.mainName);

  INST_VersionClose();
  EXPECT_EQ(Stored("Language"), "9");
  EXPECT_EQ(Stored("Marketing line"), "");
}

TEST_F(VersionRecord, SetWritesEveryValueOnCloseAndNamesOnlyWhenPresent) {
  const struct {
    const char* mainName;
    const char* patchName;
  } cases[] = {{"Korvanta", "Patch 3"}, {nullptr, nullptr}, {"Korvanta", nullptr}};
  for (const auto& c : cases) {
    W_RegDeleteTree(product_.c_str());
    // With and without a final backslash the record lands in the same key.
    const std::string path = c.patchName ? product_ + "\\" : product_;
    INST_VersionOpen(path.c_str());
    std::string mainName = c.mainName ? c.mainName : "";
    const INST_VersionInfo in{c.mainName ? mainName.c_str() : nullptr, 1, 0x1B266, c.patchName, 2, 0x113C, 5, 6, 7};
    ASSERT_EQ(INST_VersionSet(&in), 1);
    mainName.assign(mainName.size(), 'x');  // the context holds copies
    INST_VersionInfo got{};
    ASSERT_EQ(INST_VersionGet(&got), 1);
    if (c.mainName) {
      EXPECT_STREQ(got.mainName, c.mainName);
    } else {
      EXPECT_EQ(got.mainName, nullptr);
    }
    EXPECT_EQ(W_RegOpenKey(record_.c_str()), 0u) << "written before close";
    INST_VersionClose();

    const std::string expected[9] = {c.mainName ? c.mainName : "", "1", std::to_string(0x1B266),
                                     c.patchName ? c.patchName : "", "2", std::to_string(0x113C),
                                     "5", "6", "7"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(Stored(kNames[i]), expected[i]) << kNames[i];
  }
}

TEST_F(VersionRecord, OpeningAgainDropsTheUnwrittenRecord) {
  INST_VersionOpen(product_.c_str());
  const INST_VersionInfo in{"Lost", 1, 2, nullptr, 3, 4, 5, 6, 7};
  ASSERT_EQ(INST_VersionSet(&in), 1);
  INST_VersionOpen(product_.c_str());
  INST_VersionInfo got{};
  EXPECT_EQ(INST_VersionGet(&got), 0);  // a fresh context reads the (missing) key
  INST_VersionClose();
  EXPECT_EQ(W_RegOpenKey(record_.c_str()), 0u);

  // A key path too long to name leaves no context open rather than another key.
  INST_VersionOpen(product_.c_str());
  ASSERT_EQ(INST_VersionSet(&in), 1);
  INST_VersionOpen(std::string(300, 'K').c_str());
  EXPECT_EQ(INST_VersionSet(&in), 0);
  INST_VersionClose();
  EXPECT_EQ(W_RegOpenKey(record_.c_str()), 0u);
}

}  // namespace
