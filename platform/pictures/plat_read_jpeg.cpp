// JFIF pictures through libjpeg: a data source over the picture source, an
// error manager that jumps back to the reader and shows nothing, and rows
// decoded straight into a 32-bit world.
#include <cstdio>  // libjpeg's header needs FILE and size_t first

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>

#include "platform/memory/plat_memory.h"
#include "platform/pictures/plat_picture_readers.h"
#include "platform/pictures/world_canvas.h"

namespace {

constexpr uint32_t kJpegBufferSize = 4096;

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

struct JpegSource {
  jpeg_source_mgr pub;
  PlatPictureSource* source;
  JOCTET* buffer;
  boolean startOfFile;
};

void JpegOutputMessage(j_common_ptr) {}

void JpegErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  int code = manager->pub.msg_code;
  longjmp(manager->jump, code ? code : 1);
}

void PlatJpegInitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<JpegSource*>(cinfo->src)->startOfFile = TRUE;
}

boolean PlatJpegFillBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<JpegSource*>(cinfo->src);
  PlatPictureSource* source = src->source;
  uint32_t left = source->position < source->size ? source->size - source->position : 0;
  uint32_t n = left < kJpegBufferSize ? left : kJpegBufferSize;
  if (n > 0) {
    if (PlatReadPictureBytes(source, src->buffer, n)) ERREXIT(cinfo, JERR_INPUT_EMPTY);
  } else {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // A file cut short ends with an end-of-image marker of our own, so that
    // libjpeg finishes the picture from the data it has.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    n = 2;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = n;
  src->startOfFile = FALSE;
  return TRUE;
}

void PlatJpegSkipData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (count > long(src->bytes_in_buffer)) {
    count -= long(src->bytes_in_buffer);
    (*src->fill_input_buffer)(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= size_t(count);
}

void PlatJpegTermSource(j_decompress_ptr) {}

// Everything the libjpeg part touches, outside the frame its long jump
// returns to.
struct JpegJob {
  PlatPictureSource* source;
  WorldCanvas* canvas;
  PlatPictureInfo* info;
  jpeg_decompress_struct cinfo;
  JpegErrorManager error;
  JpegSource* src;
  bool created;
  PlatJpegRowTarget* target;  // null: rows go into a new world
};

PlatError DecodeJpeg(JpegJob* job) {
  j_decompress_ptr cinfo = &job->cinfo;
  if (int code = setjmp(job->error.jump))
    return code == JERR_OUT_OF_MEMORY ? kPlatErrNoMemory : kPlatErrBadPicture;
  jpeg_create_decompress(cinfo);
  job->created = true;

  job->src = static_cast<JpegSource*>(PlatAllocPointer(sizeof(JpegSource)));
  if (!job->src) return kPlatErrNoMemory;
  std::memset(job->src, 0, sizeof(JpegSource));
  job->src->buffer = static_cast<JOCTET*>(PlatAllocPointer(kJpegBufferSize));
  if (!job->src->buffer) return kPlatErrNoMemory;
  job->src->source = job->source;
  job->src->pub.init_source = PlatJpegInitSource;
  job->src->pub.fill_input_buffer = PlatJpegFillBuffer;
  job->src->pub.skip_input_data = PlatJpegSkipData;
  job->src->pub.resync_to_restart = jpeg_resync_to_restart;
  job->src->pub.term_source = PlatJpegTermSource;
  cinfo->src = &job->src->pub;

  jpeg_read_header(cinfo, TRUE);
  if (!PictureSizeAllowed(cinfo->image_width, cinfo->image_height)) return kPlatErrBadPicture;
  // Blue, green, red and an opaque fourth byte: the memory order of a 32-bit
  // world, so rows need no conversion. A caller's rows take the three colour
  // bytes alone.
  cinfo->out_color_space = job->target ? JCS_EXT_BGR : JCS_EXT_BGRX;
  jpeg_start_decompress(cinfo);

  uint8_t* base = nullptr;
  size_t rowBytes = 0;
  if (PlatJpegRowTarget* target = job->target) {
    uint32_t targetRowBytes = 0;
    base = target->begin(target->context, int32_t(cinfo->output_width), int32_t(cinfo->output_height),
                         &targetRowBytes);
    if (!base) return kPlatErrNoMemory;
    rowBytes = targetRowBytes;
  } else {
    WorldCanvas& canvas = *job->canvas;
    PictureBounds bounds{0, 0, int32_t(cinfo->output_width), int32_t(cinfo->output_height)};
    if (PlatError e = canvas.MakeWorld(bounds, 32, nullptr)) return e;
    base = canvas.info().baseAddress;
    rowBytes = canvas.info().rowBytes;
  }
  if (job->info) {
    job->info->fileType = kPlatPictureTypeJpeg;
    job->info->gamma = cinfo->output_gamma;
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW rows[16];
    JDIMENSION count = cinfo->output_height - cinfo->output_scanline;
    if (count > 16) count = 16;
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = base + size_t(cinfo->output_scanline + i) * rowBytes;
    if (jpeg_read_scanlines(cinfo, rows, count) == 0) return kPlatErrBadPicture;
  }
  jpeg_finish_decompress(cinfo);
  return kPlatErrNone;
}

}  // namespace

bool PlatIsJpeg(const uint8_t* data, uint32_t size) {
  return size >= 11 && data[0] == 0xFF && data[2] == 0xFF && std::memcmp(data + 6, "JFIF", 4) == 0 &&
         data[10] == 0;
}

namespace {

// Runs the decoder over the source, into a new world or the caller's rows.
PlatError RunJpegJob(PlatPictureSource* source, WorldCanvas* canvas, PlatPictureInfo* info,
                     PlatJpegRowTarget* target) {
  auto* job = static_cast<JpegJob*>(PlatAllocPointer(sizeof(JpegJob)));
  if (!job) return kPlatErrNoMemory;
  std::memset(job, 0, sizeof(JpegJob));
  job->source = source;
  job->canvas = canvas;
  job->info = info;
  job->target = target;
  job->cinfo.err = jpeg_std_error(&job->error.pub);
  job->error.pub.error_exit = JpegErrorExit;
  job->error.pub.output_message = JpegOutputMessage;
  PlatError e = DecodeJpeg(job);
  if (job->created) jpeg_destroy_decompress(&job->cinfo);
  if (job->src) PlatFreePointer(job->src->buffer);
  PlatFreePointer(job->src);
  PlatFreePointer(job);
  return e;
}

}  // namespace

PlatError PlatReadJpeg(PlatPictureSource* source, PlatPort** outWorld, PlatPort** outMask,
                       PlatTransferMode* mode, PlatPictureInfo* info) {
  StartPictureReader(outWorld, outMask, mode, info);
  if (!source || !outWorld) return kPlatErrNotPicture;
  WorldCanvas canvas;
  PlatError e = RunJpegJob(source, &canvas, info, nullptr);
  if (e) PlatInitPictureInfo(info);
  return FinishPictureReader(e, canvas, outWorld, nullptr);
}

PlatError PlatReadJpegRows(PlatPictureSource* source, PlatJpegRowTarget* target) {
  if (!source || !target || !target->begin) return kPlatErrNotPicture;
  const uint8_t* data = PlatHandleData(source->data);
  if (!data || source->position > source->size || source->size > PlatHandleSize(source->data) ||
      !PlatIsJpeg(data + source->position, source->size - source->position))
    return kPlatErrNotPicture;
  return RunJpegJob(source, nullptr, nullptr, target);
}
