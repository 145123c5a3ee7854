#pragma once
// Ports: the platform's handle for a graphics object. One zero-filled
// allocation holds a head of links and up to three parts: a drawing state tied
// to a device context, an offscreen world and a print job. Worlds are always
// named by the address of their port.
#include <cstdint>

#include "platform/graphics/plat_device_context.h"
#include "platform/graphics/plat_region.h"
#include "platform/runtime/plat_error.h"

struct PlatPort;
struct PlatWorld;

// The three words every part begins with; they lead back to the port.
struct PlatOwnerLinks {
  PlatPort* port;
  PlatPort* samePort;
  PlatPort** headLink;  // the head's self-link for this part
};

struct PlatPortState {
  PlatOwnerLinks owner;
  PlatDC* dc;
  PlatWindowId window;  // the window whose context was fetched, or kPlatNoWindow
  uint8_t saved;        // the context's state was saved at attach
  uint8_t ownPen;
  uint8_t ownFont;
  uint8_t ownBrush;
  PlatRegion* clipRegion;
  int32_t savedId;
};

// A print job. Nothing in this engine starts one (there is no printing); the
// record exists so that a port of that variant can be made and disposed.
struct PlatPrintJob {
  PlatOwnerLinks owner;
  PlatDC* printerDC;
  PlatError result;
  void* memory;
  uint8_t documentOpen;
};

struct PlatPort {
  PlatPort* stateSelf;  // the port itself when it has a drawing state
  PlatPort* worldSelf;  // the port itself when it has a world
  PlatPort* printSelf;  // the port itself when it has a print job
  PlatPortState* state;
  PlatWorld* world;
  PlatPrintJob* printJob;
};

// A zeroed port whose variant follows from the outputs given: drawing state and
// print job; drawing state and world; drawing state alone; world alone. Each
// given output receives its part. Null when memory fails or no output is given.
PlatPort* PlatNewPort(PlatPortState** outState, PlatPrintJob** outPrintJob, PlatWorld** outWorld);
// Detaches the drawing state's context, ends a print job, releases a world's
// pixels (whatever its lock count) and frees the port. Returns the print job's
// result, else 0.
PlatError PlatDisposePort(PlatPort* port);

PlatPortState* PlatGetPortState(PlatPort* port);
PlatWorld* PlatGetPortWorld(PlatPort* port);
PlatWorld* PlatGetMaskWorld(PlatPort* maskPort);  // null for a null port
PlatPortState* PlatPortStateOf(PlatPort* port);
PlatWorld* PlatWorldOf(PlatPort* port);
PlatWorld* PlatMaskWorldOf(PlatPort* maskPort);

// Attaches a device context to a drawing state: the given one (window recorded
// as kPlatNoWindow), else the window's. With save, the context's state is
// saved and restored at detach. Returns 0, kPlatErrGraphics or kPlatErrNoMemory.
PlatError PlatAttachPortDC(PlatPortState* state, PlatWindowId window, PlatDC* dc, bool save);
void PlatDetachPortDC(PlatPortState* state);
// The clip region of the port's device context as a new region (the whole
// coordinate range when the context has none), or null.
PlatRegion* PlatReadClipRegion(PlatPort* port);
// Exchanges the drawing states and worlds of two ports that both have both
// parts; each world's memory context then matches its port's context.
void PlatSwapPorts(PlatPort* a, PlatPort* b);
void PlatEndPrintJob(PlatPrintJob* job);
