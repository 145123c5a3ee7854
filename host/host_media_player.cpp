// The players: one decoder thread each, decoding each stream ahead into its
// own output (about half a second of audio in the output's queue and up to a
// second more beside it, a queue of four pictures); the main thread decides
// everything else, reads the clock and tops the output up as it looks.
#include "host/host_media_player.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/host.h"
#include "host/host_audio.h"
#include "host/host_media_decoder.h"

namespace host {

namespace {

constexpr size_t kFrameQueue = 4;
// Sound decoded ahead of the output's own queue, in frames: whichever thread
// looks at the player tops the output up from it, so a picture that takes
// long to decode on the decoder thread does not leave the sound dry.
constexpr size_t kAudioAheadFrames = kMixRate;

std::function<int64_t()>& ClockFunction() {
  static std::function<int64_t()> clock;
  return clock;
}

}  // namespace

void SetMediaClock(std::function<int64_t()> clock) { ClockFunction() = std::move(clock); }

int64_t MediaClockMicroseconds() {
  const auto& clock = ClockFunction();
  return clock ? clock() : MonotonicMicroseconds();
}

int64_t FramesToMicroseconds(int64_t frames) { return frames * 1000000 / kMixRate; }

class MediaPlayerImpl {
 public:
  ~MediaPlayerImpl() {
    {
      std::lock_guard<std::mutex> guard(lock);
      quit = true;
      interrupt = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
  }

  bool Open(std::unique_ptr<detail::MediaSource> source, MediaKind kind, MediaLoop loopAtEnd) {
    if (!decoder.Open(std::move(source), kind, &interrupt)) return false;
    // Only a player without pictures runs on: its clock is its audio alone.
    loop = decoder.HasVideo() ? MediaLoop::kStopAtEnd : loopAtEnd;
    if (decoder.HasAudio()) {
      audio = std::make_unique<AudioStream>();
      audio->SetPaused(true);
    }
    audioDrained = !decoder.HasAudio();
    videoDrained = !decoder.HasVideo();
    // The first picture is there before the first paint asks for it (unless
    // the audio ahead of it fills the read-ahead first).
    while (!videoDrained && pendingFrames.empty()) {
      const detail::DecodeResult result =
          decoder.DecodeStream(detail::MediaStream::kVideo, &pendingSamples, &pendingFrames);
      if (result == detail::DecodeResult::kBlocked) break;
      videoDrained = result == detail::DecodeResult::kEnded;
    }
    std::lock_guard<std::mutex> guard(lock);
    HandOver();
    thread = std::thread([this] { Run(); });
    return true;
  }

  // Hands over what was decoded, as far as there is room. A picture whose
  // successor is already due by the clock would never be shown: it is
  // dropped, so that pictures that decode late give way to the sound and the
  // clock, and pictures nobody takes (a menu open over the movie) do not stop
  // the decoding. Nothing is handed over while a rewind waits for the
  // decoder thread or runs on it (what is pending, and whether the streams
  // were drained, is the old pass's). Under the lock.
  void HandOver() {
    if (rewindAsked || rewinding) return;
    if (!pendingSamples.empty() && audio) {
      const int32_t count = static_cast<int32_t>(pendingSamples.size() / kMixChannels);
      const int32_t taken = audio->Push(pendingSamples.data(), count);
      pendingSamples.erase(pendingSamples.begin(),
                           pendingSamples.begin() + static_cast<std::ptrdiff_t>(taken) * kMixChannels);
    } else if (!audio) {
      pendingSamples.clear();
    }
    const int64_t position = ClockLocked();
    while (true) {
      while (queue.size() >= 2 && queue[1].ptsMicroseconds <= position) {
        queue.pop_front();
        picturesLate = true;
      }
      if (pendingFrames.empty() || queue.size() >= kFrameQueue) break;
      // A picture handed over before it is due: the decoding keeps up.
      if (pendingFrames.front().ptsMicroseconds > position) picturesLate = false;
      queue.push_back(std::move(pendingFrames.front()));
      pendingFrames.erase(pendingFrames.begin());
    }
    audioEnded = audioDrained && pendingSamples.empty();
    videoEnded = videoDrained && pendingFrames.empty();
  }

  // How long the decoder thread rests with nothing to decode. While the audio
  // goes on, until its queue has played down to half, so that it is topped up
  // a few times a second rather than every few milliseconds; a picture taken,
  // a rewind or the end wakes it sooner. Without audio, once the audio is all
  // decoded, or while reading waits for pictures to be taken or to fall due,
  // a short rest: the end is handed over and seen at once, and a picture
  // falling due makes room without a wait. Under the lock.
  std::chrono::milliseconds IdleWait() const {
    constexpr int64_t kShortest = 5, kLongest = 100;
    if (!audio || audioDrained || audioBlocked || videoBlocked) return std::chrono::milliseconds(kShortest);
    const int64_t aboveHalf = int64_t{audio->FramesQueued()} - AudioStream::kCapacity / 2;
    return std::chrono::milliseconds(std::clamp<int64_t>(aboveHalf * 1000 / kMixRate, kShortest, kLongest));
  }

  // The decoder thread. Each stream is decoded while its own output has room
  // (the audio stream, the picture queue), so that neither waits on the other
  // whatever the file's interleaving; the audio goes first, as it is the clock.
  // A stream whose reading is blocked by the other's read-ahead waits for the
  // other to be decoded; nothing ends before its stream's end.
  void Run() {
    std::unique_lock<std::mutex> guard(lock);
    while (!quit) {
      if (rewindAsked) {
        rewindAsked = false;
        rewinding = true;
        guard.unlock();
        const bool ok = decoder.Rewind();
        guard.lock();
        rewinding = false;
        pendingSamples.clear();
        pendingFrames.clear();
        queue.clear();
        if (audio) audio->Clear();
        audioDrained = !ok || !decoder.HasAudio();
        videoDrained = !ok || !decoder.HasVideo();
        audioBlocked = videoBlocked = false;
        picturesLate = false;
        decodedFrames = 0;
        passFrames = 0;
        passEnds.clear();
        continue;
      }
      HandOver();
      const bool wantAudio =
          !audioDrained && pendingSamples.size() < kAudioAheadFrames * kMixChannels && !audioBlocked;
      const bool wantVideo = !videoDrained && pendingFrames.empty() && !videoBlocked;
      if (!wantAudio && !wantVideo) {
        wake.wait_for(guard, IdleWait());
        continue;
      }
      const bool skip = picturesLate;
      // Packets of pictures the clock has passed are skipped before decoding.
      decoder.SetLateBefore(ClockLocked());
      guard.unlock();
      if (!wantAudio) decoder.SetSkipUnreferenced(skip);
      // Decoded outside the lock into the thread's own buffers, handed over
      // under it.
      samples.clear();
      frames.clear();
      const detail::DecodeResult result = decoder.DecodeStream(
          wantAudio ? detail::MediaStream::kAudio : detail::MediaStream::kVideo, &samples, &frames);
      const int64_t made = static_cast<int64_t>(samples.size() / kMixChannels);
      // Running on into the next pass: the rewind happens here, ahead of the
      // output, so the next pass's samples follow the last ones directly.
      bool runOn = false;
      if (result == detail::DecodeResult::kEnded && wantAudio && loop == MediaLoop::kRunOnIntoNextPass &&
          passFrames + made > 0) {
        runOn = decoder.Rewind();
      }
      guard.lock();
      if (rewindAsked) continue;
      pendingSamples.insert(pendingSamples.end(), samples.begin(), samples.end());
      for (MediaFrame& frame : frames) pendingFrames.push_back(std::move(frame));
      decodedFrames += made;
      passFrames += made;
      if (result == detail::DecodeResult::kBlocked) {
        (wantAudio ? audioBlocked : videoBlocked) = true;
      } else {
        // This stream's packets read ahead were taken: the other reads on.
        (wantAudio ? videoBlocked : audioBlocked) = false;
      }
      if (runOn) {
        passEnds.push_back(decodedFrames);
        passFrames = 0;
      } else if (result == detail::DecodeResult::kEnded) {
        (wantAudio ? audioDrained : videoDrained) = true;
      }
    }
  }

  // Whether the clock's pass ended at the frames played. Under the lock.
  bool PassEndReached(int64_t played) const { return !passEnds.empty() && played >= passEnds.front(); }

  // The clock, from either thread, under the lock. With an open output the
  // samples played are the clock while the sound lasts: when it stalls (the
  // decoding fell behind) the clock waits with it, and the sound goes on
  // where it stopped, nothing of it skipped. Once it has all been played, or
  // while its reading waits for the pictures read ahead to be taken (which
  // needs the clock to go on), the wall clock goes on from the last sample,
  // and audio that comes back after such a wait skips what the clock has
  // passed. Without an output the wall clock plays the audio: the samples it
  // has passed are taken as played.
  int64_t ClockLocked() {
    const int64_t now = MediaClockMicroseconds();
    const bool attached = audio && audio->IsAttached();
    if (attached && onAudio) {
      const int64_t played = audio->FramesPlayed() - passStart;
      const int64_t heard = FramesToMicroseconds(played);
      if (audio->FramesQueued() > 0 || !playing || (!audioEnded && !audioBlocked)) return heard;
      onAudio = false;
      base = heard;
      runningSince = now;
      return base;
    }
    int64_t position = base + (playing ? now - runningSince : 0);
    // Sound the output took while the clock ran on by itself (it came back
    // and was played between two looks) moves the clock up to it.
    if (attached) {
      const int64_t heard = FramesToMicroseconds(audio->FramesPlayed() - passStart);
      if (heard > position) {
        base = position = heard;
        runningSince = now;
      }
    }
    if (audio && playing) {
      const int64_t dueFrames = (position * kMixRate + 999999) / 1000000;
      const int64_t due = passStart + dueFrames - audio->FramesPlayed();
      if (due > 0) audio->Drain(static_cast<int32_t>(std::min<int64_t>(due, INT32_MAX)));
      if (attached && audio->FramesQueued() > 0) {
        onAudio = true;
        return std::max(position, FramesToMicroseconds(audio->FramesPlayed() - passStart));
      }
    }
    return position;
  }

  // Main thread: the clock and what it makes due.
  int64_t Position() {
    int64_t position = 0;
    {
      std::lock_guard<std::mutex> guard(lock);
      HandOver();
      position = ClockLocked();
    }
    wake.notify_all();
    return position;
  }

  void Start() {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (playing) return;
      base = ClockLocked();
      runningSince = MediaClockMicroseconds();
      playing = true;
      if (audio) audio->SetPaused(false);
    }
    wake.notify_all();
  }

  void Stop() {
    std::lock_guard<std::mutex> guard(lock);
    if (!playing) return;
    base = ClockLocked();
    playing = false;
    if (audio) audio->SetPaused(true);
  }

  void Rewind() {
    {
      std::lock_guard<std::mutex> guard(lock);
      const int64_t played = audio ? audio->FramesPlayed() : 0;
      const int64_t now = MediaClockMicroseconds();
      if (PassEndReached(played)) {
        // The next pass is already queued behind the one that ended: it goes
        // on from where the output is, with nothing dropped.
        while (PassEndReached(played)) {
          passStart = passEnds.front();
          passEnds.pop_front();
        }
        base = FramesToMicroseconds(played - passStart);
        runningSince = now;
        onAudio = true;
        return;
      }
      rewindAsked = true;
      audioEnded = false;
      videoEnded = false;
      pendingSamples.clear();
      pendingFrames.clear();
      queue.clear();
      passEnds.clear();
      if (audio) audio->Clear();
      base = 0;
      passStart = 0;
      runningSince = now;
      onAudio = true;
    }
    wake.notify_all();
    // The picture shown stays until the first of the new pass is due, so a
    // loop never leaves the box empty.
    lastEnd = 0;
  }

  bool Done() {
    const int64_t position = Advance();
    std::lock_guard<std::mutex> guard(lock);
    if (PassEndReached(audio ? audio->FramesPlayed() : 0)) return true;
    if (rewindAsked || rewinding || !audioEnded || !videoEnded || !queue.empty()) return false;
    if (audio && audio->FramesQueued() > 0) return false;
    return position >= lastEnd;
  }

  // Takes the pictures due by the clock; the newest becomes the current one.
  // Before any, the first picture shows from the first look.
  int64_t Advance() {
    int64_t position = 0;
    {
      std::lock_guard<std::mutex> guard(lock);
      HandOver();
      position = ClockLocked();
      while (!queue.empty() && (current == nullptr || queue.front().ptsMicroseconds <= position)) {
        current = std::make_unique<MediaFrame>(std::move(queue.front()));
        queue.pop_front();
        lastEnd = std::max(lastEnd, current->endMicroseconds);
      }
    }
    wake.notify_all();
    return position;
  }

  const MediaFrame* Frame() {
    Advance();
    return current.get();
  }

  detail::MediaDecoder decoder;
  std::unique_ptr<AudioStream> audio;
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  std::atomic<bool> interrupt{false};
  // Shared under the lock.
  bool quit = false;
  bool rewindAsked = false;
  bool rewinding = false;  // the decoder thread is rewinding
  bool audioEnded = false;  // every sample decoded has been handed over
  bool videoEnded = false;
  std::deque<MediaFrame> queue;
  // The stream frames at which each pass decoded ahead ends.
  std::deque<int64_t> passEnds;
  // The clock: playing (written by the main thread), on the audio or on the
  // wall clock from base at runningSince, and the stream frame the clock's
  // pass began at.
  bool playing = false;
  bool onAudio = true;
  int64_t base = 0;
  int64_t runningSince = 0;
  int64_t passStart = 0;
  // Written by the decoder thread (and Open before it starts) under the lock.
  MediaLoop loop = MediaLoop::kStopAtEnd;
  bool audioDrained = false;
  bool videoDrained = false;
  // Reading that stream waits for the other stream's read-ahead to be taken.
  bool audioBlocked = false;
  bool videoBlocked = false;
  // Pictures have been passed by the clock before they were shown.
  bool picturesLate = false;
  // Decoded and not yet handed to the output or the picture queue; either
  // thread hands them over, under the lock.
  std::vector<int16_t> pendingSamples;
  std::vector<MediaFrame> pendingFrames;
  int64_t decodedFrames = 0;
  int64_t passFrames = 0;
  // Decoder thread only: what one decoding gave, before it is handed over.
  std::vector<int16_t> samples;
  std::vector<MediaFrame> frames;
  // Main thread only.
  std::unique_ptr<MediaFrame> current;
  int64_t lastEnd = 0;
};

MediaPlayer::MediaPlayer(std::unique_ptr<MediaPlayerImpl> impl) : impl_(std::move(impl)) {}
MediaPlayer::~MediaPlayer() = default;

std::unique_ptr<MediaPlayer> MediaPlayer::OpenFile(const std::string& path, MediaKind kind, MediaLoop loop) {
  auto source = std::make_unique<detail::MediaSource>();
  // Never blocks on a FIFO or a device: only a regular file is read.
  source->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (source->fd < 0) return nullptr;
  struct stat info {};
  if (fstat(source->fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  auto impl = std::make_unique<MediaPlayerImpl>();
  if (!impl->Open(std::move(source), kind, loop)) return nullptr;
  return std::unique_ptr<MediaPlayer>(new MediaPlayer(std::move(impl)));
}

// Open path of the file layer's descriptors (music and movies opened beneath
// their confined folders): the player reads the descriptor it is given and
// opens nothing by name.
std::unique_ptr<MediaPlayer> MediaPlayer::OpenDescriptor(int fd, MediaKind kind, MediaLoop loop) {
  if (fd < 0) return nullptr;
  auto source = std::make_unique<detail::MediaSource>();
  source->fd = fd;
  struct stat info {};
  if (fstat(source->fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  auto impl = std::make_unique<MediaPlayerImpl>();
  if (!impl->Open(std::move(source), kind, loop)) return nullptr;
  return std::unique_ptr<MediaPlayer>(new MediaPlayer(std::move(impl)));
}

std::unique_ptr<MediaPlayer> MediaPlayer::OpenMemory(const uint8_t* data, size_t size, MediaKind kind,
                                                     MediaLoop loop) {
  auto source = std::make_unique<detail::MediaSource>();
  source->data = data;
  source->size = static_cast<int64_t>(size);
  auto impl = std::make_unique<MediaPlayerImpl>();
  if (!impl->Open(std::move(source), kind, loop)) return nullptr;
  return std::unique_ptr<MediaPlayer>(new MediaPlayer(std::move(impl)));
}

bool MediaPlayer::HasAudio() const { return impl_->decoder.HasAudio(); }
bool MediaPlayer::HasVideo() const { return impl_->decoder.HasVideo(); }
int32_t MediaPlayer::AudioFramesAhead() const { return impl_->audio ? impl_->audio->FramesQueued() : 0; }
bool MediaPlayer::AudioAllQueued() const {
  std::lock_guard<std::mutex> guard(impl_->lock);
  return impl_->audioEnded;
}
bool MediaPlayer::AudioIsOutput() const { return impl_->audio != nullptr && impl_->audio->IsAttached(); }
int32_t MediaPlayer::Width() const { return impl_->decoder.Width(); }
int32_t MediaPlayer::Height() const { return impl_->decoder.Height(); }
void MediaPlayer::Start() { impl_->Start(); }
void MediaPlayer::Stop() { impl_->Stop(); }
bool MediaPlayer::IsPlaying() const { return impl_->playing; }
void MediaPlayer::Rewind() { impl_->Rewind(); }

bool MediaPlayer::IsDone() { return impl_->Done(); }
void MediaPlayer::SetVolume(int32_t volume) {
  if (impl_->audio) impl_->audio->SetVolume(volume);
}
int64_t MediaPlayer::PositionMicroseconds() { return impl_->Position(); }
const MediaFrame* MediaPlayer::CurrentFrame() { return impl_->Frame(); }

int32_t DecodeMediaInMemory(const uint8_t* data, size_t size, int32_t maxFrames, int64_t maxAudioMicroseconds,
                            int64_t timeoutMicroseconds) {
  std::atomic<bool> interrupt{false};
  auto source = std::make_unique<detail::MediaSource>();
  source->data = data;
  source->size = static_cast<int64_t>(size);
  detail::MediaDecoder decoder;
  const int64_t until = MonotonicMicroseconds() + timeoutMicroseconds;
  std::thread watchdog;
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  watchdog = std::thread([&] {
    std::unique_lock<std::mutex> guard(m);
    if (!cv.wait_for(guard, std::chrono::microseconds(timeoutMicroseconds), [&] { return finished; })) {
      interrupt = true;
    }
  });
  int32_t frames = 0;
  if (decoder.Open(std::move(source), MediaKind::kAudioAndVideo, &interrupt)) {
    std::vector<int16_t> samples;
    std::vector<MediaFrame> pictures;
    int64_t audioFrames = 0;
    const int64_t maxAudioFrames = maxAudioMicroseconds * kMixRate / 1000000;
    // The streams in turn, as the players decode them (a stream blocked by
    // the other's read-ahead reads on once the other has been decoded).
    bool audioOn = decoder.HasAudio();
    bool videoOn = decoder.HasVideo();
    while ((audioOn || videoOn) && frames < maxFrames && audioFrames < maxAudioFrames &&
           MonotonicMicroseconds() < until && !interrupt.load()) {
      samples.clear();
      pictures.clear();
      if (audioOn) {
        audioOn = decoder.DecodeStream(detail::MediaStream::kAudio, &samples, &pictures) != detail::DecodeResult::kEnded;
      }
      if (videoOn) {
        videoOn = decoder.DecodeStream(detail::MediaStream::kVideo, &samples, &pictures) != detail::DecodeResult::kEnded;
      }
      frames += static_cast<int32_t>(pictures.size());
      audioFrames += static_cast<int64_t>(samples.size() / kMixChannels);
    }
  }
  {
    std::lock_guard<std::mutex> guard(m);
    finished = true;
  }
  cv.notify_all();
  watchdog.join();
  return frames;
}

}  // namespace host
