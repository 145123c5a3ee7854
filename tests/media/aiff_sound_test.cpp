// The AIFF and AIFF-C reader, the extended-number conversion and the IMA ADPCM
// decoding, against files made by the builder and one written byte by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/host_audio_internal.h"
#include "presentation/media/aiff_sound.h"
#include "tests/fixtures/aiff_builder.h"

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(AiffReader, FileWrittenByteByByte) {
  // The length 58 is given because the text contains zero bytes, where a plain conversion would
  // stop. The FORM size 0x32 is 50: 4 for the type, 26 for the COMM chunk and 20 for SSND. The
  // pieces are separate literals because a hex escape takes in every hex digit after it, so "\x32"
  // joined to "AIFF" would swallow the A.
  const std::string file = std::string(
      "FORM\x00\x00\x00\x32"
      "AIFF"
      "COMM\x00\x00\x00\x12"
      "\x00\x01"          // channels
      "\x00\x00\x00\x02"  // frames
      "\x00\x10"          // bits
      "\x40\x0D\xAC\x44\x00\x00\x00\x00\x00\x00"  // 22050 Hz
      "SSND\x00\x00\x00\x0C"
      "\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x12\x34\xAB\xCD",
      58);
  SoundSamples parsed;
  ASSERT_EQ(ReadAiffSound(Bytes(file), file.size(), &parsed), kPlatErrNone);
  EXPECT_EQ(parsed.sampleRate, 22050u);
  EXPECT_EQ(parsed.bitsPerSample, 16);
  EXPECT_EQ(parsed.channels, 1);
  EXPECT_EQ(parsed.compression, kSoundCompressionNone);
  ASSERT_EQ(parsed.byteCount, 4u);
  // The samples begin after 12 bytes of FORM header, 26 of COMM and 16 of SSND header, offset and
  // block size: 54. The result points into the caller's buffer and copies nothing, so the file
  // must outlive it.
  EXPECT_EQ(parsed.data, Bytes(file) + 54);

  std::vector<uint8_t> pcm;
  SoundSamples decoded;
  // Uncompressed sounds go through this function too: the big-endian sample 0x1234 comes out as
  // 0x34, 0x12.
  DecodeIma4Sound(parsed, &pcm, &decoded);
  EXPECT_EQ(pcm, (std::vector<uint8_t>{0x34, 0x12, 0xCD, 0xAB}));
  EXPECT_EQ(decoded.byteCount, 4u);
  EXPECT_EQ(decoded.sampleRate, 22050u);
  EXPECT_EQ(decoded.channels, 1);
}

// One row of the reader's table. The fields after ok are compared only for files that should be
// accepted, so refused rows leave them at their defaults.
struct AiffCase {
  const char* what;
  kqtest::AiffSpec spec;
  bool ok;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint32_t bytes = 0;
  PlatFourCharCode compression = kSoundCompressionNone;
};

std::vector<AiffCase> AiffCases() {
  using kqtest::AiffSpec;
  std::vector<AiffCase> cases;
  auto add = [&](const char* what, AiffSpec spec, bool ok, uint32_t rate = 0, uint16_t bits = 0, uint32_t bytes = 0,
                 PlatFourCharCode compression = kSoundCompressionNone) {
    cases.push_back({what, std::move(spec), ok, rate, bits, bytes, compression});
  };
  AiffSpec base;
  // Three 16-bit samples make the 6 bytes that most accepted rows expect. The later specs are
  // copies of this one with a few fields changed, so a change here moves their expectations as
  // well.
  base.samples = kqtest::Samples16({1, -1, 300});
  add("AIFF 16-bit", base, true, 22050, 16, 6);
  AiffSpec eight = base;
  eight.bits = 8;
  eight.samples = std::string("\x00\x7F\x80", 3);
  add("AIFF 8-bit", eight, true, 22050, 8, 3);
  AiffSpec none = base;
  none.aifc = true;
  add("AIFC NONE", none, true, 22050, 16, 6);
  AiffSpec ima = base;
  ima.aifc = true;
  ima.compression = "ima4";
  // Two whole packets of 34 bytes and a tail of 3 make 71. The reader reports the compressed bytes
  // as they stand, tail included, and leaves the packets to the decoder.
  ima.samples = std::string(34 * 2 + 3, '\x11');
  add("AIFC ima4", ima, true, 22050, 16, 71, kSoundCompressionIma4);
  // Copied from the AIFC spec rather than from base, because a plain AIFF file has no compression
  // field to refuse.
  AiffSpec other = none;
  other.compression = "ulaw";
  add("another compression", other, false);
  AiffSpec stereo = base;
  stereo.channels = 2;
  add("stereo", stereo, false);
  AiffSpec zeroChannels = base;
  zeroChannels.channels = 0;
  add("channels 0 plays as mono", zeroChannels, true, 22050, 16, 6);
  AiffSpec noComm = base;
  noComm.withComm = false;
  add("no COMM", noComm, false);
  AiffSpec noSsnd = base;
  noSsnd.withSsnd = false;
  add("no SSND", noSsnd, false);
  AiffSpec wrongForm = base;
  wrongForm.form = "WAVE";
  add("wrong form", wrongForm, false);
  AiffSpec hugeForm = base;
  hugeForm.formSizeOverride = 0xFFFFFFF0;
  add("form size 0xFFFFFFF0 walks the file only", hugeForm, true, 22050, 16, 6);
  AiffSpec bigSsnd = base;
  bigSsnd.ssndSizeOverride = 0xFFFFFFF0;
  add("data count clamped to the bytes present", bigSsnd, true, 22050, 16, 6);
  AiffSpec smallSsnd = base;
  // The chunk's size includes 8 bytes of offset and block size before the samples, so a size of 4
  // cannot even hold those.
  smallSsnd.ssndSizeOverride = 4;
  add("SSND size 4", smallSsnd, false);
  // 999 and 384001 lie one step outside the two limits. NaN compares false with everything, so a
  // test for "too low or too high" alone would let it through.
  for (double rate : {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 1e12,
                      -22050.0, 384001.0, 3.0, 999.0}) {
    AiffSpec bad = base;
    bad.rate = rate;
    add("a rate outside 1000 to 384000 Hz", bad, false);
  }
  AiffSpec fraction = base;
  // The fraction is dropped, not rounded: 11025.5 is reported as 11025.
  fraction.rate = 11025.5;
  add("a fractional rate", fraction, true, 11025, 16, 6);
  AiffSpec padded = base;
  // The reader steps on by exactly the chunk's size. "odd" has 3 bytes, so with a pad byte after
  // it the next header is read one byte early and the file is refused, while the unpadded form
  // below is read.
  padded.extraChunks = {{"NAME", "odd"}};
  padded.padOddChunks = true;
  add("a padded odd chunk", padded, false);
  AiffSpec unpadded = base;
  unpadded.extraChunks = {{"NAME", "odd"}};
  add("an odd chunk without a pad", unpadded, true, 22050, 16, 6);
  return cases;
}

TEST(AiffReader, CasesTable) {
  for (const AiffCase& c : AiffCases()) {
    SCOPED_TRACE(c.what);
    const std::string file = kqtest::BuildAiff(c.spec);
    SoundSamples parsed;
    const PlatError err = ReadAiffSound(Bytes(file), file.size(), &parsed);
    if (!c.ok) {
      // A refusal must also leave the data pointer null, so a caller cannot go on with half-parsed
      // samples. The remaining fields are not compared.
      EXPECT_EQ(err, kPlatErrUnhandled);
      EXPECT_EQ(parsed.data, nullptr);
      continue;
    }
    ASSERT_EQ(err, kPlatErrNone);
    EXPECT_EQ(parsed.sampleRate, c.rate);
    EXPECT_EQ(parsed.bitsPerSample, c.bits);
    EXPECT_EQ(parsed.byteCount, c.bytes);
    EXPECT_EQ(parsed.compression, c.compression);
  }
}

TEST(AiffReader, EveryTruncationIsRefusedCleanly) {
  kqtest::AiffSpec spec;
  spec.aifc = true;
  spec.samples = kqtest::Samples16({1, 2, 3, 4});
  const std::string file = kqtest::BuildAiff(spec);
  for (size_t n = 0; n < file.size(); ++n) {
    // Each prefix gets a vector of its own, so a read past n leaves the buffer instead of landing
    // unnoticed in the rest of the file. At n = 0 the pointer may be null and only the size tells
    // the reader to stop.
    const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    SoundSamples parsed;
    const PlatError err = ReadAiffSound(cut.data(), cut.size(), &parsed);
    // Cut inside the sample data, the data that is there still plays.
    if (err == kPlatErrNone) {
      EXPECT_LE(parsed.data + parsed.byteCount, cut.data() + cut.size()) << n;
    } else {
      EXPECT_EQ(err, kPlatErrUnhandled) << n;
    }
  }
}

TEST(AiffReader, SamplesMadeReadyForTheMixer) {
  SoundSamples in;
  const uint8_t eight[] = {0x00, 0x7F, 0x80, 0xFF};
  in.data = eight;
  in.byteCount = 4;
  in.bitsPerSample = 8;
  in.sampleRate = 8000;
  std::vector<uint8_t> pcm;
  SoundSamples out;
  DecodeIma4Sound(in, &pcm, &out);
  // AIFF holds signed 8-bit samples and the mixer's format is unsigned, so the top bit of each
  // byte flips: silence 0x00 becomes 0x80 and the lowest value 0x80 becomes 0x00.
  EXPECT_EQ(pcm, (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
  EXPECT_EQ(out.bitsPerSample, 8);
  EXPECT_EQ(out.sampleRate, 8000u);
}

// What a sound costs is what its conversion to the mixer's format makes:
// no slower rate than a device plays is taken, so a small file never costs
// more than a few hundred times its bytes, and the largest sane sounds stay
// within the cap.
TEST(SoundConversion, ASoundCostsAboutItsBytes) {
  struct Row {
    const char* what;
    int32_t rate;
    int32_t bits;
    int32_t channels;
    size_t bytes;
    bool taken;
  };
  // The two long rows enclose the cap. 8 MiB of 16-bit mono at 22050 Hz doubles to 8388608 stereo
  // frames, about 33.5 million bytes, and fits. 4 MiB at 1000 Hz would grow 44.1 times in frames,
  // to about 370 million bytes.
  const Row rows[] = {
      {"a 4 KB start-up cue at 3 Hz", 3, 8, 1, 4054, false},
      {"just below the slowest rate", 999, 8, 1, 4054, false},
      {"the slowest rate", 1000, 8, 1, 4054, true},
      {"a telephone rate", 8000, 8, 1, 40000, true},
      {"a CD-rate stereo sound", 44100, 16, 2, 400000, true},
      {"a fast rate", 384000, 16, 1, 40000, true},
      {"a long sound", 22050, 16, 1, size_t{8} << 20, true},
      // 4 MiB at the slowest rate would pass the cap: refused before any
      // memory is taken for it.
      {"a long slow sound", 1000, 16, 1, size_t{4} << 20, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<uint8_t> pcm(row.bytes, 0x80);
    host::PcmFormat format;
    format.sampleRate = row.rate;
    format.bitsPerSample = row.bits;
    format.channels = row.channels;
    std::vector<int16_t> stereo;
    EXPECT_EQ(host::detail::ConvertWholePcm(format, pcm.data(), pcm.size(), &stereo), row.taken);
    // The result is interleaved 16-bit stereo, 4 bytes a frame. At 1000 Hz a one-byte frame costs
    // 44.1 * 4 = 176.4 bytes, rounded up to 177 in the bound below. A refused row costs 0 and
    // meets both bounds.
    const uint64_t cost = stereo.size() * sizeof(int16_t);
    EXPECT_LE(cost, host::detail::kMaxConvertedBytes);
    // 44100 / 1000 frames of 4 bytes for each one-byte frame, and the
    // resampler's few frames of delay.
    EXPECT_LE(cost, uint64_t{row.bytes} * 177 + 1024);
    if (!row.taken) {
      EXPECT_TRUE(stereo.empty());
    }
  }
  // The reader refuses such a rate before anything is decoded.
  kqtest::AiffSpec slow;
  slow.rate = 3.0;
  slow.bits = 8;
  slow.samples = std::string(4000, '\x10');
  const std::string file = kqtest::BuildAiff(slow);
  SoundSamples parsed;
  EXPECT_EQ(ReadAiffSound(Bytes(file), file.size(), &parsed), kPlatErrUnhandled);
}

// Converted in pieces, a sound gives the samples one whole call gives, at
// every piece size, mono and stereo, slowed, stretched and kept at its rate;
// a sound longer than the default piece crosses several of them.
TEST(SoundConversion, PiecesGiveTheSamplesOfOneCall) {
  struct Row {
    int32_t rate;
    int32_t bits;
    int32_t channels;
    int64_t frames;
  };
  const Row rows[] = {
      {1000, 8, 1, 5000},   {8000, 8, 1, 6000},    {11025, 8, 2, 4000}, {22050, 16, 1, 9000},
      {44100, 16, 2, 200000}, {48000, 16, 2, 7000}, {384000, 16, 1, 80000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.rate << " Hz " << row.bits << "-bit x" << row.channels);
    const size_t bytes = static_cast<size_t>(row.frames) * static_cast<size_t>(row.bits / 8 * row.channels);
    std::vector<uint8_t> pcm(bytes);
    // A fixed start value gives the same bytes on each run, and the unsigned product wraps by
    // definition. Bits 16 to 23 are used because the low bits of such a generator repeat after
    // short periods.
    uint32_t noise = 12345;
    for (uint8_t& b : pcm) {
      noise = noise * 1103515245u + 12345u;
      b = static_cast<uint8_t>(noise >> 16);
    }
    const host::PcmFormat format{row.rate, row.bits, row.channels};
    std::vector<int16_t> whole;
    // With a piece as long as the sound, this call makes the reference that the other conversions
    // must match sample for sample.
    ASSERT_TRUE(host::detail::ConvertPcmInPieces(format, pcm.data(), bytes, row.frames, &whole));
    // A floor on the length, so that results which are all equally short cannot pass. At 22050 Hz,
    // 9000 frames must give at least 36000 values, two for each output frame; the resampler may
    // add a few more.
    ASSERT_GE(static_cast<double>(whole.size()), 2.0 * static_cast<double>(row.frames) * host::kMixRate / row.rate);
    // Pieces of 1 and 7 frames make the resampler carry its state across very many joins. Sevens
    // also leave a short last piece in most rows: 5000 frames end with one of 2.
    for (const int64_t piece : {int64_t{1}, int64_t{7}, int64_t{1000}, host::detail::DefaultPieceFrames(row.rate)}) {
      SCOPED_TRACE(piece);
      std::vector<int16_t> pieces;
      ASSERT_TRUE(host::detail::ConvertPcmInPieces(format, pcm.data(), bytes, piece, &pieces));
      ASSERT_EQ(pieces.size(), whole.size());
      EXPECT_TRUE(pieces == whole);
    }
    std::vector<int16_t> taken;
    ASSERT_TRUE(host::detail::ConvertWholePcm(format, pcm.data(), bytes, &taken));
    EXPECT_TRUE(taken == whole);
    if (row.channels == 1) {
      // Mono is copied to both sides, so the two values of each output frame must be equal.
      for (size_t i = 0; i + 1 < whole.size(); i += 2) ASSERT_EQ(whole[i], whole[i + 1]) << i;
    }
  }
}

// The cap bounds what a conversion holds at its peak, not only the result: a
// 1.5 MB cue at the slowest rate fits the cap, but handed to the resampler in
// one piece it would hold a whole-sound piece beside it, and it is refused
// before anything is allocated.
TEST(SoundConversion, TheCapBoundsThePeak) {
  const std::vector<uint8_t> cue(1500000, 0x80);
  // The result alone would take 1500000 * 44.1 * 4 = 264.6 million bytes. The fourth argument
  // below makes the whole sound one piece, and that piece's buffer counts on top.
  const host::PcmFormat format{1000, 8, 1};
  // The vector starts with contents so that the checks prove something: a refusal must drop the
  // old values and their memory, and clear() alone would keep the capacity.
  std::vector<int16_t> stereo(10, 1);
  EXPECT_FALSE(host::detail::ConvertPcmInPieces(format, cue.data(), cue.size(), 1500000, &stereo));
  EXPECT_TRUE(stereo.empty());
  EXPECT_EQ(stereo.capacity(), 0u);
}

struct ExtendedCase {
  const char* bytes;
  double value;
};

TEST(ExtendedToDouble, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  // A row is sign and exponent in two bytes, biased by 16383, then a 64-bit mantissa with its
  // leading 1 written out. For 22050, 0x400D gives exponent 14 and 0xAC44 is 44100, so the value
  // is 44100 / 32768 * 2^14. The 2^-40 row has its bit in the mantissa's lower half, and the
  // infinity rows show that the leading bit may be either 0 or 1.
  const ExtendedCase cases[] = {
      {"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 0.0},
      {"\x3F\xFF\x80\x00\x00\x00\x00\x00\x00\x00", 1.0},
      {"\xBF\xFF\x80\x00\x00\x00\x00\x00\x00\x00", -1.0},
      {"\x3F\xFE\x80\x00\x00\x00\x00\x00\x00\x00", 0.5},
      {"\x40\x0D\xAC\x44\x00\x00\x00\x00\x00\x00", 22050.0},
      {"\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 44100.0},
      {"\x40\x0C\xAC\x46\x00\x00\x00\x00\x00\x00", 11025.5},
      {"\x3F\xFF\x80\x00\x00\x00\x00\x80\x00\x00", 1.0 + std::ldexp(1.0, -40)},
      {"\x7F\xFF\x00\x00\x00\x00\x00\x00\x00\x00", inf},
      {"\xFF\xFF\x80\x00\x00\x00\x00\x00\x00\x00", -inf},
  };
  for (const ExtendedCase& c : cases) {
    // Exact comparison is right here, as a double holds each of these values without rounding.
    EXPECT_EQ(ExtendedToDouble(reinterpret_cast<const uint8_t*>(c.bytes)), c.value) << c.value;
  }
  // Kept out of the table because -0.0 equals 0.0; only signbit tells them apart.
  const double negativeZero = ExtendedToDouble(reinterpret_cast<const uint8_t*>("\x80\x00\x00\x00\x00\x00\x00\x00\x00\x00"));
  EXPECT_EQ(negativeZero, 0.0);
  EXPECT_TRUE(std::signbit(negativeZero));
  // The builder's encoder agrees with the reader.
  for (double v : {22050.0, 11025.5, 8000.0, 48000.0, 1.0}) {
    const std::string e = kqtest::EncodeExtended(v);
    EXPECT_EQ(ExtendedToDouble(Bytes(e)), v);
  }
}

TEST(ImaAdpcm, HandComputedFromZeroState) {
  // Nibbles 7, 0, 8, F from {0, 0}: steps 7, 16, 14, 13.
  const uint8_t bytes[] = {0x70, 0x8F};
  int16_t out[4] = {};
  ImaAdpcmState state;
  // This decoder takes the high nibble first. 7 at step 7 adds 0 + 7 + 3 + 1 = 11; 0 at step 16
  // adds 16 >> 3 = 2; 8 at step 14 takes away 1; F at step 13 takes away 1 + 13 + 6 + 3 = 23,
  // giving -11.
  DecodeImaAdpcm(bytes, out, 4, &state);
  EXPECT_EQ(out[0], 11);
  EXPECT_EQ(out[1], 13);
  EXPECT_EQ(out[2], 12);
  EXPECT_EQ(out[3], -11);
  EXPECT_EQ(state.predictor, -11);
  // A nibble of magnitude 7 moves the index up by 8 and one of magnitude 0 down by 1: 8, 7, 6, 14.
  EXPECT_EQ(state.stepIndex, 14);
}

std::vector<int16_t> Pcm16(const std::vector<uint8_t>& pcm) {
  std::vector<int16_t> out;
  // Joins little-endian byte pairs, 0x34, 0x12 to 0x1234; an odd last byte is left out.
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) out.push_back(static_cast<int16_t>(pcm[i] | pcm[i + 1] << 8));
  return out;
}

TEST(ImaAdpcm, PacketsSwapNibblesSkipHeadersAndCarryState) {
  std::string data;
  // Packet 1: the low nibble comes first (7, then 0, ...); its header is ignored.
  data += std::string("\x7F\x7F", 2);
  // Low nibble first, 0x07, 0xF8 reads as 7, 0, 8, F: the sequence of the test above, so the same
  // four samples must come out.
  data += std::string("\x07\xF8", 2) + std::string(30, '\x00');
  // Packet 2: all 7s drive predictor and step to their tops.
  data += std::string("\x00\x00", 2) + std::string(32, '\x77');
  // Packet 3: one nibble 8 right after, from the carried state.
  data += std::string("\x00\x00", 2) + std::string("\x08", 1);
  SoundSamples in;
  in.data = reinterpret_cast<const uint8_t*>(data.data());
  in.byteCount = static_cast<uint32_t>(data.size());
  in.bitsPerSample = 16;
  in.compression = kSoundCompressionIma4;
  in.sampleRate = 22050;
  std::vector<uint8_t> pcm;
  SoundSamples out;
  DecodeIma4Sound(in, &pcm, &out);
  // 4 bytes per data byte: 32 + 32 + 1.
  ASSERT_EQ(pcm.size(), 65u * 4);
  EXPECT_EQ(out.compression, kSoundCompressionNone);
  EXPECT_EQ(out.channels, 1);
  const std::vector<int16_t> s = Pcm16(pcm);
  EXPECT_EQ(s[0], 11);
  EXPECT_EQ(s[1], 13);
  EXPECT_EQ(s[2], 12);
  EXPECT_EQ(s[3], -11);
  // Packet 2 fills samples 64 to 127. Its repeated largest steps upward pass the 16-bit range, so
  // the predictor stays clamped at the top.
  EXPECT_EQ(s[127], 32767);
  // The carried step is the table's last (32767): 32767 - (32767 >> 3).
  EXPECT_EQ(s[128], 28672);
}

TEST(ImaAdpcm, SixteenBitOutputWhateverTheSampleSizeField) {
  const std::string data = std::string("\x00\x00", 2) + std::string(32, '\x77');
  std::vector<uint8_t> reference;
  for (uint16_t bits : {16, 4, 0, 8, 12}) {
    SCOPED_TRACE(bits);
    SoundSamples in;
    in.data = reinterpret_cast<const uint8_t*>(data.data());
    in.byteCount = static_cast<uint32_t>(data.size());
    in.bitsPerSample = bits;
    in.compression = kSoundCompressionIma4;
    std::vector<uint8_t> pcm;
    SoundSamples out;
    DecodeIma4Sound(in, &pcm, &out);
    EXPECT_EQ(out.bitsPerSample, 16);
    EXPECT_EQ(pcm.size(), 64u * 2);
    // The first pass, with 16 bits, sets the reference and compares it with itself; the other
    // sizes must then give the same bytes.
    if (reference.empty()) reference = pcm;
    EXPECT_EQ(pcm, reference);
  }
}

TEST(ImaAdpcm, ShortLastPacket) {
  for (size_t tail : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{5}}) {
    const std::string data = std::string(34, '\x00') + std::string(tail, '\x00');
    SoundSamples in;
    in.data = reinterpret_cast<const uint8_t*>(data.data());
    in.byteCount = static_cast<uint32_t>(data.size());
    in.bitsPerSample = 16;
    in.compression = kSoundCompressionIma4;
    std::vector<uint8_t> pcm;
    SoundSamples out;
    DecodeIma4Sound(in, &pcm, &out);
    // The first 2 bytes of a packet are its header, so tails of 0 to 2 add no samples, 3 adds two
    // and 5 adds six. The condition also keeps tail - 2 from wrapping, as size_t is unsigned.
    const size_t tailSamples = tail > 2 ? (tail - 2) * 2 : 0;
    EXPECT_EQ(pcm.size(), (64 + tailSamples) * 2) << tail;
  }
}

}  // namespace
