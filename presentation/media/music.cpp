/*
 * Keeps one current music track, opened from the first candidate file that yields a player.
 * Requests go through PlayMusic, which either carries on with the current track or disposes of it
 * and opens another. Whether a track sounds depends on its playing flag, the shared volume and the
 * background state: Start may decline because of the last two, and SetMusicVolume or
 * SetMusicInBackground calls it again once they allow it. IdleMusic has to be called regularly to
 * loop the track.
 */
#include "presentation/media/music.h"

#include <algorithm>

#include "core/app/settings.h"
#include "core/data/scenario_paths.h"
#include "host/host_media_player.h"
#include "presentation/media/media_file.h"

MusicTrack* gCurrentMusic = nullptr;
int32_t gMusicVolume = 100;
bool gMusicInBackground = false;
// Set when a track was playing as the game went into the background, or when Start was called
// while it was there.
bool gMusicResumeOnReturn = false;

namespace {

constexpr const char* kTrackExtensions[] = {"aiff", "mp3", "mov", "mpg"};

std::string AfterLastSlash(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path without an extension of at most three characters; a dot in a
// folder's name is not an extension.
std::string StemOf(const std::string& path) {
  // The size test keeps the subtraction below from wrapping. "Music/theme.mp3" has 15 characters
  // and its dot at 11, which passes, giving "Music/theme"; "theme.aiff" has its dot at 5, before
  // 10 - 4 = 6, and comes back whole.
  if (path.size() < 4) return path;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < path.size() - 4) return path;
  if (path.find('/', dot) != std::string::npos) return path;
  return path.substr(0, dot);
}

void DisposeCurrentTrack() {
  if (gCurrentMusic == nullptr) return;
  gCurrentMusic->Stop();
  delete gCurrentMusic;
  gCurrentMusic = nullptr;
}

}  // namespace

int32_t MusicPlayerVolume(int32_t volume) { return volume * 256 / 100; }

MusicTrack::MusicTrack(std::unique_ptr<host::MediaPlayer> movie_, std::string name_, std::string path_)
    : movie(std::move(movie_)), name(std::move(name_)), path(std::move(path_)) {}

MusicTrack::~MusicTrack() = default;

void MusicTrack::Start() {
  if (playing) return;
  if (gMusicInBackground) {
    gMusicResumeOnReturn = true;
    return;
  }
  // At volume 0 the track stays current but not playing, and PlayMusic still reports success;
  // SetMusicVolume starts it when the volume rises.
  if (gMusicVolume <= 0) return;
  movie->SetVolume(MusicPlayerVolume(gMusicVolume));
  movie->Start();
  playing = true;
}

void MusicTrack::Stop() {
  if (!playing) return;
  if (gMusicInBackground) {
    // The player was stopped on the way into the background.
    gMusicResumeOnReturn = false;
  } else {
    movie->Stop();
  }
  playing = false;
}

void InitMusic() {
  DisposeCurrentTrack();
  gMusicVolume = 100;
  gMusicInBackground = false;
  gMusicResumeOnReturn = false;
}

void ShutdownMusic() { DisposeCurrentTrack(); }

void PlayMusicByName(std::string_view name) {
  if (GetPluginsEnabled()) {
    for (const std::string& plugin : gActivePluginNames) {
      // The first plugin whose file opens wins, and the scenario's own folder is the fallback.
      if (PlayMusic(GetMusicPath(name, plugin)) == 0) return;
    }
  }
  PlayMusic(GetMusicPath(name, ""));
}

void StopCurrentMusic() {
  if (gCurrentMusic != nullptr) gCurrentMusic->Stop();
}

void StopMusic() { StopCurrentMusic(); }

int32_t PlayMusic(const std::string& path) {
  // Only the part after the last slash is compared, so asking for the current track again does not
  // restart it, and the folder plays no part.
  if (gCurrentMusic != nullptr && gCurrentMusic->name == AfterLastSlash(path)) {
    gCurrentMusic->Start();
    return 0;
  }
  // The old track goes before the new one is tried, so a failed open leaves no music at all.
  DisposeCurrentTrack();
  gCurrentMusic = OpenMusicTrack(path);
  if (gCurrentMusic == nullptr) return -1;
  gCurrentMusic->Start();
  return 0;
}

MusicTrack* OpenMusicTrack(const std::string& path) {
  if (path.empty()) return nullptr;
  const std::string stem = StemOf(path);
  std::string tries[5] = {path};
  for (size_t i = 0; i < 4; ++i) tries[i + 1] = stem + "." + kTrackExtensions[i];
  for (const std::string& attempt : tries) {
    std::string file;
    const int fd = OpenMediaFile(attempt, &file);
    if (fd < 0) continue;
    // The loop joins without silence: the player decodes on into the next
    // pass, and the rewind at the end goes on into it.
    std::unique_ptr<host::MediaPlayer> player =
        host::MediaPlayer::OpenDescriptor(fd, host::MediaKind::kAudio, host::MediaLoop::kRunOnIntoNextPass);
    // A file that opens but gives no player does not end the search; the next extension is tried.
    if (player == nullptr) continue;
    auto* track = new MusicTrack(std::move(player), AfterLastSlash(path), path);
    track->file = file;
    return track;
  }
  return nullptr;
}

void SetMusicVolume(int32_t volume) {
  volume = std::clamp(volume, 0, 100);
  // The old volume has to be read before it is overwritten, and the new one stored before Start
  // below, which refuses to play at 0.
  const bool risesFromZero = volume > 0 && gMusicVolume == 0;
  gMusicVolume = volume;
  if (volume == 0) {
    if (gCurrentMusic != nullptr) gCurrentMusic->Stop();
    return;
  }
  if (gCurrentMusic == nullptr) return;
  gCurrentMusic->movie->SetVolume(MusicPlayerVolume(volume));
  if (risesFromZero) gCurrentMusic->Start();
}

std::string GetMusicName() {
  return gCurrentMusic != nullptr && gCurrentMusic->playing ? gCurrentMusic->name : std::string();
}

bool IsMusicInBackground() { return gMusicInBackground; }

void SetMusicInBackground(bool inBackground) {
  if (inBackground == gMusicInBackground) return;
  if (inBackground) {
    // The order matters: playing is read before Stop clears it, and Stop runs before the
    // background flag is set, since with the flag set it would not halt the player.
    const bool wasPlaying = gCurrentMusic != nullptr && gCurrentMusic->playing;
    if (gCurrentMusic != nullptr) gCurrentMusic->Stop();
    gMusicResumeOnReturn = wasPlaying;
    gMusicInBackground = true;
    return;
  }
  // Cleared before Start, which would otherwise just note the request and return.
  gMusicInBackground = false;
  if (gMusicResumeOnReturn && gCurrentMusic != nullptr) gCurrentMusic->Start();
}

void IdleMusic() {
  if (gCurrentMusic == nullptr) return;
  host::MediaPlayer& player = *gCurrentMusic->movie;
  if (player.IsDone()) {
    // Tracks loop for ever: back to the beginning, playing on.
    player.Rewind();
    // A stopped track that has reached its end is rewound but stays silent.
    if (gCurrentMusic->playing) player.Start();
  }
}
