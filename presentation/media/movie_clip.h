#pragma once
// Movies shown by event dialogs: a file of the scenario's (or an active
// plugin's) "Movies/" folder, played in a box of the game window above the
// back buffer. One clip is current: window painting and idle time serve it.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace host {
class MediaPlayer;
}
class GameWindow;

class MovieClip {
 public:
  MovieClip(std::unique_ptr<host::MediaPlayer> movie, std::string path);
  // Halts playback, joins the decoder, and leaves no current clip when it was.
  ~MovieClip();
  MovieClip(const MovieClip&) = delete;
  MovieClip& operator=(const MovieClip&) = delete;

  void SetPosition(int32_t x, int32_t y);
  // Multiplies the box's sides (each kept within 0 to 16384).
  void Scale(int32_t factor);
  int32_t GetWidth() const { return width; }
  int32_t GetHeight() const { return height; }
  void SetLooping(bool on);
  // Playback starts at the next PaintCurrentMovie unless it plays already.
  void RequestPlay();
  // The clip has played to its end and does not loop.
  bool IsDone();

  std::unique_ptr<host::MediaPlayer> movie;
  std::string path;
  bool playing = false;
  bool startPending = false;
  bool looping = false;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

extern MovieClip* gCurrentMovie;
extern int32_t gMovieVolume;

void InitMovies();
void ShutdownMovies();
// Each active plugin's folder first, then the scenario's; the name as given.
MovieClip* LoadMovieByName(std::string_view name);
MovieClip* OpenMovieClip(const std::string& path);
void SetCurrentMovie(MovieClip* clip);
// The paint handler's part: starts a pending clip, then hands the frame due
// to the presenter as the overlay at the clip's box.
void PaintCurrentMovie(GameWindow* window);
// Loops a playing looping clip that has reached its end.
void IdleMovie();
// Whether the current clip needs a present every frame.
bool CurrentMovieShows();
