/*
 * Caches loaded pictures by lower-cased name in pools, one of which is current at a time.
 * GetCachedPicture asks the current pool, which returns the stored buffer or calls the installed
 * loader and keeps the result. Use marks decide what a sweep destroys: clear the marks, ask again
 * for the pictures still needed, then purge. Pools own their pictures, so a returned pointer lasts
 * only until its entry is purged or its pool deleted.
 */
#include "presentation/graphics/picture_pool.h"

#include <algorithm>

#include "presentation/graphics/picture_loading.h"

namespace {

PixelBuffer* LoadFileByName(const std::string& name, int* status) { return LoadPictureFile(name, status); }

PictureLoader gPictureLoader = LoadFileByName;

// Compares addresses without following the pointer, so a stale pool pointer is simply not found.
bool IsRegistered(const PicturePool* pool) {
  if (!pool) return false;
  for (const auto& [kind, registered] : gPicturePools)
    if (registered == pool) return true;
  return false;
}

}  // namespace

PicturePool* gPermanentPicturePool = nullptr;
PicturePool* gGamePicturePool = nullptr;
PicturePool* gGroundPicturePool = nullptr;
PicturePool* gDialogPicturePool = nullptr;

std::multimap<int32_t, PicturePool*> gPicturePools;
PicturePool* gCurrentPicturePool = nullptr;
std::vector<PicturePool*> gPicturePoolStack;
uint32_t gNextPicturePoolId = 0;

std::string PicturePoolKey(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return key;
}

PicturePool::~PicturePool() { pictures.clear(); }

PixelBuffer* PicturePool::GetPicture(const std::string& name) {
  const std::string key = PicturePoolKey(name);
  if (auto it = pictures.find(key); it != pictures.end()) {
    // UnlockPoolPictures may have unlocked the picture since it was last asked for, so a hit locks
    // it again.
    it->second.picture->Lock();
    it->second.inUse = 1;
    return it->second.picture.get();
  }
  // Starts as a code other than out of memory, so a loader that returns null without setting the
  // status causes no sweep.
  int status = kPixelStatusInvalid;
  PixelBuffer* picture = gPictureLoader(key, &status);
  if (!picture && status == kPixelStatusNoPixels) {
    // Only a lack of memory is worth sweeping the caches for; a missing or
    // damaged file would sweep pictures that layers still show.
    PurgeAllPicturePools();
    status = kPixelStatusInvalid;
    picture = gPictureLoader(key, &status);
  }
  if (!picture) return nullptr;
  picture->Lock();
  // The entry is made only after a successful load, so a failed name leaves no entry with a null
  // picture for UnlockPoolPictures to dereference.
  PicturePoolEntry& entry = pictures[key];
  entry.picture.reset(picture);
  entry.inUse = 1;
  return picture;
}

void PicturePool::PurgeUnused() {
  for (auto it = pictures.begin(); it != pictures.end();) {
    if (it->second.inUse) ++it;
    else it = pictures.erase(it);
  }
}

PicturePool* CreatePicturePool(int32_t kind) {
  auto* pool = new PicturePool(gNextPicturePoolId++);
  gPicturePools.emplace(kind, pool);
  return pool;
}

void DeletePicturePool(PicturePool* pool) {
  auto it = std::find_if(gPicturePools.begin(), gPicturePools.end(),
                         [pool](const auto& entry) { return entry.second == pool; });
  if (!pool || it == gPicturePools.end()) return;
  gPicturePools.erase(it);
  // Removes every saved occurrence, since the same pool can be pushed more than once and a later
  // pop must not restore a deleted one.
  gPicturePoolStack.erase(std::remove(gPicturePoolStack.begin(), gPicturePoolStack.end(), pool),
                          gPicturePoolStack.end());
  if (pool == gPermanentPicturePool) gPermanentPicturePool = nullptr;
  if (pool == gGamePicturePool) gGamePicturePool = nullptr;
  if (pool == gGroundPicturePool) gGroundPicturePool = nullptr;
  if (pool == gDialogPicturePool) gDialogPicturePool = nullptr;
  // The named globals are cleared first, so deleting the permanent pool while it is current leaves
  // no current pool.
  if (gCurrentPicturePool == pool) gCurrentPicturePool = IsRegistered(gPermanentPicturePool) ? gPermanentPicturePool : nullptr;
  delete pool;
}

void SelectPicturePool(PicturePool* pool) {
  if (IsRegistered(pool)) gCurrentPicturePool = pool;
}

// A null current pool is saved too, and popping it restores null.
void PushPicturePool() { gPicturePoolStack.push_back(gCurrentPicturePool); }

void PopPicturePool() {
  if (gPicturePoolStack.empty()) return;
  gCurrentPicturePool = gPicturePoolStack.back();
  gPicturePoolStack.pop_back();
}

PixelBuffer* GetCachedPicture(const std::string& name) {
  return gCurrentPicturePool ? gCurrentPicturePool->GetPicture(name) : nullptr;
}

PixelBuffer* FindCachedPicture(const std::string& name) {
  if (!gCurrentPicturePool) return nullptr;
  auto it = gCurrentPicturePool->pictures.find(PicturePoolKey(name));
  if (it == gCurrentPicturePool->pictures.end()) return nullptr;
  it->second.inUse = 1;
  return it->second.picture.get();
}

void ClearPictureUseMarks() {
  if (!gCurrentPicturePool) return;
  for (auto& [key, entry] : gCurrentPicturePool->pictures) entry.inUse = 0;
}

void PurgeCurrentPicturePool() {
  if (gCurrentPicturePool) gCurrentPicturePool->PurgeUnused();
}

void PurgeAllPicturePools() {
  // GetPicture calls this in the middle of a load, so entries of the loading pool itself may
  // disappear here.
  for (auto& [kind, pool] : gPicturePools)
    if (kind != kPicturePoolKindPermanent) pool->PurgeUnused();
}

// The pictures stay cached but have no pixel pointer until locked again, which GetPicture does and
// FindCachedPicture does not.
void UnlockPoolPictures() {
  if (!gCurrentPicturePool) return;
  for (auto& [key, entry] : gCurrentPicturePool->pictures) entry.picture->Unlock();
}

void SetPictureLoader(PictureLoader loader) { gPictureLoader = loader ? loader : LoadFileByName; }
