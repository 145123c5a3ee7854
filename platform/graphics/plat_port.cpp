/*
 * Builds a port and its parts in one block of memory, ties a drawing state to a device context,
 * and takes both apart again. PlatNewPort fixes which parts exist for the port's whole life; the
 * part pointers in the head lead to them, and the owner links lead back. PlatAttachPortDC then
 * fills the state's context, window, saved id and clip region, and PlatDetachPortDC undoes them
 * from what was recorded there. PlatDisposePort detaches whatever is still attached before it
 * frees the block.
 */
#include "platform/graphics/plat_port.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

#include "platform/graphics/plat_world.h"

namespace {

// Rounds up to a multiple of 16 so that each part starts on an aligned offset: 17 becomes 32,
// while 16 stays 16.
constexpr size_t Align(size_t n) { return (n + 15) & ~size_t(15); }

void SetLinks(PlatOwnerLinks* links, PlatPort* port, PlatPort** headLink) {
  links->port = port;
  links->samePort = port;
  links->headLink = headLink;
}

}  // namespace

// A print job needs a drawing state and shuts out a world: with all three outputs given, outWorld
// stays null. A print job output alone makes no port.
PlatPort* PlatNewPort(PlatPortState** outState, PlatPrintJob** outPrintJob, PlatWorld** outWorld) {
  if (outState) *outState = nullptr;
  if (outPrintJob) *outPrintJob = nullptr;
  if (outWorld) *outWorld = nullptr;
  const bool hasState = outState != nullptr;
  const bool hasJob = hasState && outPrintJob != nullptr;
  const bool hasWorld = outWorld != nullptr && !hasJob;
  if (!hasState && !hasWorld) return nullptr;

  size_t size = Align(sizeof(PlatPort));
  const size_t stateOffset = size;
  if (hasState) size += Align(sizeof(PlatPortState));
  // One offset serves both the job and the world, since a port never has both.
  const size_t partOffset = size;
  if (hasJob) size += Align(sizeof(PlatPrintJob));
  if (hasWorld) size += Align(sizeof(PlatWorld));

  auto* bytes = static_cast<unsigned char*>(std::calloc(1, size));
  if (!bytes) return nullptr;
  auto* port = reinterpret_cast<PlatPort*>(bytes);
  if (hasState) {
    auto* state = new (bytes + stateOffset) PlatPortState{};
    state->window = kPlatNoWindow;
    port->stateSelf = port;
    port->state = state;
    SetLinks(&state->owner, port, &port->stateSelf);
    *outState = state;
  }
  if (hasJob) {
    auto* job = new (bytes + partOffset) PlatPrintJob{};
    port->printSelf = port;
    port->printJob = job;
    SetLinks(&job->owner, port, &port->printSelf);
    *outPrintJob = job;
  }
  if (hasWorld) {
    auto* world = new (bytes + partOffset) PlatWorld{};
    world->window = kPlatNoWindow;
    port->worldSelf = port;
    port->world = world;
    SetLinks(&world->owner, port, &port->worldSelf);
    *outWorld = world;
  }
  return port;
}

// The result is read out before the block goes, because the job lies inside it.
PlatError PlatDisposePort(PlatPort* port) {
  if (!port) return kPlatErrNone;
  PlatError result = kPlatErrNone;
  if (PlatPortState* state = port->state) {
    state->owner = PlatOwnerLinks{};
    if (state->dc) PlatDetachPortDC(state);
  }
  if (PlatPrintJob* job = port->printJob) {
    job->owner = PlatOwnerLinks{};
    PlatEndPrintJob(job);
    result = job->result;
  }
  if (PlatWorld* world = port->world) {
    world->owner = PlatOwnerLinks{};
    PlatReleaseWorldPixels(world);
  }
  // The parts were built inside this block, so pointers to them die with the port and must not be
  // freed on their own.
  std::free(port);
  return result;
}

PlatPortState* PlatGetPortState(PlatPort* port) { return port ? port->state : nullptr; }
PlatWorld* PlatGetPortWorld(PlatPort* port) { return port ? port->world : nullptr; }
PlatWorld* PlatGetMaskWorld(PlatPort* maskPort) { return maskPort ? maskPort->world : nullptr; }
PlatPortState* PlatPortStateOf(PlatPort* port) { return PlatGetPortState(port); }
PlatWorld* PlatWorldOf(PlatPort* port) { return PlatGetPortWorld(port); }
PlatWorld* PlatMaskWorldOf(PlatPort* maskPort) { return PlatGetMaskWorld(maskPort); }

// After a failed save or clip read the context stays attached, and PlatDetachPortDC is still
// needed to give it back.
PlatError PlatAttachPortDC(PlatPortState* state, PlatWindowId window, PlatDC* dc, bool save) {
  if (!state) return kPlatErrGraphics;
  if (dc) {
    state->dc = dc;
    // With no window recorded, detaching leaves the caller's context unreleased.
    state->window = kPlatNoWindow;
  } else {
    state->window = window;
    state->dc = PlatGetDC(window);
    if (!state->dc) {
      state->window = kPlatNoWindow;
      return kPlatErrGraphics;
    }
  }
  if (save) {
    state->savedId = PlatSaveDC(state->dc);
    if (state->savedId == 0) return kPlatErrNoMemory;
  }
  state->saved = save ? 1 : 0;
  // Reads through the port's state, so the context must already be stored there.
  state->clipRegion = PlatReadClipRegion(state->owner.port);
  if (!state->clipRegion) return kPlatErrNoMemory;
  return kPlatErrNone;
}

void PlatDetachPortDC(PlatPortState* state) {
  if (!state) return;
  // There are no pens, fonts or brushes to give back here: the flags only
  // record that a caller had selected its own.
  state->ownPen = state->ownFont = state->ownBrush = 0;
  // The saved state is restored while the context is still held, before it may be released.
  if (state->dc && state->saved) PlatRestoreDC(state->dc, state->savedId);
  state->saved = 0;
  state->savedId = 0;
  if (state->dc && state->window != kPlatNoWindow) PlatReleaseDC(state->dc);
  if (state->clipRegion) PlatDeleteRegion(state->clipRegion);
  state->clipRegion = nullptr;
  state->window = kPlatNoWindow;
  state->dc = nullptr;
}

PlatRegion* PlatReadClipRegion(PlatPort* port) {
  PlatPortState* state = PlatPortStateOf(port);
  PlatRegion* region = PlatNewEmptyRegion();
  if (!region) return nullptr;
  // A result of 0 means that the context has no clip region and 1 that the region was filled in;
  // any other value ends in null.
  const int32_t got = state ? PlatGetClipRegion(state->dc, region) : -1;
  if (got == 0) {
    const PlatRect all{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    if (PlatSetRectRegion(region, &all) != PlatRegionKind::kError) return region;
  } else if (got == 1) {
    // Logical and device units are the same in every context here, so the
    // region needs no rescaling.
    return region;
  }
  PlatDeleteRegion(region);
  return nullptr;
}

// The state records stay in their own blocks and only their contents change places, so the owner
// links remain right without being swapped.
void PlatSwapPorts(PlatPort* a, PlatPort* b) {
  if (!a || !b || !a->state || !b->state || !a->world || !b->world) return;
  PlatPortState* sa = a->state;
  PlatPortState* sb = b->state;
  std::swap(sa->dc, sb->dc);
  std::swap(sa->window, sb->window);
  std::swap(sa->saved, sb->saved);
  std::swap(sa->ownPen, sb->ownPen);
  std::swap(sa->ownFont, sb->ownFont);
  std::swap(sa->ownBrush, sb->ownBrush);
  std::swap(sa->clipRegion, sb->clipRegion);
  std::swap(sa->savedId, sb->savedId);
  PlatSwapWorldRecords(a, b);
  // Runs after the records are exchanged, so that each world names the context its port now holds.
  a->world->memoryDC = sa->dc;
  b->world->memoryDC = sb->dc;
}

void PlatEndPrintJob(PlatPrintJob* job) {
  // A job without a printer context, as PlatNewPort makes it, is left untouched.
  if (!job || !job->printerDC) return;
  // No printer context can exist in this engine; forget whatever the record holds.
  job->documentOpen = 0;
  job->memory = nullptr;
  job->printerDC = nullptr;
}
