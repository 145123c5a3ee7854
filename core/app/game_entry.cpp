#include "core/app/game_entry.h"

#include "core/app/ambient_sounds.h"
#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/menus.h"
#include "core/app/plugins.h"
#include "core/app/scenario_files.h"
#include "core/app/message_pump.h"
#include "core/app/new_game.h"
#include "core/app/scenario_options.h"
#include "core/app/settings.h"
#include "core/app/startup_config.h"
#include "core/app/stopwatch.h"
#include "core/app/window_procedure.h"
#include "core/data/text_utils.h"
#include "core/data/data_files.h"
#include "core/data/preference_file.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/rules/rules_hooks.h"
#include "core/rules/spell_queue.h"
#include "core/saves/saved_game.h"
#include "core/script/event.h"
#include "core/script/event_run_state.h"
#include "core/script/retire_list.h"
#include "host/host.h"
#include "host/host_file_chooser.h"
#include "platform/files/plat_files.h"
#include "platform/graphics/plat_graphics.h"
#include "platform/runtime/plat_runtime.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "world/path_finder.h"
#include "presentation/graphics/blitter.h"
#include "presentation/graphics/pause_snapshot.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/scene.h"
#include "presentation/media/movie_clip.h"
#include "presentation/media/music.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/screen_presenter.h"

NativeHandles gStartupHandles;

namespace {

constexpr const char* kMissingDataText = "Cannot find the specified file : \n";
constexpr const char* kCannotLoadText = "Cannot load the game.\n";
constexpr const char* kFullscreenQuestion = "Do you want to play this game in fullscreen mode?";
constexpr const char* kFullscreenKey = "fullscreen";

// A font's colour is four bytes in the order the pixels hold them: blue,
// green, red (alpha is always 255). Font 5, the money text, is yellow; fonts 3
// and 8 are red.
struct FontSpec {
  int32_t size;
  uint8_t blue, green, red;
  uint32_t style;  // 0 plain, 1 bold
};

constexpr FontSpec kFonts[9] = {
    {14, 0, 0, 0, 0},       {14, 0, 0, 0, 1},       {12, 255, 155, 155, 1},
    {12, 39, 39, 255, 1},   {12, 255, 255, 255, 1}, {12, 0, 255, 255, 1},
    {14, 128, 128, 128, 0}, {14, 255, 255, 255, 0}, {14, 39, 39, 255, 0},
};

host::ScreenSaver gSavedScreenSaver = host::ScreenSaver::kOn;
bool gHostStarted = false;

void ActivateMainWindow(bool active) {
  if (gMainWindow != nullptr) gMainWindow->OnActivate(active);
}

bool WantsFullscreen() {
  switch (GetScreenMode()) {
    case kScreenModeFullscreen: return true;
    case kScreenModeWindowed: return false;
    default: break;
  }
  if (gPreferences != nullptr) {
    if (gPreferences->HasKey(kFullscreenKey)) return gPreferences->GetValue(kFullscreenKey) == "1";
  }
  const bool yes = AskYesNo(kFullscreenQuestion, GetGameTitle());
  if (gPreferences != nullptr) {
    gPreferences->SetValue(yes ? "1" : "0", kFullscreenKey);
    gPreferences->Write();
  }
  return yes;
}

void ShowStartupError(const std::string& text) {
  host::ShowMessageBox(host::MessageBoxKind::kOk, "Error", text);
}

// Step 17 of start-up and shutdown alike: every part is safe when it never started.
void ShutdownPlatform() {
  ShutdownSound();
  ShutdownMusic();
  ShutdownMovies();
  host::RemoveFileChooser();
  PlatSetFileChooserIdle(nullptr, nullptr);
  host::SetIdleCallback(nullptr);
  ShutdownRegions();
  PlatShutdownGraphics();
  PlatShutdownFiles();
  PlatShutdownRuntime();
  if (gHostStarted) {
    host::SetScreenSaver(gSavedScreenSaver);
    host::Shutdown();
    gHostStarted = false;
  }
}

int32_t FailStartup(const std::string& text) {
  ShowStartupError(text);
  // Unlike the first start-up error, these come after the game's objects
  // exist; freeing them keeps a second start in the same process clean.
  ShutdownGame();
  ShutdownPlatform();
  return 1;
}

}  // namespace

void InitRegions() {}
void ShutdownRegions() {}

int32_t InitWindow() {
  Stopwatch watch;
  gMainScene = new Scene();
  const int32_t width = GetScreenWidth();
  const int32_t height = GetScreenHeight();
  if (const int result = gMainScene->Create(width, height, 24, 0); result != 0) return result;
  for (const FontSpec& f : kFonts) {
    PixelColor colour;
    colour.blue = f.blue;
    colour.green = f.green;
    colour.red = f.red;
    colour.alpha = 255;
    gMainScene->AddFont("", f.size, colour, f.style);
  }
  gMainScene->currentFont = gMainScene->GetFont(0);
  watch.Mark("....Create fonts");
  const bool fullscreen = WantsFullscreen();
  gMainWindow = new GameWindow(width, height, GetColorDepth(),
                               fullscreen ? FullscreenMode::kFullscreen : FullscreenMode::kWindowed,
                               GetShowMenuBar() ? MenuBarMode::kShown : MenuBarMode::kHidden, GetGameTitle(),
                               gStartupHandles);
  watch.Mark("....Create window");
  gScreenPresenter = new ScreenPresenter(gMainWindow, width, height);
  watch.Mark("....Create blitter");
  gMainWindow->SetMenuHandle(gMenuBar);
  gMainWindow->SetPaintHandler([](const Region& region) { PaintGameWindow(region); });
  if (const int result = gMainWindow->Recreate(); result != 0) return result;
  gMainWindow->Show();
  gMainWindow->BringToFront();
  SetWindowActivationHandler(ActivateMainWindow);
  InitSound(*gMainWindow->GetNativeHandles());
  watch.Mark("....Finish window initialization");
  return 0;
}

void ShutdownGame() {
  DrainRetired();
  gGameState = 0;
  if (gMainScene != nullptr) gMainScene->ClearAllLayers();
  FreePathFinder();
  ShutdownInput();
  FreeLocationStack();
  SetCurrentLocation(nullptr);
  // The player and the spells waiting for it point into the registries, and
  // retired objects may too: all go before the registries are emptied.
  DeletePlayer();
  ClearQueuedSpells();
  DrainRetired();
  ClearAmbientSounds();
  ClearAllRecordLists();
  gActivePluginNames.clear();
  FreeOptions();
  SetScreenModeLocked(false);
  RemoveScenarioArchive();
  SetScrollBarPicture(nullptr);
  SetButtonFramePicture(nullptr);
  FreeDialogPicturePool();
  SetScreenSnapshot(nullptr);
  gGamePaused = 0;
  gScreenFadedOut = 0;
  SetWindowActivationHandler(nullptr);
  SetMenuCommandHandler(nullptr);
  RemoveLevelUpNotice();
  if (gMainScene != nullptr) {
    gMainScene->ReleaseAll();
    delete gMainScene;
    gMainScene = nullptr;
  }
  delete gScreenPresenter;
  gScreenPresenter = nullptr;
  delete gMainWindow;
  gMainWindow = nullptr;
  FreeFrameClock();
  FreeBlitTables();
  FreeMenus();
  // The pools go too, so that nothing of this run stays registered.
  for (PicturePool** pool : {&gGroundPicturePool, &gGamePicturePool, &gPermanentPicturePool}) {
    DeletePicturePool(*pool);
    *pool = nullptr;
  }
  ForgetWaitingMessage();
  ResetModalFramePacing();
  gDataPathIsArchive = 0;
}

void QuitCurrentGame() {
  UpdateMenus(true);
  CallEventName("QuitGame");
  // Every run and screen ends before the game's pools go with it.
  EndGameRuns();
  EndGameForQuit();
  gFrameWaitCancelled = 1;
  gGameState &= ~static_cast<uint32_t>(kGameRunning);
}

int32_t StartEngine(const GameStart& start) {
  gExitCode = 1;
  gHostStarted = host::Init() == host::Status::kOk;
  if (gHostStarted) {
    host::SetCursor(host::Cursor::kBusy);
    gSavedScreenSaver = host::CurrentScreenSaver();
    host::SetScreenSaver(host::ScreenSaver::kOff);
  }
  if (PlatInitRuntime() != kPlatErrNone || PlatInitFiles() != kPlatErrNone || PlatInitGraphics() != kPlatErrNone) {
    ShutdownPlatform();
    return 1;
  }
  if (gHostStarted) host::SetCursor(host::Cursor::kBusy);
  InitRegions();
  gStartupHandles = NativeHandles{};
  gStartupHandles.windowProcedure = MainWindowProc;
  Stopwatch stages;
  ResetWindowProcedure();
  ResetModalFramePacing();
  ResetSettings();
  if (ReadStartupConfig(start.configFolder) != 0) {
    ShowStartupError(kMissingDataText + GetDataPath());
    // Without a scenario the game made nothing to shut down but the frame
    // clock, which goes so that a later start begins afresh.
    FreeFrameClock();
    ShutdownPlatform();
    return 1;
  }
  if (start.randomSeed) SeedRandom(*start.randomSeed);
  InitMusic();
  InitMovies();
  // While the host runs a loop of its own (an open menu, a file chooser),
  // music and movies keep their idle time.
  host::SetIdleCallback([] { IdleMedia(); });
  PlatSetFileChooserIdle([](void*) { IdleMedia(); }, nullptr);
  // The save and open choices of the game go to the desktop's chooser.
  host::InstallFileChooser();
  ConfineSavesFolder();
  stages.Mark("Media drivers init");
  if (!ReadOptions(GetDataPath(), gDataPathIsArchive != 0)) return FailStartup(kCannotLoadText);
  stages.Mark("ReadOptions");
  InitMenus();
  stages.Mark("InitMenus");
  // A window that cannot be made leaves nothing to play in.
  if (InitWindow() != 0) return FailStartup(kCannotLoadText);
  stages.Mark("InitWindow");
  // Fights and items sound their cues through the media now open.
  InstallMediaRuleHooks();
  ReadScenarioFiles(LoadProgress::kShown);
  stages.Mark("ReadScenarioFiles");
  // "Plugins/" lies beside "kq.cfg", in the folder that stands for the program's.
  if (!start.configFolder.empty()) gPluginsFolder = start.configFolder + "Plugins/";
  Plugin_Init();
  stages.Mark("Plugin_Init");
  AddCustomMenus();
  gMenuQuitHandler = QuitCurrentGame;
  SetMenuCommandHandler(HandleMenuCommand);
  // Each level the player gains from now on shows its notice.
  InstallLevelUpNotice();
  stages.Mark("AddCustomMenus");
  if (gHostStarted) host::SetCursor(host::Cursor::kHidden);
  CallEventName("StartGame");
  if (gHostStarted) host::SetCursor(host::Cursor::kHidden);
  return 0;
}

int32_t FinishEngine() {
  ShutdownGame();
  if (gHostStarted) host::SetCursor(host::Cursor::kHidden);
  ShutdownPlatform();
  return gExitCode;
}

int32_t RunGame(const GameStart& start) {
  if (const int32_t failed = StartEngine(start); failed != 0) return failed;
  RunMainLoop();
  // However the loop ended (the menu, the close button, a termination signal),
  // the game ended normally.
  gExitCode = 0;
  return FinishEngine();
}
