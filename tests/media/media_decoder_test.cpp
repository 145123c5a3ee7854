// The players' decoder on the calling thread, over clips written by the test
// encoder: video packets whose pictures the clock has passed are skipped
// before they are decoded, up to the next key picture that is not late.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <memory>
#include <string>
#include <vector>

#include "host/host_media_decoder.h"
#include "host/host_media_encoder.h"
#include "tests/fixtures/test_paths.h"

namespace {

using host::detail::DecodeResult;
using host::detail::MediaDecoder;
using host::detail::MediaStream;

constexpr int64_t kPicture = 40000;  // 25 pictures a second

class MediaDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 6 s of pictures, a key picture every 2 s (at 0, 2 and 4 s).
    spec.container = "mpegts";
    spec.videoCodec = "mpeg2video";
    spec.width = 64;
    spec.height = 48;
    spec.frames = 150;
    spec.gopSize = 50;
    path = dir.Join("keys.ts");
    ASSERT_TRUE(host::test::WriteTestClip(path, spec));
  }

  std::unique_ptr<MediaDecoder> Open() {
    auto source = std::make_unique<host::detail::MediaSource>();
    source->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    auto decoder = std::make_unique<MediaDecoder>();
    if (source->fd < 0 || !decoder->Open(std::move(source), host::MediaKind::kAudioAndVideo, nullptr)) return nullptr;
    return decoder;
  }

  // The times of the pictures decoded until count have come out (0: to the end).
  static std::vector<int64_t> Decode(MediaDecoder& decoder, size_t count) {
    std::vector<int16_t> audio;
    std::vector<host::MediaFrame> frames;
    while (count == 0 || frames.size() < count) {
      if (decoder.DecodeStream(MediaStream::kVideo, &audio, &frames) == DecodeResult::kEnded) break;
    }
    std::vector<int64_t> times;
    for (const host::MediaFrame& frame : frames) times.push_back(frame.ptsMicroseconds);
    return times;
  }

  static std::vector<int64_t> Times(int64_t from, int64_t to) {
    std::vector<int64_t> times;
    for (int64_t t = from; t < to; t += kPicture) times.push_back(t);
    return times;
  }

  kqtest::TempDir dir;
  host::test::TestClipSpec spec;
  std::string path;
};

// The clock passes 3 s after the first picture: the pictures up to the key
// picture at 4 s are never decoded, and from it on every one is.
TEST_F(MediaDecoderTest, LatePicturesAreSkippedToTheNextKeyPicture) {
  auto decoder = Open();
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(Decode(*decoder, 1), std::vector<int64_t>{0});
  decoder->SetLateBefore(3000000);
  EXPECT_EQ(Decode(*decoder, 0), Times(4000000, 6000000));
}

// The clock passes the end: the movie ends on the last key picture, the
// nearest to its end that can be shown, decoded alone.
TEST_F(MediaDecoderTest, PicturesSkippedToTheEndEndOnTheLastKeyPicture) {
  auto decoder = Open();
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(Decode(*decoder, 1), std::vector<int64_t>{0});
  decoder->SetLateBefore(10000000);
  EXPECT_EQ(Decode(*decoder, 0), std::vector<int64_t>{4000000});
}

// A rewind forgets the lateness: the next pass decodes every picture.
TEST_F(MediaDecoderTest, ARewindDecodesEveryPictureAgain) {
  auto decoder = Open();
  ASSERT_NE(decoder, nullptr);
  ASSERT_EQ(Decode(*decoder, 1), std::vector<int64_t>{0});
  decoder->SetLateBefore(3000000);
  ASSERT_EQ(Decode(*decoder, 0).size(), 50u);
  ASSERT_TRUE(decoder->Rewind());
  EXPECT_EQ(Decode(*decoder, 0), Times(0, 6000000));
}

}  // namespace
