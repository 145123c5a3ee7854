#pragma once
// Background music: one track at a time, a file of the scenario's (or an
// active plugin's) "Music/" folder, looped while it stays current; the music
// volume (0 to 100) and the pause while the game is in the background. Main
// thread only; the host's player decodes on a thread of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {
class MediaPlayer;
}

class MusicTrack {
 public:
  MusicTrack(std::unique_ptr<host::MediaPlayer> movie, std::string name, std::string path);
  // Stops the player and joins its thread.
  ~MusicTrack();
  MusicTrack(const MusicTrack&) = delete;
  MusicTrack& operator=(const MusicTrack&) = delete;

  void Start();
  void Stop();

  std::unique_ptr<host::MediaPlayer> movie;
  std::string name;  // the part of the requested path after its last '/'
  std::string path;  // the path as requested
  std::string file;  // the file that opened (one of the tries, resolved)
  bool playing = false;
};

extern MusicTrack* gCurrentMusic;
extern int32_t gMusicVolume;
extern bool gMusicInBackground;
extern bool gMusicResumeOnReturn;

// The player's volume (0 to 256) for a music volume: volume × 256 / 100.
int32_t MusicPlayerVolume(int32_t volume);

void InitMusic();
// Disposes the current track first.
void ShutdownMusic();
void PlayMusicByName(std::string_view name);
void StopCurrentMusic();
void StopMusic();
// 0 when a track is current and started (or resumed), -1 when none opened.
int32_t PlayMusic(const std::string& path);
// Tries the path, then its stem with ".aiff", ".mp3", ".mov" and ".mpg".
MusicTrack* OpenMusicTrack(const std::string& path);
// The volume is clamped to 0..100; 0 stops the track, a rise from 0 starts it.
void SetMusicVolume(int32_t volume);
// The current track's name while it plays, else "".
std::string GetMusicName();
bool IsMusicInBackground();
void SetMusicInBackground(bool inBackground);
// Loops a track that has reached its end.
void IdleMusic();
