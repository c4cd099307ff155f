// The JPEG reader on libjpeg's decompression interface, with a data source over the reader's
// byte source and an error manager that returns a fatal decoding error to the reader (setjmp /
// longjmp) instead of ending the process.
//
// Nothing in LoadJPEG between setjmp and the end may need a destructor: a longjmp skips them.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jerror.h>
#include <jpeglib.h>

#include "guib/graphics/guib_image.h"
#include "guib/graphics/image_reader.h"

namespace {

constexpr uint32_t kInputBuffer = 32768;

struct iErrorManager {
  jpeg_error_mgr pub;  // first: libjpeg knows only this part
  jmp_buf jump;
};

void iErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<iErrorManager*>(cinfo->err)->jump, 1); }

// Warnings and traces go to the diagnostics hook, never to a console.
void iOutputMessage(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  W_Report(W_TAG_GUIB_OBJECTS, cinfo->err->msg_code, text);
}

// The progress monitor runs before each step of the input side, so it sees every scan begin
// before any of its data is decoded: there the scan's blocks are added to the work done.
struct iWorkBound {
  jpeg_progress_mgr pub;  // first: libjpeg knows only this part
  int scan;               // the last scan counted
  uint64_t blocks;        // blocks of all scans counted so far
  uint64_t limit;
};

void iRefuse(j_common_ptr cinfo, const char* why) {
  W_Report(W_TAG_GUIB_OBJECTS, 0, why);
  iErrorExit(cinfo);
}

void iProgress(j_common_ptr cinfo) {
  const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* bound = reinterpret_cast<iWorkBound*>(cinfo->progress);
  if (dinfo->input_scan_number > GUIB_IMAGE_MAX_JPEG_SCANS) iRefuse(cinfo, "JPEG: too many scans");
  if (dinfo->input_scan_number == bound->scan) return;
  bound->scan = dinfo->input_scan_number;
  bound->blocks += uint64_t(dinfo->MCUs_per_row) * dinfo->MCU_rows_in_scan * uint64_t(dinfo->blocks_in_MCU);
  if (bound->blocks > bound->limit) iRefuse(cinfo, "JPEG: scans pass over the picture too often");
}

// The work bound of a picture whose header has been read.
uint64_t iWorkLimit(j_decompress_ptr cinfo) {
  uint64_t blocks = 0;
  for (int i = 0; i < cinfo->num_components; ++i)
    blocks += uint64_t(cinfo->comp_info[i].width_in_blocks) * cinfo->comp_info[i].height_in_blocks;
  const uint64_t passes = blocks * GUIB_IMAGE_MAX_JPEG_PASSES;
  return passes > GUIB_IMAGE_MIN_JPEG_WORK ? passes : GUIB_IMAGE_MIN_JPEG_WORK;
}

struct iSourceManager {
  jpeg_source_mgr pub;  // first: libjpeg knows only this part
  c_GUIB_ImageSource* source;
  JOCTET* buffer;
  bool startOfFile;
};

void iInitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<iSourceManager*>(cinfo->src)->startOfFile = true;
}

boolean iFillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<iSourceManager*>(cinfo->src);
  uint32_t n = src->source->Read(src->buffer, kInputBuffer);
  if (n == 0 || n > kInputBuffer) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A file that ends early: the decoder finishes the picture from what it has.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = JOCTET(0xFF);
    src->buffer[1] = JOCTET(JPEG_EOI);
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  src->startOfFile = false;
  return TRUE;
}

void iSkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (size_t(count) > src->bytes_in_buffer) {
    count -= long(src->bytes_in_buffer);
    iFillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}

void iTermSource(j_decompress_ptr) {}

void iAttachSource(j_decompress_ptr cinfo, c_GUIB_ImageSource* source) {
  auto* src = static_cast<iSourceManager*>(
      cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(iSourceManager)));
  src->buffer = static_cast<JOCTET*>(
      cinfo->mem->alloc_small(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kInputBuffer));
  src->source = source;
  src->startOfFile = true;
  src->pub.init_source = iInitSource;
  src->pub.fill_input_buffer = iFillInputBuffer;
  src->pub.skip_input_data = iSkipInputData;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = iTermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  cinfo->src = &src->pub;
}

}  // namespace

int GUIB_LoadJPEG(c_GUIB_ImageSource& source, GUIB_ImageData* out) {
  if (!out) return 0;
  jpeg_decompress_struct cinfo{};
  iErrorManager error;
  iWorkBound bound{};
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = iErrorExit;
  error.pub.output_message = iOutputMessage;
  uint8_t* volatile pixels = nullptr;
  if (setjmp(error.jump)) {
    std::free(pixels);
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  // Without backing store, a limit makes an oversized request a decoding error.
  cinfo.mem->max_memory_to_use = long(GUIB_IMAGE_MAX_JPEG_MEMORY);
  bound.pub.progress_monitor = iProgress;
  bound.limit = GUIB_IMAGE_MIN_JPEG_WORK;
  cinfo.progress = &bound.pub;
  iAttachSource(&cinfo, &source);

  uint32_t size = 0;
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
    bound.limit = iWorkLimit(&cinfo);
    pixels = GUIB_iAllocImage(cinfo.image_width, cinfo.image_height, 3, &size);
  }
  if (!pixels) iErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
  // Greyscale files are expanded to RGB as well; colour spaces without a conversion to RGB
  // (CMYK) fail in jpeg_start_decompress.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3 || cinfo.output_width != cinfo.image_width ||
      cinfo.output_height != cinfo.image_height)
    iErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
  const size_t rowBytes = size_t(cinfo.output_width) * 3;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels + cinfo.output_scanline * rowBytes;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) iErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  jpeg_finish_decompress(&cinfo);

  out->width = int32_t(cinfo.image_width);
  out->height = cinfo.image_height;
  out->flags = 0;
  out->size = size;
  out->bytesPerPixel = 3;
  out->pixels = pixels;
  jpeg_destroy_decompress(&cinfo);
  return 1;
}
