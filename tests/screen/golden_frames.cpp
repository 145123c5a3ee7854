/*
 * Stores 24-bit pictures as PNG files through libpng's simplified API and checks a rendered frame
 * against a stored one. The comparison answers in text: an empty string means success, anything
 * else says what went wrong. It reads the stored picture, compares sizes, then bytes, and after a
 * byte mismatch writes the rendered frame out for inspection. When the update variable is "1"
 * nothing is compared and the frame replaces the stored picture, unless CI is "true".
 */
#include "tests/screen/golden_frames.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "tests/fixtures/test_paths.h"

namespace screentest {

bool WritePng(const std::string& path, const Frame& frame) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_BGR;
  return png_image_write_to_file(&image, path.c_str(), 0, frame.bgr.data(), frame.width * 3, nullptr) != 0;
}

bool ReadPng(const std::string& path, Frame& out) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set after the header is read, which fills in the file's own format; the size macro and the
  // final read both go by this one.
  image.format = PNG_FORMAT_BGR;
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  out.bgr.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, out.bgr.data(), out.width * 3, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

std::string CompareWithGolden(const Frame& frame, const std::string& name) {
  const std::string path = kqtest::SourceDir() + "/tests/golden/" + name;
  const char* update = std::getenv("KQ_UPDATE_GOLDEN");
  if (update && std::strcmp(update, "1") == 0) {
    const char* ci = std::getenv("CI");
    if (ci && std::strcmp(ci, "true") == 0) return "KQ_UPDATE_GOLDEN is set in CI: goldens are never rewritten there";
    return WritePng(path, frame) ? "" : "cannot write " + path;
  }
  Frame golden;
  if (!ReadPng(path, golden)) return "no golden picture " + path + " (KQ_UPDATE_GOLDEN=1 writes it)";
  // The byte loop indexes both pictures with one counter, so unequal sizes must return before it.
  if (golden.width != frame.width || golden.height != frame.height) {
    std::ostringstream s;
    s << name << ": size " << frame.width << "x" << frame.height << ", golden " << golden.width << "x"
      << golden.height;
    return s.str();
  }
  size_t differing = 0, first = 0;
  for (size_t i = 0; i < frame.bgr.size(); ++i) {
    // The counter goes up only for unequal bytes, so its old value is 0 just once, at the first
    // difference.
    if (frame.bgr[i] != golden.bgr[i] && differing++ == 0) first = i;
  }
  if (differing == 0) return "";
  std::ostringstream s;
  // At width 200, byte 1207 lies in pixel 402, reported as (2, 2).
  const size_t pixel = first / 3;
  s << name << ": " << differing << " bytes differ, first at (" << pixel % static_cast<size_t>(frame.width) << ", "
    << pixel / static_cast<size_t>(frame.width) << ")";
  // The frame is kept beside the build for a look.
  const std::string actual = std::string(KQ_BINARY_DIR) + "/" + name + ".actual.png";
  if (WritePng(actual, frame)) s << "; this run's frame: " << actual;
  return s.str();
}

}  // namespace screentest
