/*
 * Drives the game frame by frame. A pass takes the input snapshot, steps the top dialog or the
 * location, draws and renders the scene, marks the changed region for painting and pumps messages,
 * then paces itself. What the pump hears therefore reaches the steps through the next pass's
 * UpdateInput. The loop's state lives in gLoop between BeginMainLoop and EndMainLoop, which must
 * be paired because they push and pop the picture pool. Clearing the running bit or a nonzero
 * frame result ends the loop.
 */
#include "core/app/main_loop.h"

#include "core/app/ambient_sounds.h"
#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/message_pump.h"
#include "core/app/stopwatch.h"
#include "core/locations/location.h"
#include "core/script/game_queries.h"
#include "core/script/retire_list.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/region.h"
#include "presentation/graphics/scene.h"
#include "presentation/media/movie_clip.h"
#include "presentation/media/music.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/game_window.h"
#include "presentation/window/screen_presenter.h"

Scene* gMainScene = nullptr;
GameWindow* gMainWindow = nullptr;

namespace {
constexpr double kKeyboardRereadMs = 2000.0;
int64_t gFrameCount = 0;
}  // namespace

Scene* GetMainScene() { return gMainScene; }

void ClearMainScene() {
  if (gMainScene != nullptr) gMainScene->ClearBackBuffer();
}

void StepTopDialogOrLocation() {
  // The current location steps only while no dialog is open.
  if (StepTopDialog()) return;
  if (Location* location = GetCurrentLocation()) location->Step();
}

// The location is drawn first so that open dialogs lie over it.
void DrawGameScreen() {
  if (Location* location = GetCurrentLocation(); location != nullptr && location->IsActive()) location->Draw();
  DrawOpenDialogs();
}

void PaintGameWindow(const Region& region) {
  if (gMainScene == nullptr || gScreenPresenter == nullptr) return;
  // A snapshot, while there is one, hides whatever is rendered into the back buffer meanwhile.
  const PixelBuffer* picture = gScreenSnapshot != nullptr ? gScreenSnapshot : gMainScene->GetBackBuffer();
  PaintCurrentMovie(gScreenPresenter->GetWindow());
  if (picture != nullptr) gScreenPresenter->Present(*picture, region);
}

int32_t RunFrame() {
  if ((gGameState & kGameRunning) == 0) return -1;
  DrawGameScreen();
  Region region;
  if (gMainScene != nullptr) gMainScene->BeginRender();
  // A skipped draw leaves out rendering and invalidating only; messages are still pumped, so input
  // and window events go on.
  if (gFrameTiming.skipNextDraw == 0 && gMainScene != nullptr) {
    gMainScene->Render(&region);
    // A playing movie is shown above the back buffer at every frame.
    if (CurrentMovieShows() && gMainScene->GetBackBuffer() != nullptr) {
      const PixelBuffer* back = gMainScene->GetBackBuffer();
      // The whole back buffer counts as changed, even when the scene reported nothing, so that the
      // paint handler runs and reaches the movie.
      region.AddRect(IntRect{0, 0, back->width, back->height});
    }
    if (!region.IsEmpty() && gScreenPresenter != nullptr) gScreenPresenter->Invalidate(region);
  }
  const int32_t result = PumpMessages();
  if (gMainScene != nullptr) gMainScene->EndRender();
  // The running bit is tested again because a message handled in the pump may have cleared it; -1
  // then replaces the pump's result.
  return (gGameState & kGameRunning) == 0 ? -1 : result;
}

namespace {
struct MainLoopState {
  AmbientSoundTimers ambient;
  Stopwatch keyboard;
  double lastReread = 0;
  int32_t result = 0;
};
MainLoopState* gLoop = nullptr;
KeyboardRereadClock gRereadClock;

double RereadClockNow() {
  if (gRereadClock) return gRereadClock();
  return gLoop != nullptr ? gLoop->keyboard.GetElapsedMs() : 0.0;
}
}  // namespace

void SetKeyboardRereadClock(KeyboardRereadClock clock) { gRereadClock = std::move(clock); }

void BeginMainLoop() {
  PushPicturePool();
  SelectPicturePool(gGamePicturePool);
  delete gLoop;
  gLoop = new MainLoopState();
  // Needs gLoop in place: without a clock of its own, RereadClockNow reads the stopwatch held
  // there.
  gLoop->lastReread = RereadClockNow();
  ResetFrameClock();
  gFrameCount = 0;
}

bool MainLoopPass() {
  // A result left by an earlier pass also stops the loop here, so a caller that runs the passes
  // itself gets no further frame after the end.
  if (gLoop == nullptr || (gGameState & kGameRunning) == 0 || gLoop->result != 0) return false;
  UpdateInput();
  PurgeFinishedSounds();
  IdleMusic();
  // Comes after UpdateInput, so that the steps below see the mouse already reset while it is
  // outside the window.
  if (gMainWindow != nullptr && !gMainWindow->IsMouseInside()) ResetMouse();
  gLoop->ambient.Step(QueryCurrentMap() != nullptr && !IsGamePaused() ? AmbientPlay::kMapShown : AmbientPlay::kHeld);
  StepTopDialogOrLocation();
  gLoop->result = RunFrame();
  ++gFrameCount;
  // The reread only corrects what is held (a key let go while another
  // program had the keyboard); it makes no press, and a code that two keys
  // give stays down while either is held.
  const double now = RereadClockNow();
  // The gap must exceed 2000 ms: after a reread at 500, 2500 does nothing and 2501 rereads. The
  // mark moves to now, not on by 2000, so a long stall brings one reread and not several.
  if (now - gLoop->lastReread > kKeyboardRereadMs) {
    gLoop->lastReread = now;
    RereadKeyboardState();
  }
  PaceFrame();
  // What events dropped during the frame is freed now, outside every step.
  DrainRetired();
  return (gGameState & kGameRunning) != 0 && gLoop->result == 0;
}

int32_t EndMainLoop() {
  // Taken before the state is deleted; 0 when no loop was begun.
  const int32_t result = gLoop != nullptr ? gLoop->result : 0;
  delete gLoop;
  gLoop = nullptr;
  ResetFrameClock();
  PopPicturePool();
  return result;
}

int32_t RunMainLoop() {
  BeginMainLoop();
  while (MainLoopPass()) {
  }
  return EndMainLoop();
}

namespace {
int64_t gIdleMediaCount = 0;
}  // namespace

void IdleMedia(int32_t) {
  ++gIdleMediaCount;
  IdleMusic();
  IdleMovie();
}

int64_t IdleMediaCount() { return gIdleMediaCount; }

int64_t MainLoopFrameCount() { return gFrameCount; }
