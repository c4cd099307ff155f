/*
 * Starts the library, exercises the environment object it hands out, and ends the library again.
 * The environment keeps numbered properties, a registry of widgets by ID and images by key, while
 * the caption table is reached through static calls and refilled at each start. Fonts and images
 * read from the environment carry a reference that the caller must release, which is why many
 * checks follow reference counts. The fixture starts without a default font to keep those counts
 * simple; the one test that needs the font starts and ends the library itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "guib/widgets/guib_captions.h"
#include "guib/widgets/guib_environment.h"
#include "tests/guib/font_fixture.h"
#include "tests/guib/guib_test_util.h"

using guibtest::Ref;

namespace {

// The library started without the default font, ended after each test.
class Environment : public ::testing::Test {
 protected:
  // A pointer to 0 asks for no default font, while a null pointer asks for one. The result 0 means
  // the library was started by this call.
  void SetUp() override {
    const int noFont = 0;
    ASSERT_EQ(GUIB_Init(&noFont, &env), 0);
    ASSERT_NE(env, nullptr);
  }
  // Ending the library resets IDs, properties and captions, so no test depends on what an earlier
  // one set.
  void TearDown() override { GUIB_Exit(); }

  // On success the caller owns a reference and must release it. Null means the property could not
  // be read.
  c_GUIB_Font* FontProperty(uint32_t index) {
    uintptr_t value = 0;
    return env->GetProperty(index, &value) == W_OK ? reinterpret_cast<c_GUIB_Font*>(value) : nullptr;
  }

  // Belongs to the library and is valid only until GUIB_Exit; a test that restarts the library
  // must fetch it again.
  c_GUIB_Environment* env = nullptr;
};

// Needs a terminated, non-null string. Characters from 128 up become '#', so expected texts can be
// plain literals.
std::string Narrow(const W_WChar* s) {
  std::string out;
  for (; *s; ++s) out += *s < 128 ? char(*s) : '#';
  return out;
}

// Widgets are only stored as pointers; any address stands for one.
c_GUIB_Window* Widget(int n) {
  // Four bytes give four distinct addresses, so n must be 0 to 3. The result must never be
  // dereferenced.
  static char storage[4];
  return reinterpret_cast<c_GUIB_Window*>(&storage[n]);
}

}  // namespace

TEST_F(Environment, InitTwiceHandsOutTheSameEnvironment) {
  c_GUIB_Environment* again = nullptr;
  // The result 1 means already started. The null would ask for a default font, but a second call
  // does not apply it, as the next read shows.
  EXPECT_EQ(GUIB_Init(nullptr, &again), 1);
  EXPECT_EQ(again, env);
  // The 7 is a marker: a failed read must leave the output as it was.
  uintptr_t value = 7;
  EXPECT_EQ(env->GetProperty(GUIB_EP_FONT_DEFAULT, &value), GUIB_ERR_NOT_SET);  // no font asked
  EXPECT_EQ(value, 7u);
}

TEST(EnvironmentInit, DefaultFontIsTheOnlyReferenceAndExitEndsTheLibrary) {
  c_GUIB_Environment* env = nullptr;
  ASSERT_EQ(GUIB_Init(nullptr, &env), 0);
  uintptr_t value = 0;
  ASSERT_EQ(env->GetProperty(GUIB_EP_FONT_DEFAULT, &value), W_OK);
  auto* font = reinterpret_cast<c_GUIB_Font*>(value);
  EXPECT_EQ(font->GetRefCount(), 2);  // the environment's and ours
  // 32 to 127 is 96 characters; the lower bound leaves room for a few without a glyph.
  EXPECT_GE(font->GetGlyphCount(), 90u);
  EXPECT_EQ(font->GetGlyph('a', nullptr), 1);
  EXPECT_EQ(font->GetGlyph(128, nullptr), 0);  // 32 to 127 only
  font->Release();
  GUIB_Exit();
  GUIB_Exit();  // not started: nothing
  const int noFont = 0;
  c_GUIB_Environment* fresh = nullptr;
  // 0 rather than 1 shows that the exit really cleared the started state.
  EXPECT_EQ(GUIB_Init(&noFont, &fresh), 0);  // started anew
  GUIB_Exit();
}

TEST_F(Environment, PropertyDefaultsAndBadIndices) {
  const std::pair<uint32_t, uintptr_t> defaults[] = {
      {0, 0xFF000000}, {1, 0xFF000000}, {3, 0xFF738447}, {4, 0xFFE0E0E0}, {5, 0xFFFFFFC0},
      {6, 0xFFFFFFFF}, {7, 0xFF000000}, {8, 0xD8A3BA69}, {9, 0xD8434F25}, {10, 0xD8A3BA69},
      {11, 0xD8C1E0A5}, {12, 0xD8004000}, {13, 0xD8434F25}, {14, 0xD8434F25}, {15, 0xFF000000},
      {16, 0xFFFFFFC0}, {20, 20}, {21, 10}, {22, 16}, {23, 24}, {24, 70}, {25, 18},
      {26, 0x80000000}, {27, 5}, {28, 0}, {31, 0}, {32, 0}, {35, 0}, {36, 250}, {37, 50},
  };
  for (const auto& [index, expected] : defaults) {
    // Starts at 1 so that a default of 0 passes only if it is actually written.
    uintptr_t value = 1;
    EXPECT_EQ(env->GetProperty(index, &value), W_OK) << index;
    EXPECT_EQ(value, expected) << index;
  }
  uintptr_t value = 5;
  // 2 is a gap inside the range, 38 is the first index past the end, and 1000 lies far beyond it.
  for (const uint32_t bad : {2u, 38u, 1000u}) {
    EXPECT_EQ(env->GetProperty(bad, &value), W_ERR_BADCODE);
    EXPECT_EQ(env->SetProperty(bad, 1), W_ERR_BADCODE);
  }
  EXPECT_EQ(value, 5u);
  EXPECT_EQ(env->SetProperty(GUIB_EP_TICK, 40), W_OK);
  EXPECT_EQ(env->GetProperty(GUIB_EP_TICK, &value), W_OK);
  EXPECT_EQ(value, 40u);
  // Cue properties hold any object pointer.
  EXPECT_EQ(env->SetProperty(GUIB_EP_CUE_4, reinterpret_cast<uintptr_t>(&value)), W_OK);
  // A plain local serves as the object here, so neither storing nor reading the property may
  // follow the pointer.
  EXPECT_EQ(env->GetProperty(GUIB_EP_CUE_4, &value), W_OK);
  EXPECT_EQ(value, reinterpret_cast<uintptr_t>(&value));
}

TEST_F(Environment, Font17IsSharedAnd18IsCopied) {
  auto font = guibtest::LayoutFont();
  ASSERT_EQ(env->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font.get())), W_OK);
  // One reference is the test's and one the environment's. The read below adds a third, released
  // straight away.
  EXPECT_EQ(font->GetRefCount(), 2);
  c_GUIB_Font* shared = FontProperty(GUIB_EP_FONT_DEFAULT);
  EXPECT_EQ(shared, font.get());
  shared->Release();
  // Setting the same font again keeps it alive.
  ASSERT_EQ(env->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font.get())), W_OK);
  // Still 2: the second set replaces the environment's reference instead of adding one.
  EXPECT_EQ(font->GetRefCount(), 2);

  ASSERT_EQ(env->SetProperty(GUIB_EP_FONT_2, reinterpret_cast<uintptr_t>(font.get())), W_OK);
  EXPECT_EQ(font->GetRefCount(), 2);  // not held
  c_GUIB_Font* copy = FontProperty(GUIB_EP_FONT_2);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, font.get());
  EXPECT_EQ(copy->GetGlyphCount(), font->GetGlyphCount());
  // The copy is held by the environment and by this test, independently of the original font.
  EXPECT_EQ(copy->GetRefCount(), 2);
  copy->Release();

  // Setting 0 clears the property and gives up the environment's reference.
  EXPECT_EQ(env->SetProperty(GUIB_EP_FONT_DEFAULT, 0), W_OK);
  EXPECT_EQ(font->GetRefCount(), 1);
  uintptr_t value = 0;
  EXPECT_EQ(env->GetProperty(GUIB_EP_FONT_DEFAULT, &value), GUIB_ERR_NOT_SET);
  EXPECT_EQ(env->GetProperty(GUIB_EP_FONT_3, &value), GUIB_ERR_NOT_SET);
}

TEST_F(Environment, AutomaticIdsAndTheRegistry) {
  // Relies on a freshly started library. Automatic IDs have the top bit set, which keeps them away
  // from small chosen ones such as 7.
  EXPECT_EQ(env->NewId(), 0x80000001u);
  EXPECT_EQ(env->NewId(), 0x80000002u);
  EXPECT_EQ(env->RegisterWindow(Widget(0), 7), W_OK);
  EXPECT_EQ(env->RegisterWindow(Widget(1), 7), GUIB_ERR_ID_IN_USE);
  EXPECT_EQ(env->RegisterWindow(Widget(1), 8), W_OK);
  EXPECT_EQ(env->FindRegistered(7), Widget(0));
  EXPECT_EQ(env->FindRegistered(8), Widget(1));
  EXPECT_EQ(env->FindRegistered(9), nullptr);
  // The widget that was refused ID 7 cannot unregister the one holding it.
  env->UnregisterWindow(Widget(1), 7);
  EXPECT_EQ(env->FindRegistered(7), Widget(0));
  env->UnregisterWindow(Widget(0), 7);
  EXPECT_EQ(env->FindRegistered(7), nullptr);
  // An ID is free for another widget once its holder has unregistered.
  EXPECT_EQ(env->RegisterWindow(Widget(2), 7), W_OK);
}

TEST_F(Environment, ImagesAreCopies) {
  Ref<c_GUIB_Bitmap> picture(new c_GUIB_Bitmap(2, 2));
  c_GUIB_Bitmap* out = nullptr;
  // With no image stored at all the error is W_ERR_EMPTY; further down, a missing key among stored
  // images gives W_ERR_NOTDONE.
  EXPECT_EQ(env->GetImage(1, &out), W_ERR_EMPTY);
  picture->SetColour(0xFFFF0000);
  picture->FillRect(0, 0, 2, 2);
  ASSERT_EQ(env->SetImage(1, picture.get()), W_OK);
  // The caller reloads its own bitmap for the next key.
  picture->SetColour(0xFF0000FF);
  picture->FillRect(0, 0, 2, 2);
  ASSERT_EQ(env->SetImage(2, picture.get()), W_OK);
  // The environment took copies, so it holds no reference to the caller's bitmap.
  EXPECT_EQ(picture->GetRefCount(), 1);

  ASSERT_EQ(env->GetImage(1, &out), W_OK);
  EXPECT_EQ(out->ReadPixel(1, 1), 0xFFFF0000u);
  EXPECT_EQ(out->GetRefCount(), 2);
  // Replacing key 1 releases the stored bitmap; ours stays valid.
  ASSERT_EQ(env->SetImage(1, picture.get()), W_OK);
  EXPECT_EQ(out->GetRefCount(), 1);
  EXPECT_EQ(out->ReadPixel(1, 1), 0xFFFF0000u);
  out->Release();
  ASSERT_EQ(env->GetImage(1, &out), W_OK);
  EXPECT_EQ(out->ReadPixel(0, 0), 0xFF0000FFu);
  out->Release();
  EXPECT_EQ(env->GetImage(3, &out), W_ERR_NOTDONE);
  EXPECT_EQ(env->SetImage(4, nullptr), W_ERR_PARAM);
}

TEST_F(Environment, CaptionTable) {
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(GUIB_CAPTION_OK)), "Ok");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(9)), "I agree");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(261)), "CD_ROM");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(262)), "RAM drive");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(10)), "");  // empty: the fallback, ""
  // The fallback is itself a table entry, so changing it changes what every empty or out-of-range
  // caption returns.
  GUI_MultiLanguage::SetA(GUIB_CAPTION_FALLBACK, "?!");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(10)), "?!");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(1001)), "?!");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(0xFFFFFFFF)), "?!");
  // A write past the table is ignored: reading 1001 still gives the fallback.
  GUI_MultiLanguage::SetA(1001, "past");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(1001)), "?!");
  GUI_MultiLanguage::SetA(GUIB_CAPTION_CANCEL, nullptr);  // cleared
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(GUIB_CAPTION_CANCEL)), "?!");
  GUI_MultiLanguage::SetW(GUIB_CAPTION_FREE, u"fr\u00e9i \u0416");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(GUIB_CAPTION_FREE)), "fr#i #");
  // SetW also updates the narrow text. The accented e fits in one byte, 0xE9; the Cyrillic letter
  // does not and becomes '?'.
  EXPECT_STREQ(GUI_MultiLanguage::GetA(GUIB_CAPTION_FREE), "fr\xe9i ?");
  // A new start fills the defaults again.
  GUIB_Exit();
  const int noFont = 0;
  ASSERT_EQ(GUIB_Init(&noFont, &env), 0);
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(GUIB_CAPTION_CANCEL)), "Cancel");
  EXPECT_EQ(Narrow(GUI_MultiLanguage::GetW(10)), "");
}
