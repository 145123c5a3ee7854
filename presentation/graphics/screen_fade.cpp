/*
 * Darkens or brightens the window by drawing dimmed copies of the scene's back buffer into the
 * screen snapshot, in a loop that runs inside the call until the time is up. Both directions share
 * one routine: it renders the scene once, then in each step copies that picture afresh, dims it by
 * the elapsed time, invalidates the window and pumps messages. Because the pump can change the
 * game state and the snapshot, both are tested again before each step. The scene's suspend count
 * is set aside for the duration and put back at the end.
 */
#include "presentation/graphics/screen_fade.h"

#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/menus.h"
#include "core/app/message_pump.h"
#include "core/app/stopwatch.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"
#include "presentation/window/screen_presenter.h"

namespace {

enum class FadeDirection : uint8_t { kOut, kIn };

bool GamePaused() { return (gGameState & kGamePaused) != 0; }

void CopyBackBuffer(PixelBuffer& snapshot, const PixelBuffer& back, const IntRect& r) {
  // The table index packs the low four bits of the snapshot's format above the low six bits of the
  // back buffer's, so it stays within 0 to 1023. Formats 2 and 3, for example, give 2 * 64 + 3 =
  // 131.
  const uint32_t key = ((snapshot.format & 0x0F) << 6) | (back.format & 0x3F);
  gPixelBlitTable[key](snapshot, PixelPoint{0, 0}, back, r);
}

void Invalidate(const Region& region) {
  if (gScreenPresenter != nullptr) gScreenPresenter->Invalidate(region);
}

void Fade(FadeDirection direction, int32_t sixtieths) {
  Scene* scene = GetMainScene();
  if (scene == nullptr || scene->GetBackBuffer() == nullptr) return;
  ClearClick();
  if (direction == FadeDirection::kOut) gScreenFadedOut = 1;
  UpdateMenus(true);
  // The count is parked on the stack and is zero for the whole fade; the pop near the end must
  // match this push. The early return above comes before it, so it leaves nothing to undo.
  scene->suspendStack.push_back(scene->suspendCount);
  scene->suspendCount = 0;
  const PixelBuffer& back = *scene->GetBackBuffer();
  const IntRect r{0, 0, back.width, back.height};
  DrawGameScreen();
  scene->ClearBackBuffer();
  scene->BeginRender();
  Region drawn;
  scene->Render(&drawn);
  scene->EndRender();
  Region whole;
  whole.SetToRect(r);

  if (direction == FadeDirection::kOut || gScreenSnapshot == nullptr) {
    SetScreenSnapshot(new PixelBuffer());
  } else {
    gScreenSnapshot->Release();
  }
  gScreenSnapshot->CopyFrom(back);

  Stopwatch watch;
  const float total = static_cast<float>(sixtieths) * 0.016666668f * 1000.0f;
  float t = 0;
  // The snapshot is looked up afresh after every pump: a pause or a resume
  // inside the pump may have replaced or freed it.
  while (t < total && gScreenSnapshot != nullptr && !GamePaused() && !WasClicked()) {
    // A click that arrives in the pump below is seen by the loop's test before this line can clear
    // it.
    ClearClick();
    scene->BeginRender();
    CopyBackBuffer(*gScreenSnapshot, back, r);
    // The loop's test keeps t below total, so the division is never by zero and the level fits a
    // byte; a duration of zero or less skips the loop. With 30 sixtieths total is about 500 ms,
    // and at t = 125 left is about 191: a fade-out dims to 191, a fade-in to 63.
    const float left = (total - t) * 255.0f / total;
    const float level = direction == FadeDirection::kOut ? left : 255.0f - left;
    DimPixelRect(*gScreenSnapshot, r, static_cast<uint8_t>(static_cast<int32_t>(level)));
    Invalidate(whole);
    PumpMessages();
    scene->EndRender();
    t = static_cast<float>(watch.GetElapsedMs());
  }

  ClearClick();
  scene->BeginRender();
  const bool paused = GamePaused();
  if (gScreenSnapshot != nullptr && !paused) {
    // The loop can end on a click or between two levels, so the end state is drawn exactly here:
    // solid black, or the undimmed picture.
    if (direction == FadeDirection::kOut) {
      FillPixelRect(*gScreenSnapshot, r, PixelColor{0, 0, 0, 255});
    } else {
      CopyBackBuffer(*gScreenSnapshot, back, r);
    }
  }
  Invalidate(whole);
  PumpMessages();
  scene->EndRender();
  // The fade-in's picture goes; only the darkened picture that a pause took
  // during the fade stays until that pause ends. A paused fade left its last,
  // half-bright frame on the window, which the back buffer replaces at once.
  const bool pauseSnapshot = ScreenSnapshotIsPauseSnapshot();
  if (direction == FadeDirection::kIn && !pauseSnapshot) {
    SetScreenSnapshot(nullptr);
    if (paused) InvalidateWholeScreen();
  }
  if (!scene->suspendStack.empty()) {
    scene->suspendCount = scene->suspendStack.back();
    scene->suspendStack.pop_back();
  }
  if (direction == FadeDirection::kIn) {
    gScreenFadedOut = 0;
    RetakePauseSnapshot();
  }
  UpdateMenus(false);
  ClearClick();
}

}  // namespace

void FadeOut(int32_t sixtieths) { Fade(FadeDirection::kOut, sixtieths); }
void FadeIn(int32_t sixtieths) { Fade(FadeDirection::kIn, sixtieths); }
