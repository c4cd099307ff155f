/*
 * Tests the record store, a block of nested containers and data records, from both sides. Blocks
 * laid out by hand are read back through the store, and the store's own writer must produce the
 * same bytes, so an error shared by reader and writer cannot hide. Reading works on a current
 * scope: opening a container enters it, closing returns to its parent, and lookups see only direct
 * children. Further tests cover calls out of turn, the size limit, corrupt blocks, and bitmaps
 * saved to and loaded from a store.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_store.h"
#include "tests/guib/guib_test_util.h"

using guibtest::Ref;

namespace {

// Store bytes laid out by hand from the format's table, independent of the store's writer.
struct Bytes {
  // The bytes so far. The methods append to it and return the object so that calls chain, and the
  // corruption tests patch it directly by offset.
  std::vector<uint8_t> v;
  Bytes& u32(uint32_t x) {
    // Lowest byte first, whatever the byte order of the machine running the test.
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    return *this;
  }
  Bytes& raw(const std::string& s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
  // "./\." then type, id, header size, content size, flags.
  Bytes& container(uint32_t type, uint32_t id, const std::string& name, uint32_t contentSize) {
    v.insert(v.end(), {'.', '/', '\\', '.'});
    // The fixed part is 4 magic bytes and five 32-bit fields, 24 in all, and the name's closing
    // zero makes it 25 plus the name. The content size is taken from the caller unchecked, so a
    // test can state one that does not match what follows.
    u32(type).u32(id).u32(25 + uint32_t(name.size())).u32(contentSize).u32(1);
    raw(name);
    v.push_back(0);
    return *this;
  }
  Bytes& data(uint32_t number, const std::string& content) {
    v.insert(v.end(), {'.', '/', '\\', '.'});
    // A data record has type 0, flag 2 and no name, not even a closing zero, so its header is
    // exactly 24 bytes.
    u32(0).u32(number).u32(24).u32(uint32_t(content.size())).u32(2);
    return raw(content);
  }
};

Ref<c_GUIB_RecordStore> Load(const std::vector<uint8_t>& bytes) {
  return Ref<c_GUIB_RecordStore>(new c_GUIB_RecordStore(bytes.data(), bytes.size()));
}

std::string DataOf(c_GUIB_RecordStore* store, uint32_t number) {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  // A marker distinct from the empty string, since a record with no content is found and gives "".
  if (store->FindData(number, &data, &size) != W_OK) return "<missing>";
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A bitmap container "ab" (id 7) holding its two records and a nested container, then a data
// record at the top level.
std::vector<uint8_t> Fixture() {
  // The explicit length is needed because the literal contains zero bytes and would otherwise end
  // at the first. As four little-endian numbers it reads 0, 0, 2, 1, the last two being width and
  // height.
  const std::string sizes("\0\0\0\0\0\0\0\0\2\0\0\0\1\0\0\0", 16);
  const std::string pixels("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
  Bytes inner;
  inner.container(0x2000, 1, "", 24 + 2).data(9, "hi");
  Bytes block;
  // The content size counts the children's headers too: 40 for the sizes, 32 for the pixels and 51
  // for the nested container, 123 in all. With its own header of 27 the container ends at offset
  // 150, where data record 5 starts.
  block.container(0x1001, 7, "ab", uint32_t((24 + 16) + (24 + 8) + inner.v.size()))
      .data(1, sizes)
      .data(2, pixels);
  block.v.insert(block.v.end(), inner.v.begin(), inner.v.end());
  block.data(5, "top");
  return block.v;
}

TEST(Store, ReadsAHandLaidBlock) {
  const auto bytes = Fixture();
  // The header size follows the magic, type and id, 4 bytes each, so its low byte is at offset 12.
  ASSERT_EQ(bytes[0x0C], 27);  // header of a container named "ab"
  auto store = Load(bytes);
  EXPECT_EQ(DataOf(store.get(), 5), "top");
  EXPECT_EQ(store->OpenRecord(0x1001, 8), GUIB_ERR_STORE_NOT_FOUND);
  EXPECT_EQ(store->OpenRecord(0x2000, 1), GUIB_ERR_STORE_NOT_FOUND);  // nested deeper
  ASSERT_EQ(store->OpenRecord(0x1001, 7), W_OK);
  EXPECT_EQ(DataOf(store.get(), 2), std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8));
  EXPECT_EQ(DataOf(store.get(), 5), "<missing>");  // top level only
  ASSERT_EQ(store->OpenRecord(0x2000, 1), W_OK);
  EXPECT_EQ(DataOf(store.get(), 9), "hi");
  EXPECT_EQ(store->CloseRecord(), W_OK);
  EXPECT_EQ(store->CloseRecord(), W_OK);
  // Two containers were opened, so the third close finds none left. The store is back at the top
  // level, which the bitmap below relies on to find container 7.
  EXPECT_EQ(store->CloseRecord(), GUIB_ERR_STORE_NOT_OPEN);

  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(store.get(), 7));
  ASSERT_EQ(bitmap->GetWidth(), 2);
  ASSERT_EQ(bitmap->GetHeight(), 1);
  // The first four pixel bytes 11 22 33 44 form one little-endian value, so the first byte ends up
  // lowest.
  EXPECT_EQ(bitmap->ReadPixel(0, 0), 0x44332211u);
  EXPECT_EQ(bitmap->ReadPixel(1, 0), 0x88776655u);
}

TEST(Store, ListsTheRecordsOfAScope) {
  auto store = Load(Fixture());
  uint32_t cursor = 0;
  GUIB_RecordInfo info;
  ASSERT_EQ(store->NextRecord(&cursor, &info), W_OK);
  EXPECT_EQ(info.type, 0x1001u);
  EXPECT_EQ(info.headerSize, 27u);
  EXPECT_STREQ(info.name, "ab");
  const GUIB_RecordInfo bitmapRecord = info;
  ASSERT_EQ(store->NextRecord(&cursor, &info), W_OK);
  EXPECT_EQ(info.flags, GUIB_RF_DATA);
  EXPECT_EQ(info.id, 5u);
  EXPECT_EQ(store->NextRecord(&cursor, &info), GUIB_ERR_STORE_NOT_FOUND);
  ASSERT_EQ(store->OpenRecordAt(bitmapRecord), W_OK);
  // A cursor belongs to the scope it walked, so it starts again at 0 after a container is entered.
  // The three records are the sizes, the pixels and the nested container.
  cursor = 0;
  int records = 0;
  while (store->NextRecord(&cursor, &info) == W_OK) ++records;
  EXPECT_EQ(records, 3);
  GUIB_RecordInfo made = bitmapRecord;
  made.offset += 1;  // not a record of this scope
  EXPECT_EQ(store->OpenRecordAt(made), GUIB_ERR_STORE_NOT_FOUND);
}

// Entering by a listed record takes only containers that a walk of the current scope reaches:
// not a record nested deeper, not a data record, not one behind a corrupt record; and a walk
// made before the block grew is not reused after it.
TEST(Store, OpenRecordAtEntersOnlyContainersOfTheScope) {
  auto bytes = Fixture();
  const uint32_t inner = 27 + 40 + 32;  // the nested container's offset
  Bytes tail;
  // The four stray bytes stand where a header should start, so a walk stops there and does not
  // reach the well-formed container after them.
  tail.raw("junk").container(0x3000, 2, "", 0);
  bytes.insert(bytes.end(), tail.v.begin(), tail.v.end());
  auto store = Load(bytes);
  std::vector<GUIB_RecordInfo> top;
  uint32_t cursor = 0;
  GUIB_RecordInfo info;
  while (store->NextRecord(&cursor, &info) == W_OK) top.push_back(info);
  // The listing loop ends on any status but W_OK, so the junk ends it just as the end of the block
  // would.
  ASSERT_EQ(top.size(), 2u);
  GUIB_RecordInfo nested = top[0];
  nested.offset = inner;
  GUIB_RecordInfo behindJunk = top[0];
  // The last container has an empty name and no content, so it is just its 25-byte header at the
  // very end.
  behindJunk.offset = uint32_t(bytes.size() - 25);
  // The top-level walk steps from offset 0 to 150 and passes 99 without stopping there, hence not
  // found. The offset behind the junk lies past the point where the walk fails, hence corrupt.
  EXPECT_EQ(store->OpenRecordAt(nested), GUIB_ERR_STORE_NOT_FOUND);
  EXPECT_EQ(store->OpenRecordAt(top[1]), GUIB_ERR_STORE_NOT_FOUND);  // data record 5
  EXPECT_EQ(store->OpenRecordAt(behindJunk), GUIB_ERR_STORE_CORRUPT);
  for (int round = 0; round < 2; ++round) {  // the second time from the walk kept
    ASSERT_EQ(store->OpenRecordAt(top[0]), W_OK);
    // The same info is accepted once its parent is the current scope. Only its offset was changed
    // and the type and id are still the outer container's, yet record 9 is found, so the offset
    // decides which container is entered.
    EXPECT_EQ(store->OpenRecordAt(nested), W_OK);
    EXPECT_EQ(DataOf(store.get(), 9), "hi");
    EXPECT_EQ(store->CloseRecord(), W_OK);
    EXPECT_EQ(store->CloseRecord(), W_OK);
  }

  Ref<c_GUIB_RecordStore> written(new c_GUIB_RecordStore());
  ASSERT_EQ(written->BeginRecord(0x1001, 1, nullptr), W_OK);
  ASSERT_EQ(written->CloseRecord(), W_OK);
  cursor = 0;
  ASSERT_EQ(written->NextRecord(&cursor, &info), W_OK);
  ASSERT_EQ(written->OpenRecordAt(info), W_OK);
  ASSERT_EQ(written->CloseRecord(), W_OK);
  ASSERT_EQ(written->BeginRecord(0x1001, 2, nullptr), W_OK);
  ASSERT_EQ(written->CloseRecord(), W_OK);
  // The cursor still stands at the end of record 1, where record 2 now begins, so the walk goes on
  // without a reset.
  ASSERT_EQ(written->NextRecord(&cursor, &info), W_OK);
  EXPECT_EQ(info.id, 2u);
  EXPECT_EQ(written->OpenRecordAt(info), W_OK);
}

TEST(Store, WriterProducesTheFormatsBytes) {
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore());
  ASSERT_EQ(store->BeginRecord(0x1001, 7, "ab"), W_OK);
  ASSERT_EQ(store->WriteDataRecord(1, "\0\0\0\0\0\0\0\0\2\0\0\0\1\0\0\0", 16), W_OK);
  // Writing the pixels in two pieces must give one record of 8 bytes, the same as in the fixture.
  ASSERT_EQ(store->BeginData(2), W_OK);
  ASSERT_EQ(store->WriteData("\x11\x22\x33\x44", 4), W_OK);
  ASSERT_EQ(store->WriteData("\x55\x66\x77\x88", 4), W_OK);
  ASSERT_EQ(store->EndData(), W_OK);
  ASSERT_EQ(store->BeginRecord(0x2000, 1, nullptr), W_OK);
  ASSERT_EQ(store->WriteDataRecord(9, "hi", 2), W_OK);
  ASSERT_EQ(store->CloseRecord(), W_OK);
  EXPECT_EQ(store->IsWriting(), 1);
  const uint8_t* block;
  uint32_t size;
  // The block is not handed out while a container is open for writing. Closing the nested one was
  // not enough, as the outer one is still open.
  EXPECT_EQ(store->GetBlock(&block, &size), GUIB_ERR_STORE_MODE);
  ASSERT_EQ(store->CloseRecord(), W_OK);
  EXPECT_EQ(store->IsWriting(), 0);
  ASSERT_EQ(store->WriteDataRecord(5, "top", 3), W_OK);
  ASSERT_EQ(store->GetBlock(&block, &size), W_OK);
  // Equality also shows that a null name is written like the empty one the fixture uses for the
  // nested container.
  EXPECT_EQ(std::vector<uint8_t>(block, block + size), Fixture());
}

TEST(Store, WrittenRecordsReadBackAfterwards) {
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore());
  ASSERT_EQ(store->BeginRecord(3, 4, ""), W_OK);
  ASSERT_EQ(store->WriteDataRecord(1, "first", 5), W_OK);
  ASSERT_EQ(store->WriteDataRecord(2, "", 0), W_OK);
  ASSERT_EQ(store->CloseRecord(), W_OK);
  ASSERT_EQ(store->OpenRecord(3, 4), W_OK);
  EXPECT_EQ(DataOf(store.get(), 1), "first");
  // An empty record counts as present: a failed lookup would give "<missing>" here.
  EXPECT_EQ(DataOf(store.get(), 2), "");
}

TEST(Store, OperationsOutOfTurnAreRefused) {
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore());
  EXPECT_EQ(store->CloseRecord(), GUIB_ERR_STORE_NOT_OPEN);
  EXPECT_EQ(store->WriteData("x", 1), GUIB_ERR_STORE_NOT_OPEN);
  EXPECT_EQ(store->EndData(), GUIB_ERR_STORE_NOT_OPEN);
  ASSERT_EQ(store->BeginRecord(1, 1, nullptr), W_OK);
  // The lookup is refused because a container is being written, before it matters whether record 1
  // exists.
  EXPECT_EQ(store->FindData(1, nullptr, nullptr), GUIB_ERR_STORE_MODE);
  EXPECT_EQ(store->OpenRecord(1, 1), GUIB_ERR_STORE_MODE);
  ASSERT_EQ(store->BeginData(1), W_OK);
  EXPECT_EQ(store->BeginData(2), GUIB_ERR_STORE_MODE);
  EXPECT_EQ(store->BeginRecord(2, 2, nullptr), GUIB_ERR_STORE_MODE);
  EXPECT_EQ(store->CloseRecord(), GUIB_ERR_STORE_MODE);  // the data record first
  ASSERT_EQ(store->EndData(), W_OK);
  ASSERT_EQ(store->CloseRecord(), W_OK);

  // A container entered for reading takes no new records.
  ASSERT_EQ(store->OpenRecord(1, 1), W_OK);
  EXPECT_EQ(store->BeginData(3), GUIB_ERR_STORE_MODE);
  EXPECT_EQ(store->BeginRecord(3, 3, nullptr), GUIB_ERR_STORE_MODE);
}

TEST(Store, BlockDoesNotGrowPastItsReservation) {
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore());
  std::vector<uint8_t> big(size_t(16) << 20);
  ASSERT_EQ(store->WriteDataRecord(1, "x", 1), W_OK);
  // 25 bytes are taken, and 24 + 16777216 more do not fit.
  EXPECT_EQ(store->WriteDataRecord(2, big.data(), uint32_t(big.size())), W_ERR_MEMORY);
  const uint8_t* block;
  uint32_t size;
  ASSERT_EQ(store->GetBlock(&block, &size), W_OK);
  EXPECT_EQ(size, 25u);  // the failed record left nothing behind
  // This one brings the block to 25 + 24 + 16777116 = 16777165 bytes and fits. Together with the
  // refusal above, it pins the limit to within 100 bytes.
  EXPECT_EQ(store->WriteDataRecord(2, big.data(), uint32_t(big.size()) - 100), W_OK);
}

TEST(Store, CorruptBlocksAreRefusedNotFollowed) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    Bytes b;
    b.data(1, "abc");
    b.v[1] = 'X';
    cases.push_back({"bad magic", b.v});
  }
  {
    Bytes b;
    // The four bytes are a correct magic, so it is the missing rest of the header that must be
    // noticed.
    b.data(1, "abc").raw("./\\.");
    cases.push_back({"trailing bytes shorter than a header", b.v});
  }
  {
    Bytes b;
    b.data(1, "abc");
    b.v[0x0C] = 23;
    cases.push_back({"header size below 24", b.v});
  }
  {
    Bytes b;
    b.data(1, "abc");
    // The whole block is only 27 bytes: a header of 24 and 3 of content.
    b.v[0x0C] = 200;
    cases.push_back({"header past the block", b.v});
  }
  {
    Bytes b;
    b.data(1, "abc");
    b.v[0x10] = 4;
    cases.push_back({"content past the block", b.v});
  }
  {
    Bytes b;
    b.data(1, "abc");
    b.v[0x10] = 0xFF;
    b.v[0x11] = 0xFF;
    b.v[0x12] = 0xFF;
    // Added to the header size in 32 bits, this gives 24 + 0xFFFFFFFF = 23, which a plain check of
    // the sum against the block size would accept.
    b.v[0x13] = 0xFF;
    cases.push_back({"content size that wraps around", b.v});
  }
  {
    Bytes b;
    b.container(4, 4, "", 0);
    // With an empty name the closing zero at offset 24 is the header's last byte, so overwriting
    // it leaves no terminator inside the header.
    b.v[0x18] = 'n';  // the name runs past the header
    cases.push_back({"unterminated name", b.v});
  }
  for (const auto& c : cases) {
    auto store = Load(c.bytes);
    // No case contains data record 7, so the search cannot end early on a match and has to run
    // into the damage.
    EXPECT_EQ(store->FindData(7, nullptr, nullptr), GUIB_ERR_STORE_CORRUPT) << c.what;
    EXPECT_EQ(store->OpenRecord(4, 4), GUIB_ERR_STORE_CORRUPT) << c.what;
  }

  // A child claiming more content than its parent holds is caught inside the parent; the
  // store stays usable for other scopes.
  Bytes nested;
  // The outer size of 28 is right, 25 for the child's header and 3 for "xyz", while the child
  // claims 100. Entering the outer container therefore works, and a top-level walk can step over
  // the bad child to reach record 3.
  nested.container(1, 1, "", 25 + 3).container(2, 2, "", 100).raw("xyz");
  nested.data(3, "ok");
  auto store = Load(nested.v);
  ASSERT_EQ(store->OpenRecord(1, 1), W_OK);
  EXPECT_EQ(store->OpenRecord(2, 2), GUIB_ERR_STORE_CORRUPT);
  ASSERT_EQ(store->CloseRecord(), W_OK);
  EXPECT_EQ(DataOf(store.get(), 3), "ok");
}

TEST(Store, EmptyBlockHasNoRecords) {
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore(nullptr, 0));
  EXPECT_EQ(store->OpenRecord(0x1001, 0), GUIB_ERR_STORE_NOT_FOUND);
}

TEST(Store, BitmapRoundTripAndMismatchedPixelRecords) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(3, 2));
  // The six pixels all differ, so a swapped row or column would show in the comparison of 3 * 2 *
  // 4 = 24 bytes.
  for (int32_t i = 0; i < 6; ++i) bitmap->GetPixels()[i] = 0x01020304u * uint32_t(i + 1);
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore());
  ASSERT_EQ(bitmap->SaveToStore(store.get(), 42), W_OK);
  Ref<c_GUIB_Bitmap> loaded(new c_GUIB_Bitmap());
  ASSERT_EQ(loaded->LoadFromStore(store.get(), 42), 1);
  ASSERT_EQ(loaded->GetWidth(), 3);
  ASSERT_EQ(loaded->GetHeight(), 2);
  EXPECT_EQ(0, std::memcmp(loaded->GetPixels(), bitmap->GetPixels(), 24));
  EXPECT_EQ(loaded->LoadFromStore(store.get(), 43), 0);

  const std::string sizes("\0\0\0\0\0\0\0\0\2\0\0\0\2\0\0\0", 16);  // 2 x 2
  // A 2 x 2 picture needs 16 bytes, so these are one pixel short and one pixel over. Both must be
  // refused, not cut or padded.
  for (const std::string& pixels : {std::string(12, 'p'), std::string(20, 'p')}) {
    Bytes b;
    b.container(0x1001, 1, "", uint32_t(40 + 24 + pixels.size())).data(1, sizes).data(2, pixels);
    auto bad = Load(b.v);
    Ref<c_GUIB_Bitmap> target(new c_GUIB_Bitmap(1, 1));
    // Known contents set beforehand show that a failed load leaves the target's size and pixels as
    // they were.
    target->WritePixel(0, 0, 0xCAFEBABE);
    EXPECT_EQ(target->LoadFromStore(bad.get(), 1), 0) << pixels.size() << " pixel bytes";
    EXPECT_EQ(target->GetWidth(), 1);
    EXPECT_EQ(target->ReadPixel(0, 0), 0xCAFEBABEu);
    EXPECT_EQ(bad->CloseRecord(), GUIB_ERR_STORE_NOT_OPEN);  // the container was closed again
  }
}

}  // namespace
