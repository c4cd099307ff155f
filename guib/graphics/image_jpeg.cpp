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

// A progressive file may have any number of scans, each a pass over all coefficients.
void iProgress(j_common_ptr cinfo) {
  const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (dinfo->input_scan_number > GUIB_IMAGE_MAX_JPEG_SCANS) iErrorExit(cinfo);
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
  jpeg_progress_mgr progress;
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
  progress.progress_monitor = iProgress;
  cinfo.progress = &progress;
  iAttachSource(&cinfo, &source);

  uint32_t size = 0;
  if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK)
    pixels = GUIB_iAllocImage(cinfo.image_width, cinfo.image_height, 3, &size);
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
