// The BMP and TGA readers and the choice of reader by name: fixtures made by ImageMagick,
// compared pixel for pixel with the pictures they were made from, pictures laid out byte by byte
// from the formats' tables, and hostile headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "guib/graphics/guib_bitmap.h"
#include "tests/guib/guib_test_util.h"
#include "tests/guib/image_test_util.h"

using imagetest::Decode;
using imagetest::Decoded;
using imagetest::Put16;
using imagetest::Put32;

namespace {

TEST(ImageType, ExtensionAfterTheLastDotBehindTheLastBackslash) {
  struct Case {
    const char* name;
    int type;
  };
  const Case cases[] = {
      {"PIC.BMP", GUIB_IMAGE_BMP},
      {"pic.Tga", GUIB_IMAGE_TGA},
      {"pic.JePg", GUIB_IMAGE_JPEG},
      {"Icons\\pic.jpg", GUIB_IMAGE_JPEG},
      {"a.b\\c.d\\pic.tga", GUIB_IMAGE_TGA},
      {"pic.old.bmp", GUIB_IMAGE_BMP},
      {"pic.jpeg", GUIB_IMAGE_UNKNOWN},
      {"pic.", GUIB_IMAGE_UNKNOWN},
      {"pic", GUIB_IMAGE_UNKNOWN},
      {"dir.bmp\\pic", GUIB_IMAGE_UNKNOWN},
      {"pic.bm", GUIB_IMAGE_UNKNOWN},
      {"pic.bmpx", GUIB_IMAGE_UNKNOWN},
      {"pic.averyveryverylongextension", GUIB_IMAGE_UNKNOWN},
      {nullptr, GUIB_IMAGE_UNKNOWN},
  };
  for (const auto& c : cases) EXPECT_EQ(GUIB_ImageTypeOfName(c.name), c.type) << (c.name ? c.name : "null");
  EXPECT_EQ(GUIB_ImageTypeOf("JEPG"), GUIB_IMAGE_JPEG);
  EXPECT_EQ(GUIB_ImageTypeOf(""), GUIB_IMAGE_UNKNOWN);
  EXPECT_EQ(GUIB_ImageTypeOf(nullptr), GUIB_IMAGE_UNKNOWN);
}

// ---- Fixtures from independent encoders -----------------------------------------------------

struct FixtureCase {
  const char* file;
  int type;
  const char* source;    // the picture the fixture was made from
  uint32_t bytesPerPixel;
  uint32_t flags;
  int tolerance;         // per channel; 0 for the lossless formats
  bool fiveBits = false;  // the source holds k * 255 / 31 per channel; the reader gives k * 8
};

const FixtureCase kFixtures[] = {
    {"pic24.bmp", GUIB_IMAGE_BMP, "pic.ppm", 3, 0, 0},
    {"pic8.bmp", GUIB_IMAGE_BMP, "pic.ppm", 3, 0, 0},
    {"map.tga", GUIB_IMAGE_TGA, "pic.ppm", 3, 0, 0},
    {"true24.tga", GUIB_IMAGE_TGA, "pic.ppm", 3, 0, 0},
    {"true24_top.tga", GUIB_IMAGE_TGA, "pic.ppm", 3, 0, 0},
    {"true32.tga", GUIB_IMAGE_TGA, "alpha.pam", 4, GUIB_IMAGE_ALPHA, 0},
    {"true32_top.tga", GUIB_IMAGE_TGA, "alpha.pam", 4, GUIB_IMAGE_ALPHA, 0},
    {"true16.tga", GUIB_IMAGE_TGA, "true16.ppm", 3, 0, 0, true},
    {"grey.tga", GUIB_IMAGE_TGA, "grey.pgm", 3, 0, 0},
    {"map_rle.tga", GUIB_IMAGE_TGA, "pic.ppm", 3, 0, 0},
    {"true24_rle.tga", GUIB_IMAGE_TGA, "pic.ppm", 3, 0, 0},
    {"true32_rle.tga", GUIB_IMAGE_TGA, "alpha.pam", 4, GUIB_IMAGE_ALPHA, 0},
    {"grey_rle.tga", GUIB_IMAGE_TGA, "grey.pgm", 3, 0, 0},
    {"baseline.jpg", GUIB_IMAGE_JPEG, "smooth.ppm", 3, 0, 3},
    {"progressive.jpg", GUIB_IMAGE_JPEG, "smooth.ppm", 3, 0, 3},
    {"grey.jpg", GUIB_IMAGE_JPEG, "grey.pgm", 3, 0, 2},
};

void ExpectPicture(const GUIB_ImageData& image, const FixtureCase& c, const imagetest::Picture& expected) {
  ASSERT_EQ(uint32_t(image.width), expected.width);
  ASSERT_EQ(image.height, expected.height);
  ASSERT_EQ(image.bytesPerPixel, c.bytesPerPixel);
  ASSERT_EQ(expected.channels, c.bytesPerPixel);
  EXPECT_EQ(image.flags, c.flags);
  ASSERT_EQ(image.size, expected.bytes.size());
  int worst = 0;
  size_t worstAt = 0;
  for (size_t i = 0; i < expected.bytes.size(); ++i) {
    const int want = c.fiveBits ? (expected.bytes[i] * 31 + 127) / 255 * 8 : expected.bytes[i];
    const int d = std::abs(int(image.pixels[i]) - want);
    if (d > worst) worst = d, worstAt = i;
  }
  EXPECT_LE(worst, c.tolerance) << "pixel " << worstAt / c.bytesPerPixel << " channel " << worstAt % c.bytesPerPixel;
}

TEST(ImageFixtures, DecodeToTheirSourcePictures) {
  for (const auto& c : kFixtures) {
    SCOPED_TRACE(c.file);
    const imagetest::Picture expected = imagetest::ReadNetpbm(c.source);
    // Through a plain file, and from memory in pieces of 7 bytes.
    Decoded fromFile;
    c_GUIB_FileImageSource file(imagetest::FixturePath(c.file).c_str());
    ASSERT_TRUE(file.IsOpen());
    fromFile.ok = GUIB_LoadImageFrom(file, c.type, &fromFile.data);
    ASSERT_EQ(fromFile.ok, 1);
    ExpectPicture(fromFile.data, c, expected);

    Decoded inPieces;
    Decode(&inPieces, imagetest::ReadFixture(c.file), c.type, 7);
    ASSERT_EQ(inPieces.ok, 1);
    ExpectPicture(inPieces.data, c, expected);
  }
}

TEST(ImageFixtures, BitmapFromA24BitPictureIsOpaque) {
  Decoded d;
  Decode(&d, imagetest::ReadFixture("pic24.bmp"), GUIB_IMAGE_BMP);
  ASSERT_EQ(d.ok, 1);
  guibtest::Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap());
  ASSERT_EQ(bitmap->LoadFromImageData(d.data), 1);
  const imagetest::Picture pic = imagetest::ReadNetpbm("pic.ppm");
  for (uint32_t i = 0; i < pic.width * pic.height; ++i) {
    const uint8_t* rgb = &pic.bytes[i * 3];
    ASSERT_EQ(bitmap->GetPixels()[i], 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]) << i;
  }
}

TEST(ImageFixtures, TruncatedJpegDecodesToFullSize) {
  Decoded d;
  Decode(&d, imagetest::ReadFixture("truncated.jpg"), GUIB_IMAGE_JPEG);
  ASSERT_EQ(d.ok, 1);
  ASSERT_EQ(d.data.width, 17);
  ASSERT_EQ(d.data.height, 16u);
  ASSERT_EQ(d.data.size, 17u * 16 * 3);
  // The first row of blocks lies in the part that is there.
  const imagetest::Picture pic = imagetest::ReadNetpbm("smooth.ppm");
  for (size_t i = 0; i < 17 * 8 * 3; ++i) ASSERT_NEAR(d.data.pixels[i], pic.bytes[i], 3) << i;
}

// ---- BMP laid out byte by byte ---------------------------------------------------------------

std::vector<uint8_t> Bmp(int32_t width, int32_t height, uint32_t bitCount, uint32_t compression,
                         const std::vector<uint8_t>& body) {
  std::vector<uint8_t> v{'B', 'M'};
  Put32(v, uint32_t(54 + body.size()));
  Put32(v, 0);                                 // reserved
  Put32(v, bitCount == 8 ? 54 + 1024 : 54);    // data offset
  Put32(v, 40);
  Put32(v, uint32_t(width));
  Put32(v, uint32_t(height));
  Put16(v, 1);                                 // planes
  Put16(v, bitCount);
  Put32(v, compression);
  for (int i = 0; i < 5; ++i) Put32(v, 0);     // image size, resolutions, colour counts
  v.insert(v.end(), body.begin(), body.end());
  return v;
}

TEST(BmpReader, TwentyFourBitRowsArePaddedAndStoredBottomUp) {
  // 3 x 2: each stored row is 9 bytes of B, G, R and 3 bytes of padding; the bottom row first.
  const std::vector<uint8_t> body = {
      1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE,           // bottom row
      10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE,  // top row
  };
  Decoded d;
  Decode(&d, Bmp(3, 2, 24, 0, body), GUIB_IMAGE_BMP);
  ASSERT_EQ(d.ok, 1);
  EXPECT_EQ(d.data.width, 3);
  EXPECT_EQ(d.data.height, 2u);
  EXPECT_EQ(d.data.size, 18u);
  EXPECT_EQ(d.data.bytesPerPixel, 3u);
  EXPECT_EQ(d.data.flags, 0u);
  const std::vector<uint8_t> expected = {12, 11, 10, 15, 14, 13, 18, 17, 16, 3, 2, 1, 6, 5, 4, 9, 8, 7};
  EXPECT_EQ(std::vector<uint8_t>(d.data.pixels, d.data.pixels + 18), expected);
}

TEST(BmpReader, EightBitPaletteGivesTheSamePictureAsTwentyFourBits) {
  // 5 x 2 with colours i * 20, i * 20 + 1, i * 20 + 2 (R, G, B) for palette index i.
  std::vector<uint8_t> palette(1024, 0);
  for (int i = 0; i < 256; ++i) {
    palette[i * 4 + 0] = uint8_t(i * 20 + 2);  // B
    palette[i * 4 + 1] = uint8_t(i * 20 + 1);  // G
    palette[i * 4 + 2] = uint8_t(i * 20);      // R
    palette[i * 4 + 3] = 0x77;                 // unused
  }
  const uint8_t rows[2][5] = {{9, 8, 7, 255, 0}, {1, 2, 3, 4, 5}};  // bottom row first
  std::vector<uint8_t> body8 = palette, body24;
  for (const auto& row : rows) {
    body8.insert(body8.end(), row, row + 5);
    body8.insert(body8.end(), {0, 0, 0});  // 5 padded to 8
    for (uint8_t index : row) body24.insert(body24.end(), palette.begin() + index * 4, palette.begin() + index * 4 + 3);
    body24.push_back(0);  // 15 padded to 16
  }
  Decoded eight, twentyFour;
  Decode(&eight, Bmp(5, 2, 8, 0, body8), GUIB_IMAGE_BMP);
  Decode(&twentyFour, Bmp(5, 2, 24, 0, body24), GUIB_IMAGE_BMP);
  ASSERT_EQ(eight.ok, 1);
  ASSERT_EQ(twentyFour.ok, 1);
  ASSERT_EQ(eight.data.size, 30u);
  EXPECT_EQ(std::vector<uint8_t>(eight.data.pixels, eight.data.pixels + 30),
            std::vector<uint8_t>(twentyFour.data.pixels, twentyFour.data.pixels + 30));
  EXPECT_EQ(eight.data.pixels[0], 20);       // top-left is index 1
  EXPECT_EQ(eight.data.pixels[15 + 9], uint8_t(255 * 20));  // bottom row, fourth pixel: index 255
}

TEST(BmpReader, ShortFileDecodesWhatItHolds) {
  // 2 x 2 whose file ends after the bottom row and one pixel of the top row.
  const std::vector<uint8_t> body = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10};
  Decoded d;
  Decode(&d, Bmp(2, 2, 24, 0, body), GUIB_IMAGE_BMP);
  ASSERT_EQ(d.ok, 1);
  const std::vector<uint8_t> expected = {9, 8, 7, 0, 0, 0, 3, 2, 1, 6, 5, 4};
  EXPECT_EQ(std::vector<uint8_t>(d.data.pixels, d.data.pixels + 12), expected);
}

TEST(BmpReader, RefusesWhatItDoesNotRead) {
  const std::vector<uint8_t> pixel(16, 0);
  std::vector<uint8_t> wrongSignature = Bmp(1, 1, 24, 0, pixel);
  wrongSignature[1] = 'A';
  const std::vector<uint8_t> full = Bmp(1, 1, 24, 0, pixel);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"wrong signature", wrongSignature},
      {"header cut short", std::vector<uint8_t>(full.begin(), full.begin() + 40)},
      {"empty file", {}},
      {"RLE compression", Bmp(1, 1, 8, 1, pixel)},
      {"32 bits", Bmp(1, 1, 32, 0, pixel)},
      {"4 bits", Bmp(1, 1, 4, 0, pixel)},
      {"60000 x 60000", Bmp(60000, 60000, 24, 0, pixel)},
      {"16384 x 16384, over the byte limit", Bmp(16384, 16384, 24, 0, pixel)},
      {"top-down (negative height)", Bmp(1, -1, 24, 0, pixel)},
      {"negative width", Bmp(-1, 1, 24, 0, pixel)},
      {"no pixels", Bmp(0, 5, 24, 0, pixel)},
  };
  for (const auto& c : cases) {
    Decoded d;
    Decode(&d, c.bytes, GUIB_IMAGE_BMP);
    EXPECT_EQ(d.ok, 0) << c.what;
    EXPECT_EQ(d.data.pixels, nullptr) << c.what;
    EXPECT_EQ(d.data.bytesPerPixel, 0u) << c.what;
  }
}

// ---- TGA laid out byte by byte ---------------------------------------------------------------

struct TgaHeader {
  uint8_t idLength = 0, imageType = 2;
  uint16_t mapLength = 0;
  uint8_t mapEntryBits = 0;
  uint16_t width = 1, height = 1;
  uint8_t depth = 24, descriptor = 0;
};

std::vector<uint8_t> Tga(const TgaHeader& h, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> v{h.idLength, uint8_t(h.mapLength ? 1 : 0), h.imageType};
  Put16(v, 0);  // first map index
  Put16(v, h.mapLength);
  v.push_back(h.mapEntryBits);
  Put16(v, 0);  // x origin
  Put16(v, 0);  // y origin
  Put16(v, h.width);
  Put16(v, h.height);
  v.push_back(h.depth);
  v.push_back(h.descriptor);
  v.insert(v.end(), rest.begin(), rest.end());
  return v;
}

std::vector<uint8_t> Pixels(const Decoded& d) { return {d.data.pixels, d.data.pixels + d.data.size}; }

TEST(TgaReader, RunsAcrossRowEndsDecodeAsTheUncompressedForm) {
  // 3 x 3, bottom row first. Stored order: A A A | A B C | C C D (A red, B green, C blue, D grey).
  const uint8_t a[3] = {0, 0, 200}, b[3] = {0, 200, 0}, c[3] = {200, 0, 0}, dd[3] = {90, 90, 90};  // B, G, R
  std::vector<uint8_t> raw;
  for (const uint8_t* p : {a, a, a, a, b, c, c, c, dd}) raw.insert(raw.end(), p, p + 3);
  std::vector<uint8_t> rle;
  rle.push_back(0x80 | 3);  // run of 4 A: the first row and the next row's first pixel
  rle.insert(rle.end(), a, a + 3);
  rle.push_back(0x00 | 0);  // raw packet of 1: B
  rle.insert(rle.end(), b, b + 3);
  rle.push_back(0x80 | 2);  // run of 3 C: across the second row's end
  rle.insert(rle.end(), c, c + 3);
  rle.push_back(0x00 | 0);  // raw packet of 1: D
  rle.insert(rle.end(), dd, dd + 3);
  TgaHeader h;
  h.width = h.height = 3;
  Decoded plain, packed;
  Decode(&plain, Tga(h, raw), GUIB_IMAGE_TGA);
  h.imageType = 10;
  Decode(&packed, Tga(h, rle), GUIB_IMAGE_TGA);
  ASSERT_EQ(plain.ok, 1);
  ASSERT_EQ(packed.ok, 1);
  EXPECT_EQ(Pixels(packed), Pixels(plain));
  // Row 0 is the last stored row.
  const std::vector<uint8_t> expected = {0, 0, 200, 0, 0, 200, 90, 90, 90,  //
                                         200, 0, 0, 0, 200, 0, 0, 0, 200,   //
                                         200, 0, 0, 200, 0, 0, 200, 0, 0};
  EXPECT_EQ(Pixels(packed), expected);
  EXPECT_EQ(packed.data.bytesPerPixel, 3u);
}

TEST(TgaReader, SixteenBitPixelsAndTheImageIdIsSkipped) {
  TgaHeader h;
  h.idLength = 5;
  h.width = 4;
  h.depth = 16;
  h.descriptor = 0x20;
  std::vector<uint8_t> rest = {'h', 'e', 'l', 'l', 'o'};
  for (uint32_t v : {0x7FFFu, 0x7C00u, 0x801Fu, 0x0421u}) Put16(rest, v);
  Decoded d;
  Decode(&d, Tga(h, rest), GUIB_IMAGE_TGA);
  ASSERT_EQ(d.ok, 1);
  const std::vector<uint8_t> expected = {248, 248, 248, 248, 0, 0, 0, 0, 248, 8, 8, 8};
  EXPECT_EQ(Pixels(d), expected);
  h.depth = 15;
  Decoded fifteen;
  Decode(&fifteen, Tga(h, rest), GUIB_IMAGE_TGA);
  ASSERT_EQ(fifteen.ok, 1);
  EXPECT_EQ(Pixels(fifteen), expected);
}

TEST(TgaReader, ThirtyTwoBitsWithAlphaBottomLeftOrigin) {
  TgaHeader h;
  h.height = 2;
  h.depth = 32;
  h.descriptor = 8;  // 8 alpha bits, bottom row first
  Decoded d;
  Decode(&d, Tga(h, {1, 2, 3, 4, 5, 6, 7, 8}), GUIB_IMAGE_TGA);
  ASSERT_EQ(d.ok, 1);
  EXPECT_EQ(d.data.bytesPerPixel, 4u);
  EXPECT_EQ(d.data.flags, GUIB_IMAGE_ALPHA);
  EXPECT_EQ(Pixels(d), (std::vector<uint8_t>{7, 6, 5, 8, 3, 2, 1, 4}));
  // Without alpha bits the fourth byte is dropped; a 24-bit file claiming alpha is opaque.
  h.descriptor = 0;
  Decoded noAlpha;
  Decode(&noAlpha, Tga(h, {1, 2, 3, 4, 5, 6, 7, 8}), GUIB_IMAGE_TGA);
  ASSERT_EQ(noAlpha.ok, 1);
  EXPECT_EQ(Pixels(noAlpha), (std::vector<uint8_t>{7, 6, 5, 3, 2, 1}));
  h.descriptor = 8 | 0x20;
  h.depth = 24;
  Decoded claimed;
  Decode(&claimed, Tga(h, {1, 2, 3, 4, 5, 6}), GUIB_IMAGE_TGA);
  ASSERT_EQ(claimed.ok, 1);
  EXPECT_EQ(claimed.data.flags, GUIB_IMAGE_ALPHA);
  EXPECT_EQ(Pixels(claimed), (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST(TgaReader, ColourMapEntriesAndIndicesPastTheMap) {
  TgaHeader h;
  h.imageType = 1;
  h.width = 3;
  h.depth = 8;
  h.descriptor = 0x20;
  h.mapLength = 2;
  h.mapEntryBits = 24;
  Decoded d;
  Decode(&d, Tga(h, {10, 20, 30, 40, 50, 60, /* indices */ 1, 0, 9}), GUIB_IMAGE_TGA);
  ASSERT_EQ(d.ok, 1);
  EXPECT_EQ(Pixels(d), (std::vector<uint8_t>{60, 50, 40, 30, 20, 10, 0, 0, 0}));
  // 16-bit entries hold five bits per channel; an RLE run of mapped pixels.
  h.imageType = 9;
  h.mapEntryBits = 16;
  Decoded sixteen;
  Decode(&sixteen, Tga(h, {0xFF, 0x7F, 0x00, 0x7C, /* run of 3 */ 0x82, 1}), GUIB_IMAGE_TGA);
  ASSERT_EQ(sixteen.ok, 1);
  EXPECT_EQ(Pixels(sixteen), (std::vector<uint8_t>{248, 0, 0, 248, 0, 0, 248, 0, 0}));
}

TEST(TgaReader, ShortDataAndLongPacketsStopAtTheEnds) {
  TgaHeader h;
  h.width = 2;
  h.height = 2;
  h.descriptor = 0x20;
  Decoded shortData;
  Decode(&shortData, Tga(h, {1, 2, 3, 4, 5}), GUIB_IMAGE_TGA);  // one pixel and a part
  ASSERT_EQ(shortData.ok, 1);
  EXPECT_EQ(Pixels(shortData), (std::vector<uint8_t>{3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A run of 128 on a picture of 4 pixels fills the 4; a packet header without its value stops.
  h.imageType = 10;
  Decoded longRun;
  Decode(&longRun, Tga(h, {0xFF, 7, 8, 9}), GUIB_IMAGE_TGA);
  ASSERT_EQ(longRun.ok, 1);
  EXPECT_EQ(Pixels(longRun), (std::vector<uint8_t>{9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}));
  Decoded cutRun;
  Decode(&cutRun, Tga(h, {0x81, 7, 8, 9, 0x81, 1}), GUIB_IMAGE_TGA);
  ASSERT_EQ(cutRun.ok, 1);
  EXPECT_EQ(Pixels(cutRun), (std::vector<uint8_t>{9, 8, 7, 9, 8, 7, 0, 0, 0, 0, 0, 0}));
}

TEST(TgaReader, RefusesWhatItDoesNotRead) {
  auto with = [](auto change) {
    TgaHeader h;
    change(h);
    return Tga(h, std::vector<uint8_t>(64, 0x11));
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"type 0", with([](TgaHeader& h) { h.imageType = 0; })},
      {"type 4", with([](TgaHeader& h) { h.imageType = 4; })},
      {"type 32", with([](TgaHeader& h) { h.imageType = 32; })},
      {"mapped without a map", with([](TgaHeader& h) { h.imageType = 1, h.depth = 8; })},
      {"RLE mapped without a map", with([](TgaHeader& h) { h.imageType = 9, h.depth = 8; })},
      {"map of 8-bit entries", with([](TgaHeader& h) { h.imageType = 1, h.depth = 8, h.mapLength = 4, h.mapEntryBits = 8; })},
      {"RLE true colour, 16 bits", with([](TgaHeader& h) { h.imageType = 10, h.depth = 16; })},
      {"true colour, 8 bits", with([](TgaHeader& h) { h.depth = 8; })},
      {"grey, 0 bits", with([](TgaHeader& h) { h.imageType = 3, h.depth = 0; })},
      {"grey, 40 bits", with([](TgaHeader& h) { h.imageType = 3, h.depth = 40; })},
      {"65535 x 65535", with([](TgaHeader& h) { h.width = h.height = 65535; })},
      {"16384 x 16384 x 4, over the byte limit", with([](TgaHeader& h) { h.width = h.height = 16384, h.depth = 32, h.descriptor = 8; })},
      {"no pixels", with([](TgaHeader& h) { h.width = 0; })},
      {"header cut short", std::vector<uint8_t>{0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Decoded d;
    Decode(&d, c.bytes, GUIB_IMAGE_TGA);
    EXPECT_EQ(d.ok, 0) << c.what;
    EXPECT_EQ(d.data.pixels, nullptr) << c.what;
  }
  // At the side limit and within the byte limit a header is taken, even with no data behind it.
  Decoded large;
  Decode(&large, with([](TgaHeader& h) { h.width = 16384, h.height = 1024, h.imageType = 3, h.depth = 8, h.descriptor = 0x20; }), GUIB_IMAGE_TGA);
  EXPECT_EQ(large.ok, 1);
}

TEST(ImageSources, MemorySourceSkipsBothWaysWithinRange) {
  const uint8_t bytes[6] = {0, 1, 2, 3, 4, 5};
  c_GUIB_MemoryImageSource source(bytes, sizeof bytes);
  uint8_t b = 0;
  EXPECT_EQ(source.Skip(4), 1);
  EXPECT_EQ(source.Read(&b, 1), 1u);
  EXPECT_EQ(b, 4);
  EXPECT_EQ(source.Skip(-5), 1);
  EXPECT_EQ(source.Read(&b, 1), 1u);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(source.Skip(-2), 0);
  EXPECT_EQ(source.Skip(100), 1);  // past the end: reads give 0
  EXPECT_EQ(source.Read(&b, 1), 0u);
  c_GUIB_FileImageSource missing(imagetest::FixturePath("no such file.bmp").c_str());
  EXPECT_EQ(missing.IsOpen(), 0);
  EXPECT_EQ(missing.Read(&b, 1), 0u);
  Decoded d;
  EXPECT_EQ(GUIB_LoadImageFrom(missing, GUIB_IMAGE_BMP, &d.data), 0);
  EXPECT_EQ(GUIB_LoadImageFrom(missing, GUIB_IMAGE_BMP, nullptr), 0);
  EXPECT_EQ(GUIB_LoadImageFrom(missing, GUIB_IMAGE_UNKNOWN, &d.data), 0);
}

}  // namespace
