/*
 * Keeps device contexts and bitmaps as zero-filled heap records and draws nothing itself. A window
 * context is made only when the registered host function knows the window; a memory context starts
 * on its own stock bitmap and can then hold a caller's bitmap. A context owns its clip region
 * copy, its stock bitmap and its stack of saved clips, and they are freed with it, while a
 * selected bitmap stays its maker's to delete. Save and restore pair up through ids that equal the
 * depth of the stack.
 */
#include "platform/graphics/plat_device_context.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/graphics/plat_pixel_format.h"

// The state owns its clip region. A null clip records that the context had none, so restoring it
// removes the clip.
struct PlatDCSavedState {
  PlatDCSavedState* next;
  int32_t id;
  PlatRegion* clip;
};

namespace {

PlatClientRectProc gClientRectProc = nullptr;

// The zero fill matters: FreeDC reads null pointers as nothing to free, and ids count up from a
// saveCount of 0.
PlatDC* NewDC(PlatDCKind kind, PlatWindowId window, uint32_t bitsPerPixel) {
  PlatDC* dc = static_cast<PlatDC*>(std::calloc(1, sizeof(PlatDC)));
  if (!dc) return nullptr;
  dc->kind = kind;
  dc->window = window;
  dc->bitsPerPixel = bitsPerPixel;
  return dc;
}

void FreeDC(PlatDC* dc) {
  while (dc->saved) {
    PlatDCSavedState* state = dc->saved;
    dc->saved = state->next;
    if (state->clip) PlatDeleteRegion(state->clip);
    std::free(state);
  }
  if (dc->clip) PlatDeleteRegion(dc->clip);
  // Only the stock bitmap is deleted here. A bitmap still selected in dc->bitmap belongs to
  // whoever selected it.
  if (dc->stockBitmap) PlatDeleteBitmap(dc->stockBitmap);
  std::free(dc);
}

PlatRegion* CopyRegion(const PlatRegion* region) {
  PlatRegion* copy = PlatNewEmptyRegion();
  if (!copy) return nullptr;
  if (PlatCombineRegion(copy, region, nullptr, PlatRegionOp::kCopy) == PlatRegionKind::kError) {
    PlatDeleteRegion(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

void PlatSetClientRectProc(PlatClientRectProc proc) { gClientRectProc = proc; }

bool PlatGetClientRect(PlatWindowId window, PlatRect* client) {
  *client = PlatRect{0, 0, 0, 0};
  if (!gClientRectProc || window == kPlatNoWindow) return false;
  return gClientRectProc(window, client);
}

PlatDC* PlatGetDC(PlatWindowId window) {
  PlatRect client;
  // The rectangle itself is not used; the call only asks whether the host knows the window.
  if (!PlatGetClientRect(window, &client)) return nullptr;
  return NewDC(PlatDCKind::kWindow, window, kPlatScreenBitsPerPixel);
}

void PlatReleaseDC(PlatDC* dc) {
  if (dc && dc->kind == PlatDCKind::kWindow) FreeDC(dc);
}

PlatDC* PlatCreateCompatibleDC(const PlatDC* dc) {
  // The depth comes from the given context, or the screen when there is none, and selecting a
  // bitmap later does not change it.
  const uint32_t bits = dc ? dc->bitsPerPixel : kPlatScreenBitsPerPixel;
  PlatDC* memory = NewDC(PlatDCKind::kMemory, kPlatNoWindow, bits);
  if (!memory) return nullptr;
  memory->stockBitmap = PlatNewBitmap(1, 1, 8);
  if (!memory->stockBitmap) {
    FreeDC(memory);
    return nullptr;
  }
  memory->bitmap = memory->stockBitmap;
  return memory;
}

void PlatDeleteDC(PlatDC* dc) {
  if (dc && dc->kind == PlatDCKind::kMemory) FreeDC(dc);
}

uint32_t PlatGetDeviceBitsPerPixel(const PlatDC* dc) { return dc ? dc->bitsPerPixel : 0; }

int32_t PlatSaveDC(PlatDC* dc) {
  if (!dc) return 0;
  PlatDCSavedState* state = static_cast<PlatDCSavedState*>(std::calloc(1, sizeof(PlatDCSavedState)));
  if (!state) return 0;
  // The clip is copied before an id is taken, so a failed copy leaves the context and its stack as
  // they were.
  if (dc->clip) {
    state->clip = CopyRegion(dc->clip);
    if (!state->clip) {
      std::free(state);
      return 0;
    }
  }
  state->id = ++dc->saveCount;
  state->next = dc->saved;
  dc->saved = state;
  return state->id;
}

bool PlatRestoreDC(PlatDC* dc, int32_t id) {
  if (!dc) return false;
  bool found = false;
  // The id is looked up before anything is popped, so an unknown id changes nothing. With states
  // 3, 2, 1 on the stack, restoring 2 drops 3, applies 2 and leaves 1; saveCount becomes 1 and the
  // next save returns 2 again.
  for (PlatDCSavedState* s = dc->saved; s; s = s->next) found = found || s->id == id;
  if (!found) return false;
  while (dc->saved) {
    PlatDCSavedState* state = dc->saved;
    dc->saved = state->next;
    const bool target = state->id == id;
    if (target) {
      if (dc->clip) PlatDeleteRegion(dc->clip);
      // The region moves from the state to the context, so it must not be deleted with the state.
      dc->clip = state->clip;
      dc->saveCount = id - 1;
    } else if (state->clip) {
      PlatDeleteRegion(state->clip);
    }
    std::free(state);
    if (target) break;
  }
  return true;
}

bool PlatSelectClipRegion(PlatDC* dc, const PlatRegion* region) {
  if (!dc) return false;
  PlatRegion* copy = nullptr;
  if (region) {
    // The copy is made before the old clip is deleted: a failure keeps the old clip, and a caller
    // may pass the context's own region.
    copy = CopyRegion(region);
    if (!copy) return false;
  }
  if (dc->clip) PlatDeleteRegion(dc->clip);
  dc->clip = copy;
  return true;
}

int32_t PlatGetClipRegion(const PlatDC* dc, PlatRegion* out) {
  if (!dc || !out) return -1;
  if (!dc->clip) return 0;
  return PlatCombineRegion(out, dc->clip, nullptr, PlatRegionOp::kCopy) == PlatRegionKind::kError ? -1 : 1;
}

// Ownership does not change hands. The caller keeps the returned bitmap to put it back later.
PlatBitmap* PlatSelectBitmap(PlatDC* dc, PlatBitmap* bitmap) {
  if (!dc || dc->kind != PlatDCKind::kMemory || !bitmap) return nullptr;
  PlatBitmap* previous = dc->bitmap;
  dc->bitmap = bitmap;
  return previous;
}

uint32_t PlatGetDIBColorTable(const PlatDC* dc, PlatColorQuad* out, uint32_t max) {
  if (!dc || dc->kind != PlatDCKind::kMemory || !dc->bitmap || dc->bitmap == dc->stockBitmap) return 0;
  const PlatBitmap* bitmap = dc->bitmap;
  if (bitmap->bitsPerPixel > 8) return 0;
  // A bitmap whose colorCount was left at 0 yields no colours, even at 8 bits or fewer; out must
  // have room for max entries.
  const uint32_t n = bitmap->colorCount < max ? bitmap->colorCount : max;
  std::memcpy(out, bitmap->colors, n * sizeof(PlatColorQuad));
  return n;
}

PlatBitmap* PlatNewBitmap(int32_t width, int32_t height, uint32_t bitsPerPixel) {
  if (!PlatPictureSizeAllowed(width, height) || bitsPerPixel == 0 || bitsPerPixel > 32) return nullptr;
  PlatBitmap* bitmap = static_cast<PlatBitmap*>(std::calloc(1, sizeof(PlatBitmap)));
  if (!bitmap) return nullptr;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  bitmap->rowBytes = PlatPaddedRowBytes(width, bitsPerPixel);
  bitmap->bits = static_cast<uint8_t*>(std::calloc(size_t(bitmap->rowBytes) * size_t(height), 1));
  if (!bitmap->bits) {
    std::free(bitmap);
    return nullptr;
  }
  bitmap->ownsBits = true;
  return bitmap;
}

PlatBitmap* PlatNewSectionBitmap(uint8_t* bits, int32_t width, int32_t height, uint32_t bitsPerPixel,
                                 uint32_t rowBytes) {
  PlatBitmap* bitmap = static_cast<PlatBitmap*>(std::calloc(1, sizeof(PlatBitmap)));
  if (!bitmap) return nullptr;
  bitmap->bits = bits;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  // ownsBits stays false from the zero fill, so PlatDeleteBitmap frees the record and leaves the
  // pixels to their owner.
  bitmap->rowBytes = rowBytes;
  return bitmap;
}

void PlatDeleteBitmap(PlatBitmap* bitmap) {
  if (!bitmap) return;
  if (bitmap->ownsBits) std::free(bitmap->bits);
  std::free(bitmap);
}
