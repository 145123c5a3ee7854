/*
 * Builds, at compile time, the tables that lead from pixel sizes to the routine compiled for them,
 * and the tables for byte arithmetic. The copy and convert tables are indexed by a key with the
 * destination's bytes per pixel shifted above the source's; the copy key's source part also
 * decides the class of copy. The remaining routine tables are indexed by bytes per pixel alone.
 * Sizes other than 2, 3 and 4 lead to routines that stand for no operation, so no entry is null.
 */
#include "presentation/graphics/blitter.h"

#include "presentation/graphics/pixel_copy.h"
#include "presentation/graphics/pixel_ops_routines.h"

namespace {

// Entry a * 256 + b is a * b / 255 rounded down: 128 with 128 gives 64, and 255 leaves the other
// factor unchanged.
constexpr std::array<uint8_t, 65536> MakeProductTable() {
  std::array<uint8_t, 65536> t{};
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t b = 0; b < 256; ++b) t[a * 256 + b] = static_cast<uint8_t>(a * b / 255);
  }
  return t;
}

// Stretches 0 to N - 1 over 0 to 255, rounding down, with both ends exact: for N = 32, 16 gives
// 131 and 31 gives 255.
template <size_t N>
constexpr std::array<uint8_t, N> MakeExpandTable() {
  std::array<uint8_t, N> t{};
  for (uint32_t i = 0; i < N; ++i) t[i] = static_cast<uint8_t>(i * 255 / (N - 1));
  return t;
}

// Only a 4-byte source has an alpha routine; the constexpr test keeps it from being instantiated
// for the others, where the alpha class falls through to the plain copy.
template <uint32_t D, uint32_t S>
constexpr PixelCopyRoutine CopyRoutineFor(PixelCopyClass c) {
  if (c == PixelCopyClass::kKeyed) return &CopyPixelRect<D, S, PixelCopyClass::kKeyed>;
  if constexpr (S == 4) {
    if (c == PixelCopyClass::kAlpha) return &CopyPixelRect<D, S, PixelCopyClass::kAlpha>;
  }
  return &CopyPixelRect<D, S, PixelCopyClass::kPlain>;
}

// Turns a size known only as a value into a template argument, one case per supported size.
template <uint32_t D>
constexpr PixelCopyRoutine CopyRoutineFor(uint32_t sourceBytes, PixelCopyClass c) {
  switch (sourceBytes) {
    case 2: return CopyRoutineFor<D, 2>(c);
    case 3: return CopyRoutineFor<D, 3>(c);
    case 4: return CopyRoutineFor<D, 4>(c);
    default: return &CopyNoPixels;
  }
}

template <uint32_t D>
constexpr PixelConvertRoutine ConvertRoutineFor(uint32_t sourceBytes) {
  switch (sourceBytes) {
    case 2: return &ConvertPixelRows<D, 2>;
    case 3: return &ConvertPixelRows<D, 3>;
    case 4: return &ConvertPixelRows<D, 4>;
    default: return &ConvertNoPixels;
  }
}

constexpr std::array<PixelCopyRoutine, kBlitTableSize> MakeBlitTable() {
  std::array<PixelCopyRoutine, kBlitTableSize> t{};
  for (uint32_t key = 0; key < kBlitTableSize; ++key) {
    // The key is taken apart just as callers must put it together. Classifying it here settles the
    // kind of copy once, when the table is built.
    const uint32_t destBytes = (key >> kBlitDestShift) & kPixelSizeMask;
    const uint32_t source = key & kBlitSourceKeyMask;
    const uint32_t sourceBytes = source & kPixelSizeMask;
    const PixelCopyClass c = ClassifyPixelCopy(source);
    switch (destBytes) {
      case 2: t[key] = CopyRoutineFor<2>(sourceBytes, c); break;
      case 3: t[key] = CopyRoutineFor<3>(sourceBytes, c); break;
      case 4: t[key] = CopyRoutineFor<4>(sourceBytes, c); break;
      default: t[key] = &CopyNoPixels; break;
    }
  }
  return t;
}

constexpr std::array<PixelConvertRoutine, kBlitTableSize> MakeConvertTable() {
  std::array<PixelConvertRoutine, kBlitTableSize> t{};
  // Every entry starts as the no-op and only nine keys are replaced, so a key with any bit beyond
  // the two sizes converts nothing.
  for (uint32_t key = 0; key < kBlitTableSize; ++key) t[key] = &ConvertNoPixels;
  for (uint32_t d = 2; d <= 4; ++d) {
    for (uint32_t s = 2; s <= 4; ++s) {
      const uint32_t key = (d << kBlitDestShift) | s;
      // The destination size must be a constant to serve as a template argument, so the loop
      // variable is compared with each value.
      if (d == 2) t[key] = ConvertRoutineFor<2>(s);
      if (d == 3) t[key] = ConvertRoutineFor<3>(s);
      if (d == 4) t[key] = ConvertRoutineFor<4>(s);
    }
  }
  return t;
}

// An 8-entry table with the routines of 2, 3 and 4 bytes per pixel and the
// no-op everywhere else.
template <typename Routine>
constexpr std::array<Routine, kPixelSizeTableSize> MakeSizeTable(Routine none, Routine two,
                                                                  Routine three, Routine four) {
  std::array<Routine, kPixelSizeTableSize> t{};
  // Without this fill, sizes 0, 1 and 5 to 7 would hold null pointers.
  for (auto& r : t) r = none;
  t[2] = two;
  t[3] = three;
  t[4] = four;
  return t;
}

}  // namespace

// A constexpr variable at namespace scope has internal linkage by default; extern lets other files
// link to these tables.
extern constexpr std::array<uint8_t, 65536> gProductTable = MakeProductTable();
extern constexpr std::array<uint8_t, 32> gExpand5Table = MakeExpandTable<32>();
extern constexpr std::array<uint8_t, 64> gExpand6Table = MakeExpandTable<64>();

extern constexpr std::array<PixelCopyRoutine, kBlitTableSize> gPixelBlitTable = MakeBlitTable();
extern constexpr std::array<PixelConvertRoutine, kBlitTableSize> gPixelConvertTable =
    MakeConvertTable();

// Naming the routine type fixes the type that all four addresses convert to, instead of deducing
// it from each.
extern constexpr std::array<PixelFillRoutine, kPixelSizeTableSize> gFillRoutines =
    MakeSizeTable<PixelFillRoutine>(&FillNoPixels, &FillPixels<2>, &FillPixels<3>, &FillPixels<4>);
extern constexpr std::array<PixelPlotRoutine, kPixelSizeTableSize> gPlotRoutines =
    MakeSizeTable<PixelPlotRoutine>(&PlotNoPixel, &PlotPixel<2>, &PlotPixel<3>, &PlotPixel<4>);
extern constexpr std::array<PixelDimRoutine, kPixelSizeTableSize> gDimRoutines =
    MakeSizeTable<PixelDimRoutine>(&DimNoPixels, &DimPixels<2>, &DimPixels<3>, &DimPixels<4>);
extern constexpr std::array<PixelRingRoutine, kPixelSizeTableSize> gRingRoutines =
    MakeSizeTable<PixelRingRoutine>(&RingNoPixels, &RingPixels<2>, &RingPixels<3>, &RingPixels<4>);
extern constexpr std::array<PixelReadRoutine, kPixelSizeTableSize> gReadPixelRoutines =
    MakeSizeTable<PixelReadRoutine>(&ReadNoPixel, &ReadPixel<2>, &ReadPixel<3>, &ReadPixel<4>);
extern constexpr std::array<PixelApplyMaskRoutine, kPixelSizeTableSize> gApplyMaskRoutines =
    MakeSizeTable<PixelApplyMaskRoutine>(&ApplyMaskNoPixels, &ApplyMaskPixels<2>,
                                         &ApplyMaskPixels<3>, &ApplyMaskPixels<4>);
extern constexpr std::array<PixelMaskFromRoutine, kPixelSizeTableSize> gMaskFromPixelsRoutines =
    MakeSizeTable<PixelMaskFromRoutine>(&MaskFromNoPixels, &MaskFromPixelRows<2>,
                                        &MaskFromPixelRows<3>, &MaskFromPixelRows<4>);

// Nothing to do at run time: the tables are constants, complete before any code runs.
void BuildBlitTables() {}

// The tables own no heap memory and stay usable after this call.
void FreeBlitTables() {}
