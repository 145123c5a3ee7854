/*
 * Plays a movie clip as an overlay that the presenter draws in a box of the window. A clip is
 * opened from a path, made current, and asked to play; the next paint starts the player and passes
 * on its frame, while idle calls rewind a looping clip. The global pointer does not own the clip:
 * replacing it or shutting down deletes nothing, and the clip's destructor clears the pointer if
 * it is the current one.
 */
#include "presentation/media/movie_clip.h"

#include <algorithm>

#include "core/app/settings.h"
#include "core/data/scenario_paths.h"
#include "host/host_media_player.h"
#include "presentation/media/media_file.h"
#include "presentation/window/screen_presenter.h"

MovieClip* gCurrentMovie = nullptr;
int32_t gMovieVolume = 100;

namespace {
constexpr int64_t kMaxSide = 16384;
}

MovieClip::MovieClip(std::unique_ptr<host::MediaPlayer> movie_, std::string path_)
    : movie(std::move(movie_)), path(std::move(path_)) {
  // The box starts at the movie's own size, so movie must not be null; OpenMovieClip checks this
  // before it builds a clip.
  width = movie->Width();
  height = movie->Height();
}

MovieClip::~MovieClip() {
  if (playing) {
    movie->Stop();
    playing = false;
  }
  movie.reset();
  if (gCurrentMovie == this) gCurrentMovie = nullptr;
}

void MovieClip::SetPosition(int32_t x_, int32_t y_) {
  x = x_;
  y = y_;
}

void MovieClip::Scale(int32_t factor) {
  // The product is taken in 64 bits so that it cannot overflow before the clamp. Calls compound: a
  // width of 320 scaled by 2 twice becomes 1280, and a negative factor gives 0.
  width = static_cast<int32_t>(std::clamp<int64_t>(int64_t{width} * factor, 0, kMaxSide));
  height = static_cast<int32_t>(std::clamp<int64_t>(int64_t{height} * factor, 0, kMaxSide));
}

void MovieClip::SetLooping(bool on) { looping = on; }

void MovieClip::RequestPlay() {
  if (!playing) startPending = true;
}

bool MovieClip::IsDone() { return !looping && movie->IsDone(); }

void InitMovies() {
  gCurrentMovie = nullptr;
  gMovieVolume = 100;
}

void ShutdownMovies() { gCurrentMovie = nullptr; }

MovieClip* OpenMovieClip(const std::string& path) {
  const int file = OpenMediaFile(path, nullptr);
  if (file < 0) return nullptr;
  std::unique_ptr<host::MediaPlayer> player = host::MediaPlayer::OpenDescriptor(file, host::MediaKind::kAudioAndVideo);
  if (player == nullptr) return nullptr;
  return new MovieClip(std::move(player), path);
}

MovieClip* LoadMovieByName(std::string_view name) {
  if (GetPluginsEnabled()) {
    for (const std::string& plugin : gActivePluginNames) {
      if (MovieClip* clip = OpenMovieClip(GetMoviePath(name, plugin))) return clip;
    }
  }
  return OpenMovieClip(GetMoviePath(name, ""));
}

void SetCurrentMovie(MovieClip* clip) { gCurrentMovie = clip; }

void PaintCurrentMovie(GameWindow* /*window: the presenter draws into it*/) {
  MovieClip* clip = gCurrentMovie;
  if (clip == nullptr) return;
  if (clip->startPending && !clip->playing) {
    // The volume is read only when playback starts, so a later change of gMovieVolume does not
    // reach a playing clip. A volume of 50 becomes 128.
    clip->movie->SetVolume(gMovieVolume * 256 / 100);
    clip->movie->Start();
    clip->playing = true;
    clip->startPending = false;
  }
  const host::MediaFrame* frame = clip->movie->CurrentFrame();
  if (frame != nullptr && gScreenPresenter != nullptr) {
    gScreenPresenter->SetOverlay(frame->bgra.data(), frame->width, frame->height,
                                 IntRect{clip->x, clip->y, clip->width, clip->height});
  }
}

void IdleMovie() {
  MovieClip* clip = gCurrentMovie;
  if (clip == nullptr || !clip->playing) return;
  if (clip->looping && clip->movie->IsDone()) clip->movie->Rewind();
}

bool CurrentMovieShows() { return gCurrentMovie != nullptr && (gCurrentMovie->playing || gCurrentMovie->startPending); }
