/*
 * Shows the global player on a sheet of fixed control indexes and, for a new game, lets the
 * buttons change that player. The constructor loads a first portrait, sets up and perhaps disables
 * the buttons, rolls the attributes when no game runs, and only then fills the texts. Button
 * commands arrive in HandleEvent, which browses portraits, rolls again or accepts. Browsed
 * pictures live in a pool owned by the dialog and are only borrowed by the portrait control, so
 * the destructor must undo the loans before the pool goes.
 */
#include "presentation/screens/character_creation_dialog.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/data/data_files.h"
#include "core/data/scenario_disk.h"
#include "core/data/scenario_paths.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/rules/character.h"
#include "core/rules/player_queries.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/picture_loading.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_buffer.h"

namespace {
constexpr int32_t kSheetLayout = 10;
// These indexes are positions in the vector of SheetKinds; the texts take 1 to 25, between the
// portrait and the buttons.
constexpr int32_t kPortrait = 0;
constexpr int32_t kRerollButton = 26;
constexpr int32_t kOkButton = 27;
constexpr int32_t kPreviousButton = 28;
constexpr int32_t kNextButton = 29;
// The constructor gives these codes to the buttons and HandleEvent tells them apart; other codes
// go on to Dialog.
constexpr int32_t kCommandNext = 13;
constexpr int32_t kCommandPrevious = 14;
constexpr int32_t kCommandOk = 15;
constexpr int32_t kCommandReroll = 16;

std::vector<int32_t> SheetKinds() {
  // The highest index used is 29, so the vector needs 30 entries before the buttons are written
  // into it.
  std::vector<int32_t> kinds(30, kControlLabel);
  kinds[kPortrait] = kControlPicture;
  for (const int32_t button : {kRerollButton, kOkButton, kPreviousButton, kNextButton}) {
    kinds[static_cast<size_t>(button)] = kControlFramedButton;
  }
  return kinds;
}

// A control that is missing or is no text label fails the cast and is passed over.
void SetLabel(Dialog& dialog, int32_t index, const std::string& text) {
  if (auto* label = dynamic_cast<TextLabel*>(dialog.GetControl(index))) label->SetText(text);
}

std::string Number(int64_t value) { return std::to_string(value); }
}  // namespace

// With 2, 6 and 3 the text is "2-6(+3)", with -3 it is "2-6(-3)", and with 0 just "2-6".
std::string SheetDamageText(int32_t minimum, int32_t maximum, int32_t bonus) {
  std::string text = Number(minimum) + "-" + Number(maximum);
  if (bonus > 0) text += "(+" + Number(bonus) + ")";
  // Widened before the sign is turned: the lowest int32_t has no positive counterpart in 32 bits.
  if (bonus < 0) text += "(-" + Number(-int64_t{bonus}) + ")";
  return text;
}

CharacterCreationDialog::CharacterCreationDialog(SheetChanges changes)
    : Dialog(kSheetLayout, SheetKinds(), DialogPicturePool::kCurrent),
      portraitPool_(CreatePicturePool(kPicturePoolKindPermanent)) {
  const std::string folder = GetPortraitsFolder();
  if (DataFileExists(folder) && IsFolder(folder)) {
    // A negative count is treated as an empty folder; the folder name then stays empty, which
    // turns both browsing methods off.
    portraitCount_ = std::max(0, CountFolderItems(folder));
    if (portraitCount_ != 0) {
      portraitFolder_ = folder;
      // Items count from 1, so 0 stands before the first and NextPortrait moves to item 1.
      portraitIndex_ = 0;
      NextPortrait();
    }
  }
  const std::array<std::pair<int32_t, const char*>, 4> buttons = {
      {{kOkButton, "OK"}, {kRerollButton, "Reroll"}, {kNextButton, "Next"}, {kPreviousButton, "Previous"}}};
  const std::array<int32_t, 4> commands = {kCommandOk, kCommandReroll, kCommandNext, kCommandPrevious};
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (auto* button = dynamic_cast<FramedButton*>(GetControl(buttons[i].first))) {
      button->SetTitle(buttons[i].second);
      button->SetCommand(commands[i]);
    }
  }
  // The lock only disables buttons. Whether the player is rolled below, and whether OK stores the
  // portrait, depends on IsGameInProgress instead.
  if (changes == SheetChanges::kLocked) {
    for (const int32_t index : {kRerollButton, kNextButton, kPreviousButton}) {
      if (auto* button = dynamic_cast<ClickableControl*>(GetControl(index))) button->SetEnabled(false);
    }
  }
  Character* player = GetPlayer();
  if (IsGameInProgress()) {
    auto* picture = dynamic_cast<PictureControl*>(GetControl(kPortrait));
    // Replaces the folder portrait set above by the player's own, which is borrowed and so must
    // not be freed by the control.
    if (picture != nullptr && player != nullptr) picture->SetPicture(player->GetPortrait(), PictureOwnership::kBorrowed);
  } else if (player != nullptr) {
    // Rolled before FillSheet, so the first texts already show the new values.
    player->Reroll();
    player->RecomputeValues();
  }
  FillSheet();
  // Each button gets a focus group of its own, in this order, which differs from the order of the
  // indexes.
  for (const int32_t index : {kOkButton, kRerollButton, kNextButton, kPreviousButton}) {
    BeginFocusGroup();
    AddToFocusGroup(index);
  }
  FocusFirstControl();
}

CharacterCreationDialog::~CharacterCreationDialog() {
  // The portrait shown belongs to the pool or to the player: the sprites that
  // show it go first, then the control lets it go, then the pool goes.
  DeleteLayers();
  if (auto* picture = dynamic_cast<PictureControl*>(GetControl(kPortrait))) {
    picture->SetPicture(nullptr, PictureOwnership::kBorrowed);
  }
  DeletePicturePool(portraitPool_);
  portraitPool_ = nullptr;
}

void CharacterCreationDialog::FillSheet() {
  const Character* p = GetPlayer();
  // Without a player the labels keep what they held.
  if (p == nullptr) return;
  int32_t bonus = p->specialDamage;
  // Close combat (or none) adds the strength above 15.
  if (p->GetWeaponRange() <= 1) bonus += std::max(p->strength - 15, 0);
  // The position in the array is the control index, so the blank entry 0 stands for the portrait
  // and a text moved here lands in another label.
  const std::array<std::string, 26> texts = {
      "",
      p->GetName(),
      Number(p->stamina),
      Number(p->maxStamina),
      Number(p->magic),
      Number(p->maxMagic),
      SheetDamageText(p->minDamage, p->maxDamage, bonus),
      Number(p->naturalProtection),
      Number(p->strength),
      Number(p->dexterity),
      Number(p->vitality),
      Number(p->wisdom),
      Number(p->karma),
      Number(p->luck),
      Number(p->speed),
      Number(p->perception),
      p->GetRace() != nullptr ? p->GetRace()->GetName() : "",
      p->GetClass() != nullptr ? p->GetClass()->GetName() : "",
      Number(p->level),
      Number(p->experience),
      Number(CutExperience(p->GetNextLevelExperience())),
      Number(p->baseNaturalProtection),
      Number(p->chemicalProtection),
      Number(p->fireProtection),
      Number(p->coldProtection),
      Number(p->electricalProtection),
  };
  for (int32_t i = 1; i <= 25; ++i) SetLabel(*this, i, texts[static_cast<size_t>(i)]);
}

// Expects portraitIndex_ within 1 to portraitCount_, as the two browsing methods leave it. The
// index has already moved when an item turns out to be no picture, so the next press goes on past
// it.
void CharacterCreationDialog::ShowPortrait() {
  std::string path;
  GetNthFilePath(path, portraitFolder_, portraitIndex_);
  // A folder item, or a file that is no picture, keeps the portrait shown.
  if (path.empty()) return;
  // The picture must land in the dialog's pool, which frees it later. The pool selected before
  // comes back ahead of the null test, so a failed load leaves the pool stack balanced too.
  PushPicturePool();
  SelectPicturePool(portraitPool_);
  // The flags are global: the transparency scan is switched off for this one load and the saved
  // value put back.
  const uint32_t flags = gPictureLoadFlags;
  gPictureLoadFlags &= ~kPictureLoadScanTransparency;
  PixelBuffer* loaded = GetCachedPicture(path);
  gPictureLoadFlags = flags;
  PopPicturePool();
  if (loaded == nullptr) return;
  if (auto* picture = dynamic_cast<PictureControl*>(GetControl(kPortrait))) {
    picture->SetPicture(loaded, PictureOwnership::kBorrowed);
  }
  needsRedraw_ = true;
}

void CharacterCreationDialog::NextPortrait() {
  if (portraitFolder_.empty() || portraitCount_ <= 0) return;
  // With 3 items the index runs 1, 2, 3, 1; the starting 0 also leads to 1.
  portraitIndex_ = portraitIndex_ >= portraitCount_ ? 1 : portraitIndex_ + 1;
  ShowPortrait();
}

void CharacterCreationDialog::PreviousPortrait() {
  if (portraitFolder_.empty() || portraitCount_ <= 0) return;
  // With 3 items the index runs 3, 2, 1, 3.
  portraitIndex_ = portraitIndex_ <= 1 ? portraitCount_ : portraitIndex_ - 1;
  ShowPortrait();
}

void CharacterCreationDialog::Step() {
  // A sheet whose layout did not load takes no input and gives nothing.
  if (IsRunning()) Dialog::Step();
}

int32_t CharacterCreationDialog::HandleEvent(int32_t index, int32_t code) {
  switch (code) {
    case kCommandNext:
      NextPortrait();
      return kResultClearClicks;
    case kCommandPrevious:
      PreviousPortrait();
      return kResultClearClicks;
    case kCommandOk: {
      Character* player = GetPlayer();
      const auto* picture = dynamic_cast<const PictureControl*>(GetControl(kPortrait));
      // During a game OK just closes; the portrait shown is then the player's already.
      if (!IsGameInProgress() && player != nullptr && picture != nullptr && picture->GetPicture() != nullptr) {
        // The player keeps a copy of its own: the pool's picture goes with
        // the dialog.
        auto copy = std::make_unique<PixelBuffer>();
        // The copy is released to the player only when it succeeded; otherwise it is freed here
        // and the player keeps the former portrait.
        if (copy->CopyFrom(*picture->GetPicture()) == kPixelStatusOk) player->SetPortrait(copy.release());
      }
      return Close();
    }
    case kCommandReroll:
      if (Character* player = GetPlayer()) {
        player->Reroll();
        // The derived values follow from the rolled ones, so they are worked out before the sheet
        // reads them.
        player->RecomputeValues();
        FillSheet();
      }
      return kResultClearClicks;
    default:
      return Dialog::HandleEvent(index, code);
  }
}

void RunCharacterSheet() {
  if (GetPlayer() == nullptr) return;
  RunModalDialog(new CharacterCreationDialog(SheetChanges::kLocked));
}
