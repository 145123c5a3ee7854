#include "core/script/media_actions.h"

#include <algorithm>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/main_loop.h"
#include "core/app/settings.h"
#include "core/app/stopwatch.h"
#include "core/data/preference_file.h"
#include "core/data/text_utils.h"
#include "core/script/event_action.h"
#include "core/script/text_expansion.h"
#include "presentation/graphics/scene.h"
#include "presentation/graphics/screen_fade.h"
#include "presentation/media/music.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/game_window.h"

namespace {

// Frames render while an event runs only between these two.
void PushRenderingOn(Scene* scene) {
  if (scene == nullptr) return;
  scene->suspendStack.push_back(scene->suspendCount);
  scene->suspendCount = 0;
}

void PopRendering(Scene* scene) {
  if (scene == nullptr || scene->suspendStack.empty()) return;
  scene->suspendCount = scene->suspendStack.back();
  scene->suspendStack.pop_back();
}

}  // namespace

void DoWaitAction(const EventAction& action) {
  Stopwatch watch;
  Scene* scene = GetMainScene();
  PushRenderingOn(scene);
  const int32_t milliseconds = ParseInteger(action.GetParameter(0));
  const double until = static_cast<double>(static_cast<float>(milliseconds));
  SetFrameSkipAllowed(false);
  ResetFrameClock();
  // A quit ends the wait too, so that a long wait cannot hold the game.
  while (watch.GetElapsedMs() < until && (gGameState & kGameRunning) != 0) {
    RunFrame();
    PaceFrame();
  }
  SetFrameSkipAllowed(true);
  PopRendering(scene);
  ResetFrameClock();
}

void DoRefreshAction(const EventAction&) {
  Scene* scene = GetMainScene();
  if (scene == nullptr) return;
  const int32_t saved = scene->suspendCount;
  scene->suspendCount = 0;
  scene->ClearBackBuffer();
  RunFrame();
  scene->suspendCount = saved;
}

void DoFadeAction(const EventAction& action) {
  if (!GetFadesEnabled()) return;
  const int32_t sixtieths = ParseInteger(action.GetParameter(1));
  if (action.GetParameter(0).starts_with('0')) {
    FadeOut(sixtieths);
  } else {
    FadeIn(sixtieths);
  }
}

void DoPlaySoundAction(const EventAction& action) {
  const std::string& name = action.GetParameter(0);
  if (action.GetParameter(1) == "0") {
    PlaySoundByName(name);
  } else {
    PlaySoundAndWait(name, [](int32_t unused) { IdleMedia(unused); });
  }
}

void DoPlayMusicAction(const EventAction& action) {
  const std::string name = ExpandText(action.GetParameter(0));
  if (name.empty()) {
    StopCurrentMusic();
  } else {
    PlayMusicByName(name);
  }
}

void DoMusicVolumeAction(const EventAction& action) {
  const std::string text = ExpandText(action.GetParameter(0));
  SetMusicVolume(std::clamp(ParseInteger(text), 0, 100));
  if (gPreferences != nullptr) {
    gPreferences->SetValue(text, "music_volume");
    gPreferences->Write();
  }
}

void DoMenuBarAction(const EventAction& action) {
  GameWindow* window = GetCurrentGameWindow();
  if (window == nullptr) return;
  switch (ParseInteger(action.GetParameter(0))) {
    case 0: window->ShowMenuBar(); break;
    case 1: window->HideMenuBar(); break;
    case 2:
      if (window->HasMenuBar()) {
        window->HideMenuBar();
      } else {
        window->ShowMenuBar();
      }
      break;
    default: break;
  }
}

void DoMovieDialogAction(const EventAction&) {}
void DoMovieAction(const EventAction&) {}
