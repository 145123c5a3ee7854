#include "core/saves/saved_game.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/app/file_dialogs.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/menus.h"
#include "core/app/new_game.h"
#include "core/app/settings.h"
#include "core/data/data_files.h"
#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "core/data/scenario_paths.h"
#include "core/locations/location.h"
#include "core/locations/location_return.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/rules/spell_queue.h"
#include "core/saves/player_picture.h"
#include "core/saves/safe_file_write.h"
#include "core/saves/saved_game_format.h"
#include "core/saves/staged_game.h"
#include "core/script/event.h"
#include "core/script/event_run_state.h"
#include "core/script/global_variables.h"
#include "platform/files/plat_files.h"
#include "presentation/graphics/scene.h"
#include "presentation/window/game_window.h"
#include "world/explored_area.h"
#include "world/map.h"

std::string gLastSavedGamePath;
uint32_t gSavedImageLimit = static_cast<uint32_t>(MovableBlock::kMaxUncompressedSize);

namespace {

constexpr const char* kDamagedMessage = "Impossible to load this saved game.";
// A file whose name lies in the saves folder but that a link leads out of
// it is refused by the file layer; the player is told that, not that the
// file is damaged.
constexpr const char* kOutsideReason = "the file lies outside the saves folder.";
constexpr uint32_t kInitialImageBlock = 512;

// The saved game's full path, as the save dialog proposes it next time.
std::string FullPathOf(const DataStream& stream) {
  // An absolute path names the file itself, whatever the directory.
  if (!stream.GetPath().empty() && stream.GetPath()[0] == '/') return stream.GetPath();
  char full[kPlatMaxPath + 1] = {};
  if (PlatGetFullPath(stream.GetDirectory(), stream.GetPath().c_str(), full, sizeof(full)) == kPlatErrNone &&
      full[0] != '\0') {
    return full;
  }
  return stream.GetPath();
}

// Marks the game window inactive while a chooser is up (music and movies get
// their idle time from the chooser's own idle callback).
class ChooserScope {
 public:
  ChooserScope() {
    if (GameWindow* window = GetCurrentGameWindow()) window->SetActive(false);
  }
  ~ChooserScope() {
    if (GameWindow* window = GetCurrentGameWindow()) window->SetActive(true);
    ResetInput();
  }
  ChooserScope(const ChooserScope&) = delete;
  ChooserScope& operator=(const ChooserScope&) = delete;
};

LoadResult Damaged() {
  ShowAlert(kDamagedMessage, GetGameTitle());
  ResetInput();
  return LoadResult::kDamaged;
}

// Why a saved game could not be opened at all, as the player is told it.
LoadResult NotOpened(int32_t error) {
  if (error != kPlatErrOutside) return Damaged();
  ShowAlert(std::string("The game was not opened: ") + kOutsideReason, GetGameTitle());
  ResetInput();
  return LoadResult::kOutside;
}

std::string MissingPluginsQuestion(const std::vector<std::string>& names) {
  std::string text = "Are you sure you want to continue to load this saved game, ";
  text += names.size() == 1 ? "the following plugin is missing :" : "the following plugins are missing :";
  text += "\n";
  for (const std::string& name : names) text += name + "\n";
  return text;
}

// A picture name from a file names a file under "Pictures/" only.
bool PictureAvailable(const StagedGame& stage) {
  const std::string& name = stage.pictureName;
  if (stage.version == kSavedGameVersion11) {
    // The oldest games need no picture file, but a name is still a path.
    return name.empty() || PlatCheckConfinedPath(name.c_str()) == kPlatErrNone;
  }
  if (name.empty() || PlatCheckConfinedPath(name.c_str()) != kPlatErrNone) return false;
  std::string path = GetPicturePath(name);
  if (path.empty()) return false;
  if (DataFileExists(path)) return true;
  // The picture as the loader finds it: a name without an extension may be
  // stored with one, and a three-letter extension may be another picture's.
  if (name.find('.') == std::string::npos) path += ".png";
  for (const char* extension : {"png", "gif", "bmp", "jpg", "pct"}) {
    if (path.size() < 3) break;
    path.replace(path.size() - 3, 3, extension);
    if (DataFileExists(path)) return true;
  }
  return false;
}

// A game saved while a shop was open ends its stack, as earlier versions
// wrote it, with the shop's own entry, which names no place: the game goes
// on at the place below it, where the shop would have gone back to.
void DropNamelessTop(std::vector<LocationReturn>& stack) {
  while (!stack.empty() && stack.back().GetPlaceName().empty()) stack.pop_back();
}

bool TopPlaceRegistered(const StagedGame& stage) {
  return !stage.locationStack.empty() && LocationExists(stage.locationStack.back().GetPlaceName());
}

// The edge value of a place entered by a return or a saved game.
constexpr int32_t kNoExitEdge = 4;

// Nothing of the running game outlives an open: its stacked places, and
// also the place shown and the map or picture open below it, are left, and
// no place is current, so that the saved place is entered afresh and pushes
// nothing of the old game onto the loaded stack. An edge the old party was
// leaving through is forgotten too.
void LeaveTheRunningGame() {
  LeaveStackedLocations();
  for (auto it = GetLocationListBegin(); it != GetLocationListEnd(); ++it) (*it)->Leave();
  SetCurrentLocation(nullptr);
  gMapExitEdge = kNoExitEdge;
}

// A saved game keeps the player's cell only in the map entries of its stack.
// Saved on a picture location (or a shop) over a map, the top entry holds no
// cell: the party stands where the topmost map entry left it, so that the way
// back to that map finds it there.
void PlaceOnSavedCell(Character& player, const std::vector<LocationReturn>& stack) {
  for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry) {
    if (entry->kind == kMapLocationKind) {
      player.SetTilePosition(entry->x, entry->y);
      return;
    }
  }
}

// Tears the running game down and puts the stage in its place.
void Commit(StagedGame& stage, const std::string& path) {
  // What the old game was running (its events, a shop, a dialog) ends with it.
  EndGameRuns();
  SetGameInProgress(false);
  UpdateMenus(true);
  LeaveTheRunningGame();
  ClearQueuedSpells();
  PlaceOnSavedCell(*stage.player, stage.locationStack);
  SetPlayer(stage.player.release());
  SetPlayerPictureName(stage.pictureName);
  for (auto& [name, value] : stage.variables) {
    if (GlobalVariable* variable = FindGlobalVariable(name)) variable->value = std::move(value);
  }
  gLocationStack = std::move(stage.locationStack);
  ClearExploredAreas();
  gExploredAreas = std::move(stage.exploredAreas);
  gLastSavedGamePath = path;
  if (Character* player = GetPlayerCharacter()) player->AssignSkillTable();
  SetGameInProgress(true);
  UpdateMenus(false);
  ResetInput();
}

// On a map the loaded player takes the nearest free cell to the saved one
// (its own sprite is no obstacle).
void PlaceOnFreeCell() {
  Character* player = GetPlayerCharacter();
  if (gCurrentMap == nullptr || player == nullptr) return;
  int32_t x = 0;
  int32_t y = 0;
  player->GetTilePosition(x, y);
  gCurrentMap->FindNearestFreeCell(&x, &y, player->GetSprite());
  player->SetTilePosition(x, y);
  gCurrentMap->SnapPlayerSprite();
  gCurrentMap->CenterViewOnPlayer();
}

void FinishLoad() {
  if (Scene* scene = GetMainScene()) scene->InvalidateAllLayers();
  ResetInput();
}

LoadResult LoadStage(StagedGame& stage, ImageReadResult read, const std::string& path) {
  if (read == ImageReadResult::kForeign) return LoadResult::kIgnored;
  DropNamelessTop(stage.locationStack);
  // The whole file is checked before the player is asked anything: a game
  // that cannot open is refused without the plugin question.
  if (read == ImageReadResult::kDamaged || !PictureAvailable(stage) || !TopPlaceRegistered(stage)) return Damaged();
  if (!stage.missingPlugins.empty() && !AskYesNo(MissingPluginsQuestion(stage.missingPlugins), GetGameTitle())) {
    ResetInput();
    return LoadResult::kDeclined;
  }
  const bool oldest = stage.version == kSavedGameVersion11;
  Commit(stage, path);
  // The saved place's events and the hook may quit, or begin, open or end
  // another game: what this load has left to do then belongs to a game gone.
  const GameWatch game;
  LoadResult result = LoadResult::kLoaded;
  if (oldest) {
    // The oldest games ran their hook before going back to their place.
    CallEventName("OpenGameExit");
    if (game.Ended()) return result;
    ReturnToPreviousLocation();
    if (game.Ended()) return result;
    PlaceOnFreeCell();
  } else if (!ReturnToPreviousLocation()) {
    if (game.Ended()) return result;
    ShowAlert(kDamagedMessage, GetGameTitle());
    SetGameInProgress(true);
    EndCurrentGame();
    result = LoadResult::kNoReturn;
  } else {
    if (game.Ended()) return result;
    CallEventName("OpenGameExit");
    if (game.Ended()) return result;
    PlaceOnFreeCell();
  }
  FinishLoad();
  return result;
}

LoadResult ReadV12(DataStream& stream, const std::string& path) {
  StagedGame stage;
  const ImageReadResult read = ReadSavedImageV12(stream, stage);
  stream.Close();
  return LoadStage(stage, read, path);
}

LoadResult ReadV11(DataStream& stream, const std::string& path) {
  StagedGame stage;
  const ImageReadResult read = ReadSavedImageV11(stream, stage);
  stream.Close();
  return LoadStage(stage, read, path);
}

LoadResult ReadV13(DataStream& stream, const std::string& path) {
  const int64_t imageLength = static_cast<int32_t>(stream.ReadInt32());
  const int64_t compressedLength = static_cast<int32_t>(stream.ReadInt32());
  if (stream.GetError() != 0) return Damaged();
  const int64_t left = int64_t{stream.GetLength()} - int64_t{stream.GetPosition()};
  if (compressedLength <= 0 || compressedLength > left || imageLength <= 0 || imageLength > gSavedImageLimit) {
    return Damaged();
  }
  MovableBlock block(static_cast<size_t>(compressedLength));
  if (block.IsEmpty()) return Damaged();
  const int32_t rc = stream.ReadBytes(
      std::span(static_cast<uint8_t*>(block.Lock()), static_cast<size_t>(compressedLength)));
  block.Unlock();
  stream.Close();
  if (rc != 0 || !block.Uncompress(static_cast<size_t>(imageLength))) return Damaged();
  DataStream image;
  image.AttachBlock(block, BlockOwnership::kTake);
  return ReadV12(image, path);
}

bool FileTooLarge(const DataStream& stream) {
  PlatFileInfo info{};
  if (PlatGetFileInfo(stream.GetDirectory(), stream.GetPath().c_str(), &info, PlatArchiveView::kAsFile) !=
      kPlatErrNone) {
    return false;  // opening it reports the failure
  }
  return info.size > gSavedImageLimit;
}

// The few causes a player can act on; any other failure is only "not saved".
SaveResult NotWrittenBecause(PlatError error) {
  switch (error) {
    case kPlatErrDiskFull:
      return SaveResult::kDiskFull;
    case kPlatErrFileTooLarge:
      return SaveResult::kTooLarge;
    case kPlatErrDenied:
    case kPlatErrNoPath:
      return SaveResult::kFolderDenied;
    case kPlatErrOutside:
      return SaveResult::kOutside;
    default:
      return SaveResult::kNotWritten;
  }
}

// A save that failed must not look like one that worked: the player would
// quit believing the game kept.
void TellNotSaved(SaveResult result) {
  const char* why = nullptr;
  switch (result) {
    case SaveResult::kWritten:
      return;
    case SaveResult::kDiskFull:
      why = "the disk is full.";
      break;
    case SaveResult::kFolderDenied:
      why = "the folder cannot be written.";
      break;
    case SaveResult::kTooLarge:
      why = "the file is larger than this system allows.";
      break;
    case SaveResult::kNotWritten:
      why = "the file could not be written.";
      break;
    case SaveResult::kOutside:
      why = kOutsideReason;
      break;
  }
  ShowAlert(std::string("The game was not saved: ") + why, GetGameTitle());
}

}  // namespace

SaveResult WriteSavedGame(DataStream& stream) {
  if (GetPlayerCharacter() == nullptr) return SaveResult::kNotWritten;
  MovableBlock block(kInitialImageBlock);
  DataStream image;
  if (block.IsEmpty() || image.AttachBlock(block, BlockOwnership::kTake) != 0) return SaveResult::kNotWritten;
  if (WriteSavedImageV12(image) != 0) return SaveResult::kNotWritten;
  MovableBlock* written = image.GetBlock();
  // The image is the whole block: the stream grows it in zero-filled steps.
  const size_t imageLength = written != nullptr ? written->GetSize() : 0;
  if (imageLength == 0 || imageLength > gSavedImageLimit || !written->Compress()) return SaveResult::kNotWritten;
  const size_t compressedLength = written->GetSize();
  std::vector<uint8_t> file;
  file.reserve(10 + compressedLength);
  const auto put16 = [&](uint32_t v) {
    file.push_back(static_cast<uint8_t>(v >> 8));
    file.push_back(static_cast<uint8_t>(v));
  };
  put16(static_cast<uint16_t>(kSavedGameVersion13));
  put16(static_cast<uint32_t>(imageLength) >> 16);
  put16(static_cast<uint32_t>(imageLength) & 0xFFFF);
  put16(static_cast<uint32_t>(compressedLength) >> 16);
  put16(static_cast<uint32_t>(compressedLength) & 0xFFFF);
  const auto* bytes = static_cast<const uint8_t*>(written->Lock());
  file.insert(file.end(), bytes, bytes + compressedLength);
  written->Unlock();
  image.Close();
  stream.SetFileType(kSavedGameFileType);
  stream.SetFileCreator(kSavedGameFileCreator);
  const PlatError wrote = WriteFileSafely(stream.GetDirectory(), stream.GetPath(), file);
  if (wrote != kPlatErrNone) return NotWrittenBecause(wrote);
  ResetInput();
  CallEventName("SaveGameExit");
  ResetInput();
  return SaveResult::kWritten;
}

void ConfineSavesFolder() {
  PlatForgetConfinedFolders(PlatConfinedOwner::kSaves);
  char folder[kPlatMaxPath + 1] = {};
  PlatDefaultSavesFolder(folder, sizeof folder);
}

void SaveGameWithDialog() {
  if (!IsGameInProgress()) return;
  const GameWatch game;
  CallEventName("SaveGameEnter");
  // A hook that quit or ended the game leaves nothing to save.
  if (game.Ended()) return;
  if (gLastSavedGamePath.empty()) {
    const Character* player = GetPlayerCharacter();
    gLastSavedGamePath = (player != nullptr ? player->GetName() : std::string()) + " game." + kSavedGameExtension;
  }
  std::unique_ptr<DataStream> chosen;
  {
    ChooserScope scope;
    chosen = ShowSaveDialog("Save", gLastSavedGamePath, kSavedGameExtension);
  }
  if (chosen != nullptr) {
    gLastSavedGamePath = FullPathOf(*chosen);
    TellNotSaved(WriteSavedGame(*chosen));
  }
  ResetInput();
}

void OpenGameWithDialog() {
  const GameWatch game;
  CallEventName("OpenGameEnter");
  // The open was asked for by the game the hook quit, replaced or ended.
  if (game.Ended()) return;
  std::unique_ptr<DataStream> chosen;
  {
    ChooserScope scope;
    chosen = ShowOpenDialog("Open", kSavedGameFileType);
  }
  if (chosen != nullptr) OpenSavedGame(*chosen);
  ResetInput();
}

LoadResult OpenSavedGame(DataStream& stream) {
  if (FileTooLarge(stream)) return Damaged();
  if (const int32_t opened = stream.Open(kStreamModeRead | kStreamModeReadWhole); opened != 0) return NotOpened(opened);
  Scene* scene = GetMainScene();
  if (scene != nullptr) scene->PushBackdrop();
  const std::string path = FullPathOf(stream);
  const int16_t version = static_cast<int16_t>(stream.ReadInt16());
  LoadResult result = LoadResult::kIgnored;
  if (stream.GetError() != 0) {
    result = Damaged();
  } else if (version == kSavedGameVersion11) {
    result = ReadV11(stream, path);
  } else if (version == kSavedGameVersion12) {
    result = ReadV12(stream, path);
  } else if (version == kSavedGameVersion13) {
    result = ReadV13(stream, path);
  }
  stream.Close();
  // The load may have replaced the scene's content, never the scene.
  if (scene != nullptr && scene == GetMainScene()) scene->PopBackdrop();
  return result;
}

LoadResult ReadSavedGameV11(DataStream& stream) { return ReadV11(stream, FullPathOf(stream)); }
LoadResult ReadSavedGameV12(DataStream& stream) { return ReadV12(stream, FullPathOf(stream)); }
LoadResult ReadSavedGameV13(DataStream& stream) { return ReadV13(stream, FullPathOf(stream)); }
