// The JPEG reader beyond the fixtures: pictures encoded here with libjpeg (larger than the input
// buffer, with a marker to skip that spans buffers), corrupt files, and oversized headers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "tests/guib/image_test_util.h"
#include "tests/guib/jpeg_scans.h"

using imagetest::Decode;
using imagetest::Decoded;

namespace {

// width x height RGB, smooth enough for a close round trip at quality 100 without subsampling.
std::vector<uint8_t> TestPicture(uint32_t width, uint32_t height) {
  std::vector<uint8_t> rgb;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      rgb.insert(rgb.end(), {uint8_t(x), uint8_t(y), uint8_t((x + y) / 2)});
  return rgb;
}

std::vector<uint8_t> Encode(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height,
                            bool progressive, uint32_t appBytes) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 100, TRUE);
  for (int i = 0; i < cinfo.num_components; ++i) cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  if (appBytes) {
    const std::vector<uint8_t> app(appBytes, 0x5A);
    jpeg_write_marker(&cinfo, JPEG_APP0 + 4, app.data(), appBytes);
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(cinfo.next_scanline) * width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

void ExpectClose(const Decoded& d, const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height) {
  ASSERT_EQ(d.ok, 1);
  ASSERT_EQ(d.data.width, int32_t(width));
  ASSERT_EQ(d.data.height, height);
  ASSERT_EQ(d.data.bytesPerPixel, 3u);
  ASSERT_EQ(d.data.size, rgb.size());
  for (size_t i = 0; i < rgb.size(); ++i) ASSERT_NEAR(d.data.pixels[i], rgb[i], 3) << i;
}

TEST(JpegReader, LargeFilesThroughSmallReadsAndSkippedMarkers) {
  // Far larger than the 32 KB input buffer; a 60000-byte marker is skipped across refills.
  const uint32_t w = 300, h = 220;
  const std::vector<uint8_t> rgb = TestPicture(w, h);
  for (bool progressive : {false, true}) {
    const std::vector<uint8_t> file = Encode(rgb, w, h, progressive, 60000);
    ASSERT_GT(file.size(), 2u * 32768);
    for (uint32_t piece : {0u, 1000u, 1u}) {
      SCOPED_TRACE(testing::Message() << "progressive " << progressive << " piece " << piece);
      Decoded d;
      Decode(&d, file, GUIB_IMAGE_JPEG, piece);
      ExpectClose(d, rgb, w, h);
    }
  }
}

TEST(JpegReader, FatalErrorsReturnZeroWithNothingLeft) {
  const std::vector<uint8_t> rgb = TestPicture(16, 16);
  const std::vector<uint8_t> good = Encode(rgb, 16, 16, false, 0);
  // Offsets of the frame header's fields (SOF0: FF C0, length, precision, height, width, count).
  size_t sof = 0;
  while (sof + 1 < good.size() && !(good[sof] == 0xFF && good[sof + 1] == 0xC0)) ++sof;
  ASSERT_LT(sof + 10, good.size());
  auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + long(at));
    return v;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"empty file", {}},
      {"not a JPEG", std::vector<uint8_t>(100, 0x42)},
      {"start of image only", {0xFF, 0xD8}},
      {"ends inside the header", std::vector<uint8_t>(good.begin(), good.begin() + long(sof) + 4)},
      {"zero components", patched(sof + 9, {0})},
      {"precision 7", patched(sof + 4, {7})},
      {"height 0", patched(sof + 5, {0, 0})},
      {"60000 x 60000", patched(sof + 5, {0xEA, 0x60, 0xEA, 0x60})},
      {"16384 x 16384, over the byte limit", patched(sof + 5, {0x40, 0x00, 0x40, 0x00})},
      {"tables only", {0xFF, 0xD8, 0xFF, 0xD9}},
  };
  for (const auto& c : cases) {
    Decoded d;
    Decode(&d, c.bytes, GUIB_IMAGE_JPEG);
    EXPECT_EQ(d.ok, 0) << c.what;
    EXPECT_EQ(d.data.pixels, nullptr) << c.what;
  }
  // The unchanged file decodes: the cases above fail for what was changed.
  Decoded d;
  Decode(&d, good, GUIB_IMAGE_JPEG);
  ExpectClose(d, rgb, 16, 16);
}

// Scans without data cost a few bytes each but a pass over the picture each: the passes over
// the whole picture are bounded (and the scans of small pictures by the scan cap), and a file
// asking for more is refused whole.
TEST(JpegReader, DecodingWorkIsBoundedAcrossScans) {
  const struct {
    uint16_t width, height;
    int acScans;
    int ok;
  } cases[] = {
      {2048, 2048, GUIB_IMAGE_MAX_JPEG_PASSES - 1, 1},  // with the DC scan: exactly the bound
      {2048, 2048, GUIB_IMAGE_MAX_JPEG_PASSES, 0},
      {256, 256, GUIB_IMAGE_MAX_JPEG_SCANS - 1, 1},  // small: the scan cap
      {256, 256, GUIB_IMAGE_MAX_JPEG_SCANS, 0},
      {9000, 9000, 990, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.acScans << " AC scans");
    Decoded d;
    Decode(&d, imagetest::EmptyScansJpeg(c.width, c.height, c.acScans), GUIB_IMAGE_JPEG);
    ASSERT_EQ(d.ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(d.data.pixels, nullptr);
      continue;
    }
    ASSERT_EQ(d.data.width, c.width);
    ASSERT_EQ(d.data.size, uint32_t(c.width) * c.height * 3);
    for (uint32_t i = 0; i < d.data.size; i += 4099) ASSERT_EQ(d.data.pixels[i], 128) << i;
  }
}

}  // namespace
