/*
 * Loads an animation definition from a data stream and serves its pictures, sounds, events and
 * frames by index. Reading first releases what was held, then takes the pictures, animations and
 * collision values in stored order, and last turns the sound and event names in the frames into
 * indices into shared lists. Pictures are either fetched while reading or kept as paths until they
 * are asked for. Stored counts are cut to what the stream can still hold, and the lookups return
 * null for an index out of range.
 */
#include "world/animation_def.h"

#include <algorithm>

#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/scenario_paths.h"
#include "core/app/main_loop.h"
#include "core/script/event.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/media/sound_effect.h"

namespace {

// The smallest stored size of each record, by which a count is cut to what
// the bytes left can hold.
constexpr uint32_t kMinPictureNameBytes = 1;                      // an empty name
constexpr uint32_t kMinAnimationBytes = 1 + 10 * 2 + 2;           // name, values, F
constexpr uint32_t kMinFrameBytes = 2 + 2 + 1 + 2 + 2 + 7 * 2;    // no parameter text

// A stream in error counts as empty, so each count read after a failure becomes 0. The comparison
// keeps the unsigned subtraction from wrapping when the position is past the end.
uint32_t BytesLeft(DataStream& stream) {
  if (stream.GetError() != 0) return 0;
  const uint32_t length = stream.GetLength();
  const uint32_t position = stream.GetPosition();
  return position < length ? length - position : 0;
}

// A count as stored, below 0 taken as 0 and cut to the records the rest of
// the stream can hold.
int16_t ReadCount(DataStream& stream, uint32_t minRecordBytes) {
  const int16_t stored = static_cast<int16_t>(stream.ReadInt16());
  if (stored <= 0) return 0;
  // With 100 bytes left and frames of at least 23 bytes, a stored count of 10 is cut to 4, so a
  // damaged count cannot cause a huge resize. The minimum size must not be 0.
  const uint32_t fits = BytesLeft(stream) / minRecordBytes;
  return static_cast<int16_t>(std::min<uint32_t>(static_cast<uint32_t>(stored), fits));
}

int16_t ReadI16(DataStream& stream) { return static_cast<int16_t>(stream.ReadInt16()); }

void ReadFrame(DataStream& stream, AnimationFrame& frame) {
  frame.picture = ReadI16(stream);
  frame.kind = ReadI16(stream);
  stream.ReadString(frame.name);
  frame.x = ReadI16(stream);
  frame.y = ReadI16(stream);
  // These seven values are dropped, but they must be read to leave the stream at the next frame.
  // They are the 7 * 2 in kMinFrameBytes.
  for (int i = 0; i < 7; ++i) stream.ReadInt16();
}

void ReadAnimation(DataStream& stream, Animation& animation) {
  stream.ReadString(animation.name);
  for (int16_t& value : animation.values) value = ReadI16(stream);
  animation.frameCount = ReadCount(stream, kMinFrameBytes);
  animation.frames.resize(static_cast<size_t>(animation.frameCount));
  for (AnimationFrame& frame : animation.frames) ReadFrame(stream, frame);
}

}  // namespace

AnimationDef::AnimationDef() = default;

AnimationDef::AnimationDef(const std::string& path, bool defer) {
  DataStream* stream = OpenDataFile(path);
  // A file that does not open leaves the object empty, and loaded is not set.
  if (stream == nullptr) return;
  Read(*stream, defer);
  CloseDataFile(stream);
  loaded = 1;
}

AnimationDef::~AnimationDef() { Release(); }

int32_t AnimationDef::Read(DataStream& stream, bool defer) {
  Release();
  stream.ReadString(name);
  pictureCount = ReadCount(stream, kMinPictureNameBytes);
  std::string pictureName;
  for (int16_t i = 0; i < pictureCount; ++i) {
    stream.ReadString(pictureName);
    const std::string path = GetPicturePath(pictureName);
    // Deferred reading keeps only the paths, in stored order, so a picture's index is the same
    // whether it is fetched now or later.
    if (defer) {
      FindCachedPicture(path);
      picturePaths.push_back(path);
    } else {
      pictures.push_back(GetCachedPicture(path));
      IdleMedia();
    }
  }

  animationCount = ReadCount(stream, kMinAnimationBytes);
  animations.resize(static_cast<size_t>(animationCount));
  for (Animation& animation : animations) ReadAnimation(stream, animation);

  hasCollision = ReadI16(stream) == 1 ? 1 : 0;
  // The four values are stored even when there is no collision, so they are read regardless; the
  // fields then keep the zeros set by Release.
  const int16_t centerX = ReadI16(stream);
  const int16_t centerY = ReadI16(stream);
  const int16_t radius = ReadI16(stream);
  const int16_t follows = ReadI16(stream);
  if (hasCollision != 0) {
    collisionCenterX = centerX;
    collisionCenterY = centerY;
    collisionRadius = radius;
    centerFollowsOffset = follows == 1 ? 1 : 0;
  }
  ResolveFrames();
  return 0;
}

// Gives sound and event frames an index into the shared lists, so sound frames named a, b, a get
// 0, 1, 0. A sound that cannot be found gets -1, which PlaySound ignores.
void AnimationDef::ResolveFrames() {
  // Event names in order of first use; an earlier frame of the same name
  // (compared byte for byte) shares its event.
  std::vector<const std::string*> eventNames;
  for (Animation& animation : animations) {
    for (AnimationFrame& frame : animation.frames) {
      if (frame.kind == kFrameSound) {
        const auto same = std::find_if(sounds.begin(), sounds.end(),
                                       [&](const SoundEffect* sound) { return sound->GetName() == frame.name; });
        if (same != sounds.end()) {
          frame.soundIndex = static_cast<int16_t>(same - sounds.begin());
        } else if (SoundEffect* sound = GetSoundEffect(frame.name)) {
          sounds.push_back(sound);
          frame.soundIndex = static_cast<int16_t>(sounds.size() - 1);
        } else {
          frame.soundIndex = -1;
        }
        continue;
      }
      if (frame.kind != kFrameEvent) continue;
      const auto same = std::find_if(eventNames.begin(), eventNames.end(),
                                     [&](const std::string* seen) { return *seen == frame.name; });
      if (same != eventNames.end()) {
        frame.eventIndex = static_cast<int16_t>(same - eventNames.begin());
        continue;
      }
      events.push_back(LoadEventByName(frame.name));
      // The pointer stays valid because no animation or frame vector changes size during these
      // loops. Both lists grow together, so a position in one is also the position in the other.
      eventNames.push_back(&frame.name);
      frame.eventIndex = static_cast<int16_t>(events.size() - 1);
    }
  }
}

void AnimationDef::LoadPictures() {
  if (pictureCount <= 0) return;
  // The first branch fetches the deferred pictures and drops their paths; otherwise the pictures
  // are already here and are locked.
  if (PicturesDeferred()) {
    pictures.reserve(picturePaths.size());
    for (const std::string& path : picturePaths) {
      pictures.push_back(GetCachedPicture(path));
      IdleMedia();
    }
    picturePaths.clear();
    picturePaths.shrink_to_fit();
    return;
  }
  for (PixelBuffer* picture : pictures) {
    if (picture != nullptr) picture->Lock();
  }
}

// Pictures and sounds are not deleted here; each listed sound only gives back one reference.
// Clearing the list afterwards keeps a second call, such as the one from the destructor, from
// giving it back twice.
void AnimationDef::Release() {
  pictures.clear();
  picturePaths.clear();
  animations.clear();
  events.clear();
  for (SoundEffect* sound : sounds) sound->referenceCount -= 1;
  sounds.clear();
  pictureCount = 0;
  animationCount = 0;
  hasCollision = 0;
  centerFollowsOffset = 0;
  collisionRadius = collisionCenterX = collisionCenterY = 0;
}

void AnimationDef::PlaySound(int16_t index) {
  if (index < 0 || static_cast<size_t>(index) >= sounds.size()) return;
  sounds[static_cast<size_t>(index)]->Play();
}

PixelBuffer* AnimationDef::GetPicture(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= pictures.size()) return nullptr;
  return pictures[static_cast<size_t>(index)];
}

// The pointer leads into the vector and is valid only until the next Read or Release.
const Animation* AnimationDef::GetAnimation(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= animations.size()) return nullptr;
  return &animations[static_cast<size_t>(index)];
}

const Event* AnimationDef::GetEvent(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= events.size()) return nullptr;
  return events[static_cast<size_t>(index)].get();
}
