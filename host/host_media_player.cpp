// The players: one decoder thread each, decoding ahead into the audio stream
// (about half a second) and a queue of four pictures; the main thread decides
// everything else and reads the clock.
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

  bool Open(std::unique_ptr<detail::MediaSource> source, MediaKind kind) {
    if (!decoder.Open(std::move(source), kind, &interrupt)) return false;
    if (decoder.HasAudio()) {
      audio = std::make_unique<AudioStream>();
      audio->SetPaused(true);
    }
    thread = std::thread([this] { Run(); });
    return true;
  }

  // The decoder thread: decodes while there is room, rewinds on request.
  void Run() {
    std::vector<int16_t> samples;
    std::vector<MediaFrame> frames;
    std::unique_lock<std::mutex> guard(lock);
    while (!quit) {
      if (rewindAsked) {
        rewindAsked = false;
        guard.unlock();
        const bool ok = decoder.Rewind();
        guard.lock();
        samples.clear();
        frames.clear();
        queue.clear();
        if (audio) audio->Clear();
        ended = !ok;
        continue;
      }
      // Hands over what was decoded, as far as there is room.
      if (!samples.empty() && audio) {
        const int32_t count = static_cast<int32_t>(samples.size() / kMixChannels);
        const int32_t taken = audio->Push(samples.data(), count);
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(taken) * kMixChannels);
      } else if (!audio) {
        samples.clear();
      }
      while (!frames.empty() && queue.size() < kFrameQueue) {
        queue.push_back(std::move(frames.front()));
        frames.erase(frames.begin());
      }
      const bool full = !samples.empty() || !frames.empty();
      if (full || ended) {
        wake.wait_for(guard, std::chrono::milliseconds(5));
        continue;
      }
      guard.unlock();
      const bool more = decoder.DecodeNext(&samples, &frames);
      guard.lock();
      if (!more) ended = true;
    }
  }

  // Main thread: the clock and what it makes due.
  int64_t Position() {
    const int64_t now = MediaClockMicroseconds();
    if (audio && audio->IsAttached()) {
      const int64_t played = audio->FramesPlayed() * 1000000 / kMixRate;
      if (!AudioFinished()) {
        base = played;
        runningSince = now;
        return played;
      }
      // The audio has ended: the clock goes on from its last sample.
      if (!audioEndSeen) {
        audioEndSeen = true;
        base = played;
        runningSince = now;
      }
    }
    int64_t position = base + (playing ? now - runningSince : 0);
    if (audio && !audio->IsAttached() && playing) {
      // No output pulls the stream: it is played by the clock.
      const int64_t due = position * kMixRate / 1000000 - audio->FramesPlayed();
      if (due > 0) audio->Drain(static_cast<int32_t>(std::min<int64_t>(due, INT32_MAX)));
      wake.notify_all();
    }
    return position;
  }

  bool AudioFinished() {
    std::lock_guard<std::mutex> guard(lock);
    return ended && audio->FramesQueued() == 0;
  }

  void Start() {
    if (playing) return;
    Position();
    runningSince = MediaClockMicroseconds();
    playing = true;
    if (audio) audio->SetPaused(false);
  }

  void Stop() {
    if (!playing) return;
    base = Position();
    playing = false;
    if (audio) audio->SetPaused(true);
  }

  void Rewind() {
    {
      std::lock_guard<std::mutex> guard(lock);
      rewindAsked = true;
      ended = false;
      queue.clear();
      if (audio) audio->Clear();
    }
    wake.notify_all();
    base = 0;
    runningSince = MediaClockMicroseconds();
    audioEndSeen = false;
    current.reset();
    lastEnd = 0;
  }

  bool Done() {
    const int64_t position = Advance();
    std::lock_guard<std::mutex> guard(lock);
    if (rewindAsked || !ended || !queue.empty()) return false;
    if (audio && audio->FramesQueued() > 0) return false;
    return position >= lastEnd;
  }

  // Takes the pictures due by the clock; the newest becomes the current one.
  int64_t Advance() {
    const int64_t position = Position();
    {
      std::lock_guard<std::mutex> guard(lock);
      while (!queue.empty() && queue.front().ptsMicroseconds <= position) {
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
  bool quit = false;
  bool rewindAsked = false;
  bool ended = false;
  std::deque<MediaFrame> queue;
  std::unique_ptr<MediaFrame> current;
  int64_t lastEnd = 0;
  // Main thread only.
  bool playing = false;
  bool audioEndSeen = false;
  int64_t base = 0;
  int64_t runningSince = 0;
};

MediaPlayer::MediaPlayer(std::unique_ptr<MediaPlayerImpl> impl) : impl_(std::move(impl)) {}
MediaPlayer::~MediaPlayer() = default;

std::unique_ptr<MediaPlayer> MediaPlayer::OpenFile(const std::string& path, MediaKind kind) {
  auto source = std::make_unique<detail::MediaSource>();
  // Never blocks on a FIFO or a device: only a regular file is read.
  source->fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (source->fd < 0) return nullptr;
  struct stat info {};
  if (fstat(source->fd, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  auto impl = std::make_unique<MediaPlayerImpl>();
  if (!impl->Open(std::move(source), kind)) return nullptr;
  return std::unique_ptr<MediaPlayer>(new MediaPlayer(std::move(impl)));
}

std::unique_ptr<MediaPlayer> MediaPlayer::OpenMemory(const uint8_t* data, size_t size, MediaKind kind) {
  auto source = std::make_unique<detail::MediaSource>();
  source->data = data;
  source->size = static_cast<int64_t>(size);
  auto impl = std::make_unique<MediaPlayerImpl>();
  if (!impl->Open(std::move(source), kind)) return nullptr;
  return std::unique_ptr<MediaPlayer>(new MediaPlayer(std::move(impl)));
}

bool MediaPlayer::HasAudio() const { return impl_->decoder.HasAudio(); }
bool MediaPlayer::HasVideo() const { return impl_->decoder.HasVideo(); }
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
    while (frames < maxFrames && audioFrames < maxAudioFrames && MonotonicMicroseconds() < until &&
           !interrupt.load()) {
      samples.clear();
      pictures.clear();
      if (!decoder.DecodeNext(&samples, &pictures)) break;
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
