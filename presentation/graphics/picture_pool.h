#pragma once
// Picture pools: pictures are loaded once and shared. A pool maps picture
// names (lower-cased in ASCII) to loaded PixelBuffers and marks which were
// asked for since the marks were last cleared; unmarked pictures can be
// dropped in one sweep. Several pools exist at once, each registered under a
// kind; one is current, and code that wants its pictures kept apart selects
// its own pool around its loads and restores the previous one from a stack.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "presentation/graphics/pixel_buffer.h"

// A loader makes a new picture from a (lower-cased) name, or returns null and
// reports why through status: 2 when memory ran out, else another code
// (-1 no file, 1 not a picture).
using PictureLoader = PixelBuffer* (*)(const std::string& name, int* status);

// Kinds of pools. Pools of the permanent kind are never swept by
// PurgeAllPicturePools.
inline constexpr int32_t kPicturePoolKindGame = 0;    // the map's pictures and ground pictures
inline constexpr int32_t kPicturePoolKindDialog = 1;  // the dialogs' pictures
inline constexpr int32_t kPicturePoolKindPermanent = 2;

struct PicturePoolEntry {
  std::unique_ptr<PixelBuffer> picture;
  uint8_t inUse = 0;
};

class PicturePool {
 public:
  explicit PicturePool(uint32_t id) : id(id) {}
  ~PicturePool();
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  // The picture of that name, locked and marked in use, loaded on a miss; null
  // when it cannot be loaded. Only a load that ran out of memory sweeps the
  // unmarked pictures of the sweepable pools and tries once more.
  PixelBuffer* GetPicture(const std::string& name);
  // Destroys every picture whose entry is not in use.
  void PurgeUnused();

  std::map<std::string, PicturePoolEntry> pictures;
  uint32_t id;
};

// The pools the start-up makes: the permanent one first (and current), then
// the game's, the ground's and the dialogs'.
extern PicturePool* gPermanentPicturePool;
extern PicturePool* gGamePicturePool;
extern PicturePool* gGroundPicturePool;
extern PicturePool* gDialogPicturePool;

extern std::multimap<int32_t, PicturePool*> gPicturePools;
extern PicturePool* gCurrentPicturePool;
extern std::vector<PicturePool*> gPicturePoolStack;
extern uint32_t gNextPicturePoolId;

// The key of a name: its ASCII letters lower-cased, other bytes unchanged.
std::string PicturePoolKey(const std::string& name);

PicturePool* CreatePicturePool(int32_t kind);
// Destroys a registered pool. When it is current, the permanent pool becomes
// current; it is dropped from the stack of saved pools. Unregistered: nothing.
void DeletePicturePool(PicturePool* pool);
// Makes a registered pool current; anything else is ignored.
void SelectPicturePool(PicturePool* pool);
void PushPicturePool();
// Restores the pool saved last; with nothing saved, nothing changes.
void PopPicturePool();

PixelBuffer* GetCachedPicture(const std::string& name);
// The current pool's picture of that name, marked in use; never loads or locks.
PixelBuffer* FindCachedPicture(const std::string& name);
void ClearPictureUseMarks();
void PurgeCurrentPicturePool();
void PurgeAllPicturePools();
void UnlockPoolPictures();
// Installs the loader; null installs the file loader (LoadPictureFile).
void SetPictureLoader(PictureLoader loader);
