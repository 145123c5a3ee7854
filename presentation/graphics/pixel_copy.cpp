#include "presentation/graphics/pixel_copy.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KQ_BLEND_AVX2 1
#endif

#include "presentation/graphics/blitter_access.h"

// The copies are the engine's hottest loops: they get the full optimiser
// (with its vectoriser cost model) whatever the build type.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif

// The per-pixel loops below are written without branches or calls so that
// the compiler turns them into vector code: a skipped (transparent) pixel is
// written back with its own value, and the blend uses one formula for every
// alpha, which gives the exact results of the copy and skip cases too (row 255
// of the product table is the identity and row 0 is all zero).

namespace {

using blitter::Div255;
using blitter::Load16;
using blitter::Store16;

// a * s / 255 + (255 - a) * d / 255, each product truncated: never above 255.
inline uint8_t BlendChannel(uint32_t a, uint32_t s, uint32_t d) {
  return static_cast<uint8_t>(Div255(a * s) + Div255((255 - a) * d));
}

struct Channels {
  uint32_t blue;
  uint32_t green;
  uint32_t red;
  uint32_t alpha;
};

inline Channels Unpack565(uint16_t v) {
  return Channels{gExpand5Table[v & 31], gExpand6Table[(v >> 5) & 63], gExpand5Table[v >> 11], 255};
}

template <uint32_t S>
inline Channels LoadChannels(const uint8_t* s) {
  if constexpr (S == 2) {
    return Unpack565(Load16(s));
  } else if constexpr (S == 3) {
    return Channels{s[0], s[1], s[2], 255};
  } else {
    return Channels{s[0], s[1], s[2], s[3]};
  }
}

// Whether a source pixel holds the transparent value of its size. Between two
// 2-byte buffers only 0xFFFF is transparent; into wider buffers every value
// whose low 15 bits are set is.
template <uint32_t D, uint32_t S>
inline bool IsKeyPixel(const uint8_t* s) {
  if constexpr (S == 2) {
    const uint16_t v = Load16(s);
    return D == 2 ? v == 0xFFFF : (v & 0x7FFF) == 0x7FFF;
  } else if constexpr (S == 3) {
    return (s[0] & s[1] & s[2]) == 255;
  } else {
    return s[3] == 0;
  }
}

// Every byte of `keep` is 0xFF or 0: picks the old byte where it is set.
inline uint8_t Select(uint8_t keep, uint8_t old, uint8_t fresh) {
  return static_cast<uint8_t>((old & keep) | (fresh & ~keep));
}

// One row of a keyed copy between 3-byte buffers. Sixteen pixels (three
// vectors) are tested at once: the bytes equal to 255 give a bit each, and a
// pixel is the key where its three bits are set. A block without the key is
// stored whole, a block of only the key is skipped, and a mixed block is
// blended through a byte mask spread from the pixels' bits; rows shorter than
// a block go one pixel at a time.
[[gnu::always_inline]] inline void KeyedRow33(uint8_t* __restrict d, const uint8_t* __restrict s, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  constexpr uint64_t kPixelStarts = 0x249249249249;  // bit 3k for pixel k of a block
  const __m128i all = _mm_set1_epi8(-1);
  const __m128i bitOfByte = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  const auto block = [&](int32_t at) {
    const uint8_t* sp = s + 3 * static_cast<ptrdiff_t>(at);
    uint8_t* dp = d + 3 * static_cast<ptrdiff_t>(at);
    __m128i v[3];
    uint64_t ones = 0;
    for (int j = 0; j < 3; ++j) {
      v[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sp + 16 * j));
      ones |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[j], all)))) << (16 * j);
    }
    const uint64_t key = ones & (ones >> 1) & (ones >> 2) & kPixelStarts;
    if (key == kPixelStarts) return;
    if (key != 0) {
      const uint64_t keep = key | (key << 1) | (key << 2);  // every byte of a key pixel
      for (int j = 0; j < 3; ++j) {
        const uint32_t bits = static_cast<uint32_t>(keep >> (16 * j)) & 0xFFFF;
        const __m128i spread = _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(bits & 0xFF)),
                                                  _mm_set1_epi8(static_cast<char>(bits >> 8)));
        const __m128i mask = _mm_cmpeq_epi8(_mm_and_si128(spread, bitOfByte), bitOfByte);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + 16 * j));
        v[j] = _mm_or_si128(_mm_and_si128(mask, old), _mm_andnot_si128(mask, v[j]));
      }
    }
    for (int j = 0; j < 3; ++j) _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 16 * j), v[j]);
  };
  for (; i + 16 <= n; i += 16) block(i);
  // The last pixels of a row of at least a block go as one more block that
  // ends with the row: pixels done twice get the same result again.
  if (i < n && n >= 16) {
    block(n - 16);
    return;
  }
#endif
  for (; i < n; ++i) {
    const uint8_t* sp = s + 3 * static_cast<ptrdiff_t>(i);
    if ((sp[0] & sp[1] & sp[2]) == 255) continue;
    uint8_t* dp = d + 3 * static_cast<ptrdiff_t>(i);
    dp[0] = sp[0];
    dp[1] = sp[1];
    dp[2] = sp[2];
  }
}

// One row of a plain or keyed copy, or a conversion (plain). Rows between the
// 3- and 4-byte sizes index bytes directly so that the loop vectorises.
template <uint32_t D, uint32_t S, PixelCopyClass C>
[[gnu::always_inline]] inline void CopyRow(uint8_t* __restrict d, const uint8_t* __restrict s,
                                           int32_t n) {
  if constexpr (D == 3 && S == 3 && C == PixelCopyClass::kKeyed) {
    KeyedRow33(d, s, n);
  } else if constexpr (D >= 3 && S >= 3) {
    // Signed strides: unsigned index arithmetic could wrap, which stops the vectoriser.
    constexpr int32_t SB = static_cast<int32_t>(S);
    constexpr int32_t DB = static_cast<int32_t>(D);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t s0 = s[SB * i], s1 = s[SB * i + 1], s2 = s[SB * i + 2];
      const uint8_t alpha = S == 4 ? s[SB * i + 3] : 255;
      bool transparent = false;
      if constexpr (C == PixelCopyClass::kKeyed) {
        transparent = S == 3 ? (s0 & s1 & s2) == 255 : alpha == 0;
      }
      const uint8_t keep = static_cast<uint8_t>(-static_cast<int>(transparent));
      d[DB * i] = Select(keep, d[DB * i], s0);
      d[DB * i + 1] = Select(keep, d[DB * i + 1], s1);
      d[DB * i + 2] = Select(keep, d[DB * i + 2], s2);
      if constexpr (D == 4) d[DB * i + 3] = Select(keep, d[DB * i + 3], alpha);
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* sp = s + static_cast<ptrdiff_t>(i) * S;
      uint8_t* dp = d + static_cast<ptrdiff_t>(i) * D;
      const Channels c = LoadChannels<S>(sp);
      const bool keep = C == PixelCopyClass::kKeyed && IsKeyPixel<D, S>(sp);
      if constexpr (D == 2) {
        const uint16_t packed = PackPixel565(c.red, c.green, c.blue);
        Store16(dp, keep ? Load16(dp) : packed);
      } else {
        dp[0] = keep ? dp[0] : static_cast<uint8_t>(c.blue);
        dp[1] = keep ? dp[1] : static_cast<uint8_t>(c.green);
        dp[2] = keep ? dp[2] : static_cast<uint8_t>(c.red);
        if constexpr (D == 4) dp[3] = keep ? dp[3] : static_cast<uint8_t>(c.alpha);
      }
    }
  }
}

// One row of the alpha blend from a 4-byte source.
template <uint32_t D>
[[gnu::always_inline]] inline void BlendRow(uint8_t* __restrict d, const uint8_t* __restrict s,
                                            int32_t n) {
  if constexpr (D == 2) {
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* sp = s + static_cast<ptrdiff_t>(i) * 4;
      uint8_t* dp = d + static_cast<ptrdiff_t>(i) * 2;
      const uint32_t a = sp[3];
      const Channels under = Unpack565(Load16(dp));
      Store16(dp, PackPixel565(BlendChannel(a, sp[2], under.red), BlendChannel(a, sp[1], under.green),
                               BlendChannel(a, sp[0], under.blue)));
    }
  } else {
    constexpr int32_t DB = static_cast<int32_t>(D);
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t a = s[4 * i + 3];
      d[DB * i] = BlendChannel(a, s[4 * i], d[DB * i]);
      d[DB * i + 1] = BlendChannel(a, s[4 * i + 1], d[DB * i + 1]);
      d[DB * i + 2] = BlendChannel(a, s[4 * i + 2], d[DB * i + 2]);
      // A fully transparent pixel leaves the destination's alpha as it was.
      if constexpr (D == 4) {
        const uint8_t keep = static_cast<uint8_t>(-static_cast<int>(a == 0));
        d[DB * i + 3] = Select(keep, d[DB * i + 3], 255);
      }
    }
  }
}

#if defined(KQ_BLEND_AVX2)
// The blend onto 3-byte pixels, eight pixels at a time in 16-bit lanes of
// the processor's wide vectors. Each product is divided by 255 with one
// multiply: for v and a in 0..255, v * a / 255 truncated is the high half of
// v * (257 * a + 1), where 257 * a is the alpha byte in both bytes of a
// lane. The one alpha that does not fit is 255, whose multiplier would be
// 65536: both products come out 0 for a = 255 (source term) and a = 0
// (destination term), and those pixels take the source or keep the
// destination instead, which is what the rule gives them.
// One blend of eight 16-bit lanes: source * a / 255 + under * (255 - a) / 255,
// with a = 255 taking the source and a = 0 keeping what is under.
[[gnu::target("avx2")]] inline __m256i BlendLanesAvx2(__m256i source, __m256i under, __m256i alpha) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fromSource = _mm256_mulhi_epu16(source, _mm256_add_epi16(alpha, _mm256_set1_epi16(1)));
  const __m256i fromUnder = _mm256_mulhi_epu16(under, _mm256_sub_epi16(zero, alpha));
  const __m256i r = _mm256_add_epi16(fromSource, fromUnder);
  const __m256i opaque = _mm256_blendv_epi8(r, source, _mm256_cmpeq_epi16(alpha, _mm256_set1_epi16(-1)));
  return _mm256_blendv_epi8(opaque, under, _mm256_cmpeq_epi16(alpha, zero));
}

[[gnu::target("avx2")]] void BlendRows34Avx2(uint8_t* d, const uint8_t* s, size_t destRowBytes,
                                             size_t sourceRowBytes, int32_t width, int32_t height) {
  constexpr char Z = static_cast<char>(0x80);  // a shuffle index that gives 0
  const __m256i zero = _mm256_setzero_si256();
  // The alpha of pixels 0 and 1 (2 and 3) of each half in the four lanes of each.
  const __m256i alphaLow = _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 7, 7, 7, 7, 7, 7, 7, 7, 3, 3, 3, 3, 3, 3, 3, 3, 7,
                                            7, 7, 7, 7, 7, 7, 7);
  const __m256i alphaHigh = _mm256_setr_epi8(11, 11, 11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15, 11, 11,
                                             11, 11, 11, 11, 11, 11, 15, 15, 15, 15, 15, 15, 15, 15);
  // Four 3-byte destination pixels at the start of each half to the lanes of
  // pixels 0 and 1 (2 and 3); the fourth lane of each pixel is 0.
  const __m256i destLow = _mm256_setr_epi8(0, Z, 1, Z, 2, Z, Z, Z, 3, Z, 4, Z, 5, Z, Z, Z, 0, Z, 1, Z, 2, Z, Z, Z, 3, Z,
                                           4, Z, 5, Z, Z, Z);
  const __m256i destHigh = _mm256_setr_epi8(6, Z, 7, Z, 8, Z, Z, Z, 9, Z, 10, Z, 11, Z, Z, Z, 6, Z, 7, Z, 8, Z, Z, Z, 9,
                                            Z, 10, Z, 11, Z, Z, Z);
  // 4-byte results back to 3 bytes at the start of each half, then the two
  // halves' twelve bytes side by side.
  const __m256i toThree = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z, 0, 1, 2, 4, 5, 6, 8, 9,
                                           10, 12, 13, 14, Z, Z, Z, Z);
  const __m256i joinHalves = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* dr = d + y * destRowBytes;
    const uint8_t* sr = s + y * sourceRowBytes;
    int32_t i = 0;
    for (; i + 8 <= width; i += 8) {
      const uint8_t* sp = sr + 4 * static_cast<ptrdiff_t>(i);
      uint8_t* dp = dr + 3 * static_cast<ptrdiff_t>(i);
      // Exactly the 32 source and 24 destination bytes of the eight pixels are read.
      const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp));
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
      const __m128i rest = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dp + 16));
      const __m256i under = _mm256_inserti128_si256(_mm256_castsi128_si256(first), _mm_alignr_epi8(rest, first, 12), 1);
      const __m256i low = BlendLanesAvx2(_mm256_unpacklo_epi8(source, zero), _mm256_shuffle_epi8(under, destLow),
                                _mm256_shuffle_epi8(source, alphaLow));
      const __m256i high = BlendLanesAvx2(_mm256_unpackhi_epi8(source, zero), _mm256_shuffle_epi8(under, destHigh),
                                 _mm256_shuffle_epi8(source, alphaHigh));
      const __m256i out =
          _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_packus_epi16(low, high), toThree), joinHalves);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), _mm256_castsi256_si128(out));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dp + 16), _mm256_extracti128_si256(out, 1));
    }
    if (i < width) BlendRow<3>(dr + 3 * static_cast<ptrdiff_t>(i), sr + 4 * static_cast<ptrdiff_t>(i), width - i);
  }
}
#endif

template <uint32_t D, uint32_t S, PixelCopyClass C>
[[gnu::always_inline]] inline void RowLoop(uint8_t* d, const uint8_t* s, size_t destRowBytes,
                                           size_t sourceRowBytes, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* dr = d + y * destRowBytes;
    const uint8_t* sr = s + y * sourceRowBytes;
    if constexpr (C == PixelCopyClass::kAlpha) {
      BlendRow<D>(dr, sr, width);
    } else {
      CopyRow<D, S, C>(dr, sr, width);
    }
  }
}

// The row loops between 3- and 4-byte pixels (the composition of pictures
// into the back buffer, fades, conversions of loaded pictures) are built for
// the processor's wider vector units as well, chosen once at load time.
#if defined(__x86_64__) && !defined(__clang_analyzer__)
#define KQ_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KQ_VECTOR_CLONES
#endif
#define KQ_ROW_LOOP(NAME, D, S, C)                                                           \
  KQ_VECTOR_CLONES void NAME(uint8_t* d, const uint8_t* s, size_t destRowBytes,              \
                             size_t sourceRowBytes, int32_t width, int32_t height) {         \
    RowLoop<D, S, PixelCopyClass::C>(d, s, destRowBytes, sourceRowBytes, width, height);     \
  }
KQ_ROW_LOOP(RowsPlain34, 3, 4, kPlain)
KQ_ROW_LOOP(RowsPlain43, 4, 3, kPlain)
KQ_ROW_LOOP(RowsKeyed33, 3, 3, kKeyed)
KQ_ROW_LOOP(RowsKeyed34, 3, 4, kKeyed)
KQ_ROW_LOOP(RowsKeyed43, 4, 3, kKeyed)
KQ_ROW_LOOP(RowsKeyed44, 4, 4, kKeyed)
KQ_ROW_LOOP(RowsAlpha34, 3, 4, kAlpha)
KQ_ROW_LOOP(RowsAlpha44, 4, 4, kAlpha)
#undef KQ_ROW_LOOP

// The blend onto the 3-byte back buffer: the hand-vectorised rows where the
// processor has the wide vector units, else the compiler's.
void BlendRows34(uint8_t* d, const uint8_t* s, size_t destRowBytes, size_t sourceRowBytes, int32_t width,
                 int32_t height) {
#if defined(KQ_BLEND_AVX2)
  static const bool kWideVectors = __builtin_cpu_supports("avx2");
  if (kWideVectors) {
    BlendRows34Avx2(d, s, destRowBytes, sourceRowBytes, width, height);
    return;
  }
#endif
  RowsAlpha34(d, s, destRowBytes, sourceRowBytes, width, height);
}

template <uint32_t D, uint32_t S, PixelCopyClass C>
void CopyRows(uint8_t* d, const uint8_t* s, size_t destRowBytes, size_t sourceRowBytes,
              int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  constexpr bool kPlain = C == PixelCopyClass::kPlain;
  constexpr bool kKeyed = C == PixelCopyClass::kKeyed;
  constexpr bool kAlpha = C == PixelCopyClass::kAlpha;
  if constexpr (D == S && kPlain) {
    const size_t rowLength = static_cast<size_t>(width) * D;
    if (destRowBytes == rowLength && sourceRowBytes == rowLength) {
      std::memmove(d, s, rowLength * static_cast<size_t>(height));
      return;
    }
    for (int32_t y = 0; y < height; ++y) {
      std::memmove(d + y * destRowBytes, s + y * sourceRowBytes, rowLength);
    }
  } else if constexpr (D == 3 && S == 4 && kPlain) {
    RowsPlain34(d, s, destRowBytes, sourceRowBytes, width, height);
  } else if constexpr (D == 4 && S == 3 && kPlain) {
    RowsPlain43(d, s, destRowBytes, sourceRowBytes, width, height);
  } else if constexpr (D == 3 && S == 3 && kKeyed) {
    RowsKeyed33(d, s, destRowBytes, sourceRowBytes, width, height);
  } else if constexpr (D == 3 && S == 4 && kKeyed) {
    RowsKeyed34(d, s, destRowBytes, sourceRowBytes, width, height);
  } else if constexpr (D == 4 && S == 3 && kKeyed) {
    RowsKeyed43(d, s, destRowBytes, sourceRowBytes, width, height);
  } else if constexpr (D == 4 && S == 4 && kKeyed) {
    RowsKeyed44(d, s, destRowBytes, sourceRowBytes, width, height);
  } else if constexpr (D == 3 && kAlpha) {
    BlendRows34(d, s, destRowBytes, sourceRowBytes, width, height);
  } else if constexpr (D == 4 && kAlpha) {
    RowsAlpha44(d, s, destRowBytes, sourceRowBytes, width, height);
  } else {
    RowLoop<D, S, C>(d, s, destRowBytes, sourceRowBytes, width, height);
  }
}

}  // namespace

template <uint32_t D, uint32_t S, PixelCopyClass C>
void CopyPixelRect(PixelBuffer& dest, PixelPoint at, const PixelBuffer& source, const IntRect& rect) {
  if (dest.pixels == nullptr || source.pixels == nullptr) return;
  uint8_t* d = dest.pixels + static_cast<ptrdiff_t>(at.x) * D +
               static_cast<ptrdiff_t>(at.y) * static_cast<ptrdiff_t>(dest.rowBytes);
  const uint8_t* s = source.pixels + static_cast<ptrdiff_t>(rect.x) * S +
                     static_cast<ptrdiff_t>(rect.y) * static_cast<ptrdiff_t>(source.rowBytes);
  CopyRows<D, S, C>(d, s, dest.rowBytes, source.rowBytes, rect.width, rect.height);
}

template <uint32_t D, uint32_t S>
void ConvertPixelRows(uint8_t* dest, const uint8_t* source, uint32_t destRowBytes,
                      uint32_t sourceRowBytes, int32_t width, int32_t height) {
  if (dest == nullptr || source == nullptr) return;
  CopyRows<D, S, PixelCopyClass::kPlain>(dest, source, destRowBytes, sourceRowBytes, width, height);
}

void CopyNoPixels(PixelBuffer&, PixelPoint, const PixelBuffer&, const IntRect&) {}

void ConvertNoPixels(uint8_t*, const uint8_t*, uint32_t, uint32_t, int32_t, int32_t) {}

#define KQ_PIXEL_COPY_CLASSES(D, S)                                                                \
  template void CopyPixelRect<D, S, PixelCopyClass::kPlain>(PixelBuffer&, PixelPoint,              \
                                                            const PixelBuffer&, const IntRect&);   \
  template void CopyPixelRect<D, S, PixelCopyClass::kKeyed>(PixelBuffer&, PixelPoint,              \
                                                            const PixelBuffer&, const IntRect&);   \
  template void ConvertPixelRows<D, S>(uint8_t*, const uint8_t*, uint32_t, uint32_t, int32_t,      \
                                       int32_t);
KQ_PIXEL_COPY_SIZE_PAIRS(KQ_PIXEL_COPY_CLASSES)
#undef KQ_PIXEL_COPY_CLASSES
#define KQ_PIXEL_COPY_ALPHA(D)                               \
  template void CopyPixelRect<D, 4, PixelCopyClass::kAlpha>( \
      PixelBuffer&, PixelPoint, const PixelBuffer&, const IntRect&);
KQ_PIXEL_ALPHA_DESTS(KQ_PIXEL_COPY_ALPHA)
#undef KQ_PIXEL_COPY_ALPHA
