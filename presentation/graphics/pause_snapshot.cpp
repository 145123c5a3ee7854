/*
 * Keeps the picture that stands in for the back buffer, and the pause and fade flags that decide
 * what happens to it. SetGamePaused takes, keeps or drops the picture when the state changes, and
 * RetakePauseSnapshot can replace a kept one later. Both change it through SetScreenSnapshot,
 * which owns it through gScreenSnapshot and clears the mark that it came from a pause. They then
 * call InvalidateWholeScreen.
 */
#include "presentation/graphics/pause_snapshot.h"

#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"
#include "presentation/window/screen_presenter.h"

PixelBuffer* gScreenSnapshot = nullptr;
uint8_t gGamePaused = 0;
uint8_t gScreenFadedOut = 0;

namespace {

constexpr uint8_t kPauseDimFactor = 127;
// Whether gScreenSnapshot is the darkened picture a pause took (rather than a
// fade's picture that a pause kept).
bool gSnapshotIsPause = false;

IntRect BackBufferRect(const Scene& scene) {
  const PixelBuffer* back = scene.GetBackBuffer();
  return back != nullptr ? IntRect{0, 0, back->width, back->height} : IntRect{};
}

void TakeDarkenedSnapshot(Scene& scene) {
  // The old picture goes first, so a failed copy leaves no snapshot at all.
  SetScreenSnapshot(nullptr);
  scene.suspendStack.push_back(scene.suspendCount);
  scene.suspendCount = 0;
  DrawGameScreen();
  scene.ClearBackBuffer();
  scene.BeginRender();
  Region drawn;
  scene.Render(&drawn);
  scene.EndRender();
  if (const PixelBuffer* back = scene.GetBackBuffer()) {
    auto* snapshot = new PixelBuffer();
    if (snapshot->CopyFrom(*back) == 0) {
      DimPixelRect(*snapshot, BackBufferRect(scene), kPauseDimFactor);
      SetScreenSnapshot(snapshot);
      // Must follow SetScreenSnapshot, which resets this mark.
      gSnapshotIsPause = true;
    } else {
      delete snapshot;
    }
  }
  // Runs whether or not the copy worked, so the push above stays balanced.
  scene.suspendCount = scene.suspendStack.back();
  scene.suspendStack.pop_back();
}

}  // namespace

bool IsGamePaused() { return gGamePaused != 0; }

void SetScreenSnapshot(PixelBuffer* picture) {
  // Passing the current picture again must not delete it; its pause mark survives too.
  if (gScreenSnapshot == picture) return;
  delete gScreenSnapshot;
  gScreenSnapshot = picture;
  gSnapshotIsPause = false;
}

bool ScreenSnapshotIsPauseSnapshot() { return gScreenSnapshot != nullptr && gSnapshotIsPause; }

void RetakePauseSnapshot() {
  Scene* scene = GetMainScene();
  // If an earlier copy failed, there is no pause snapshot, so a call here tries again.
  if (gGamePaused == 0 || gScreenFadedOut != 0 || ScreenSnapshotIsPauseSnapshot() || scene == nullptr) return;
  TakeDarkenedSnapshot(*scene);
  InvalidateWholeScreen();
}

void InvalidateWholeScreen() {
  Scene* scene = GetMainScene();
  if (gScreenPresenter == nullptr || scene == nullptr) return;
  Region all;
  all.SetToRect(BackBufferRect(*scene));
  gScreenPresenter->Invalidate(all);
}

void SetGamePaused(bool paused) {
  if ((paused ? 1 : 0) == gGamePaused) return;
  Scene* scene = GetMainScene();
  ResetInput();
  if (paused) {
    // A faded-out screen keeps its black picture: the pause must not bring the
    // scene back, even darkened.
    if (scene != nullptr && !(gScreenFadedOut != 0 && gScreenSnapshot != nullptr)) TakeDarkenedSnapshot(*scene);
  } else if (gScreenFadedOut == 0) {
    SetScreenSnapshot(nullptr);
  } else if (gScreenSnapshot != nullptr && scene != nullptr) {
    // A fade stopped by the pause may have left a half-dark picture.
    FillPixelRect(*gScreenSnapshot, BackBufferRect(*scene), PixelColor{0, 0, 0, 255});
  }
  InvalidateWholeScreen();
  // Changed last: IsGamePaused still gives the old state during the snapshot and the invalidation.
  gGamePaused = paused ? 1 : 0;
}
