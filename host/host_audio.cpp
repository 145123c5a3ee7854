// The mixer and the audio device: every playing voice is summed into 32-bit
// accumulators and saturated to 16 bits, in the device's callback or when a
// caller pulls by hand.
#include "host/host_audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/host_audio_internal.h"

namespace host {
namespace detail {

// Shared by a SoundObject and the mixer's list. When the output closes, the mixer drops its
// reference and clears attached, while the object keeps the samples alive.
struct PcmVoice {
  std::vector<int16_t> samples;  // stereo frames, interleaved
  int64_t position = 0;          // in frames
  bool playing = false;
  bool attached = true;
};

// A ring of kCapacity frames. Reading starts at head and writing at head + queued, both wrapped,
// with queued between 0 and kCapacity. It starts paused, so the owner must unpause it before the
// mixer takes anything.
struct StreamVoice {
  std::vector<int16_t> ring = std::vector<int16_t>(static_cast<size_t>(AudioStream::kCapacity) * kMixChannels);
  int32_t head = 0;    // first queued frame
  int32_t queued = 0;  // frames queued
  int32_t volume = 256;
  bool paused = true;
  bool attached = false;
  int64_t played = 0;
};

namespace {

struct Mixer {
  // Held whenever voices or streams are touched, since the device's thread mixes them while other
  // threads play, push and clear.
  std::mutex lock;
  bool open = false;
  SDL_AudioDeviceID device = 0;
  std::vector<std::shared_ptr<PcmVoice>> voices;
  // Weak, so the list does not keep a destroyed stream alive; its dead entry is erased during the
  // next mix.
  std::vector<std::weak_ptr<StreamVoice>> streams;
  // Kept between mixes so that its memory can be reused.
  std::vector<int32_t> sums;
};

// Never destroyed: a device still open when the program exits keeps calling
// the mixer from its own thread until the process is gone.
Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;
  return *mixer;
}

SoundManager* gOpenManager = nullptr;
AudioOutput gDefaultOutput = AudioOutput::kDevice;

// Takes up to count frames of a stream's ring, calling add(frame values) for each.
template <typename Fn>
int32_t TakeFrames(StreamVoice& s, int32_t count, Fn add) {
  // May be fewer than asked for; the mixer's sums then stay as they were for the missing frames,
  // so a starved stream adds silence.
  const int32_t n = std::min(count, s.queued);
  for (int32_t i = 0; i < n; ++i) {
    // Wraps by frame, then scales to values: with a capacity of 22050 and head at 22048, frame i =
    // 3 is ring frame 1, which starts at value 2.
    const size_t at = static_cast<size_t>((s.head + i) % AudioStream::kCapacity) * kMixChannels;
    add(i, &s.ring[at]);
  }
  s.head = (s.head + n) % AudioStream::kCapacity;
  s.queued -= n;
  s.played += n;
  return n;
}

// The caller must hold the mixer's lock. Each call moves the playing voices and unpaused streams
// forward, so a stretch of output can be mixed only once.
void MixLocked(Mixer& m, int16_t* out, int32_t frames) {
  const size_t values = static_cast<size_t>(frames) * kMixChannels;
  m.sums.assign(values, 0);
  int32_t* sums = m.sums.data();
  for (auto& v : m.voices) {
    if (!v->playing) continue;
    const int64_t total = static_cast<int64_t>(v->samples.size() / kMixChannels);
    // A sound of 1000 frames at position 900 adds only 100 to a 512-frame request. It then stops
    // and rewinds, ready for the next Play.
    const int64_t n = std::min<int64_t>(frames, total - v->position);
    const int16_t* src = v->samples.data() + v->position * kMixChannels;
    for (int64_t i = 0; i < n * kMixChannels; ++i) sums[i] += src[i];
    v->position += n;
    if (v->position >= total) {
      v->playing = false;
      v->position = 0;
    }
  }
  for (auto it = m.streams.begin(); it != m.streams.end();) {
    // The temporary strong reference keeps the voice alive while it is mixed. The iterator moves
    // on only for a live entry, because erase already returns the next one.
    std::shared_ptr<StreamVoice> s = it->lock();
    if (!s) {
      it = m.streams.erase(it);
      continue;
    }
    ++it;
    if (s->paused) continue;
    const int32_t volume = s->volume;
    TakeFrames(*s, frames, [&](int32_t i, const int16_t* frame) {
      // Multiplies before dividing, as volume / 256 alone would be 0 below full volume: a sample
      // of 1000 at volume 64 gives 250.
      for (int32_t c = 0; c < kMixChannels; ++c) sums[i * kMixChannels + c] += frame[c] * volume / 256;
    });
  }
  for (size_t i = 0; i < values; ++i) {
    // Two samples of 30000 and 10000 add up to 40000, which is held at 32767; a bare cast would
    // wrap to a negative value and be heard as a click.
    out[i] = static_cast<int16_t>(std::clamp<int32_t>(sums[i], -32768, 32767));
  }
}

// Runs on SDL's audio thread. len is in bytes, at 4 per stereo frame, so 2048 bytes ask for 512
// frames. Code that holds the lock for long delays the sound.
void SDLCALL DeviceCallback(void* user, Uint8* stream, int len) {
  auto* m = static_cast<Mixer*>(user);
  const int32_t frames = len / static_cast<int32_t>(sizeof(int16_t) * kMixChannels);
  std::lock_guard<std::mutex> guard(m->lock);
  MixLocked(*m, reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace

std::shared_ptr<PcmVoice> AttachPcmVoice(std::vector<int16_t> stereo) {
  Mixer& m = TheMixer();
  // The voice is filled before the lock is taken, which keeps the locked part short. The result is
  // null when no output is open.
  auto voice = std::make_shared<PcmVoice>();
  voice->samples = std::move(stereo);
  std::lock_guard<std::mutex> guard(m.lock);
  if (!m.open) return nullptr;
  m.voices.push_back(voice);
  return voice;
}

}  // namespace detail

using detail::TheMixer;

AudioOutput DefaultAudioOutput() { return detail::gDefaultOutput; }
void SetDefaultAudioOutput(AudioOutput output) { detail::gDefaultOutput = output; }

SoundObject::SoundObject(std::shared_ptr<detail::PcmVoice> voice) : voice_(std::move(voice)) {}

SoundObject::~SoundObject() {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  voice_->playing = false;
  // The voice is missing from the list once the manager has closed, so not finding it is normal.
  auto it = std::find(m.voices.begin(), m.voices.end(), voice_);
  if (it != m.voices.end()) m.voices.erase(it);
}

bool SoundObject::Play() {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  if (!voice_->attached) return false;
  if (!voice_->playing) {
    voice_->position = 0;
    // An empty sound never starts, yet Play still returns true for it.
    voice_->playing = !voice_->samples.empty();
  }
  return true;
}

void SoundObject::Stop() {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  voice_->playing = false;
  voice_->position = 0;
}

bool SoundObject::IsPlaying() const {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  return voice_->attached && voice_->playing;
}

// Needs no lock, as the samples do not change once the voice is attached.
int64_t SoundObject::FrameCount() const { return static_cast<int64_t>(voice_->samples.size() / kMixChannels); }

std::unique_ptr<SoundManager> SoundManager::Open(AudioOutput output) {
  auto& m = TheMixer();
  // A second manager is refused with null while one is open.
  if (detail::gOpenManager != nullptr) return nullptr;
  if (output == AudioOutput::kDevice) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{};
    want.freq = kMixRate;
    want.format = AUDIO_S16SYS;
    want.channels = kMixChannels;
    want.samples = 512;
    want.callback = detail::DeviceCallback;
    want.userdata = &m;
    SDL_AudioSpec have{};
    // SDL converts to whatever the device really takes.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
      // Balances the SDL_InitSubSystem call above, as SDL counts the users of each subsystem.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    std::lock_guard<std::mutex> guard(m.lock);
    m.device = device;
    m.open = true;
  } else {
    std::lock_guard<std::mutex> guard(m.lock);
    m.open = true;
  }
  std::unique_ptr<SoundManager> manager(new SoundManager(output));
  detail::gOpenManager = manager.get();
  // SDL opens a device paused, so the callback first runs after this call, when the mixer is
  // already marked open. Manual output has no device and skips it.
  if (m.device != 0) SDL_PauseAudioDevice(m.device, 0);
  return manager;
}

SoundManager::~SoundManager() {
  auto& m = TheMixer();
  SDL_AudioDeviceID device = 0;
  {
    std::lock_guard<std::mutex> guard(m.lock);
    for (auto& v : m.voices) {
      v->playing = false;
      // Sound objects may outlive the manager; this makes their Play return false from now on.
      v->attached = false;
    }
    m.voices.clear();
    for (auto& weak : m.streams) {
      // Tells the stream's owner that nothing pulls it any more and that it has to call Drain
      // itself.
      if (auto s = weak.lock()) s->attached = false;
    }
    m.streams.clear();
    m.open = false;
    device = m.device;
    m.device = 0;
  }
  if (device != 0) {
    // Must come after the lock is released: closing waits for a running callback, which may itself
    // be waiting for that lock.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (detail::gOpenManager == this) detail::gOpenManager = nullptr;
}

std::unique_ptr<SoundObject> SoundManager::CreateSound(const PcmFormat& format, const void* data, size_t bytes) {
  std::vector<int16_t> stereo;
  if (!detail::ConvertWholePcm(format, static_cast<const uint8_t*>(data), bytes, &stereo)) return nullptr;
  auto voice = detail::AttachPcmVoice(std::move(stereo));
  if (!voice) return nullptr;
  return std::make_unique<SoundObject>(std::move(voice));
}

void SoundManager::Pull(int16_t* out, int32_t frames) {
  if (frames <= 0) return;
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  // Mixing here as well would use up frames that the device's callback has yet to play.
  if (m.device != 0) {
    std::memset(out, 0, static_cast<size_t>(frames) * kMixChannels * sizeof(int16_t));
    return;
  }
  detail::MixLocked(m, out, frames);
}

SoundManager* CurrentSoundManager() { return detail::gOpenManager; }

AudioStream::AudioStream() : voice_(std::make_shared<detail::StreamVoice>()) {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  // Attachment is decided only here: a stream made while no output is open stays detached even if
  // one opens later.
  if (m.open) {
    voice_->attached = true;
    m.streams.push_back(voice_);
  }
}

AudioStream::~AudioStream() {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  voice_->attached = false;
  // The mixer's list is left alone; pausing stops any further mixing until the voice is released
  // and its entry expires.
  voice_->paused = true;
}

int32_t AudioStream::Space() const {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  // For a single producer this can only grow until its next Push, since mixing, Drain and Clear
  // just remove frames.
  return kCapacity - voice_->queued;
}

int32_t AudioStream::Push(const int16_t* frames, int32_t count) {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  detail::StreamVoice& s = *voice_;
  // With 22000 of 22050 frames queued, a push of 100 takes 50 and the caller must offer the rest
  // again. A negative count takes none.
  const int32_t n = std::clamp(count, 0, kCapacity - s.queued);
  for (int32_t i = 0; i < n; ++i) {
    // Copied frame by frame because the ring may wrap anywhere within the pushed run.
    const size_t at = static_cast<size_t>((s.head + s.queued + i) % kCapacity) * kMixChannels;
    std::memcpy(&s.ring[at], frames + static_cast<size_t>(i) * kMixChannels, sizeof(int16_t) * kMixChannels);
  }
  s.queued += n;
  return n;
}

void AudioStream::SetVolume(int32_t volume) {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  voice_->volume = std::clamp(volume, 0, 256);
}

void AudioStream::SetPaused(bool paused) {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  voice_->paused = paused;
}

void AudioStream::Clear() {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  voice_->head = 0;
  voice_->queued = 0;
  // The played count restarts with the queue, so a position derived from it starts again at 0.
  // Volume and pause state are kept.
  voice_->played = 0;
}

int64_t AudioStream::FramesPlayed() const {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  return voice_->played;
}

int32_t AudioStream::FramesQueued() const {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  return voice_->queued;
}

bool AudioStream::IsAttached() const {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  return voice_->attached;
}

int32_t AudioStream::Drain(int32_t count) {
  auto& m = TheMixer();
  std::lock_guard<std::mutex> guard(m.lock);
  // Does the same bookkeeping as the mixer, so FramesPlayed advances as if the frames had been
  // heard. Unlike the mixer, it ignores the paused state.
  return detail::TakeFrames(*voice_, std::max(count, 0), [](int32_t, const int16_t*) {});
}

}  // namespace host
