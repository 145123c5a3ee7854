#pragma once
// The player character's sheet: a portrait, 25 texts and four buttons. At the
// start of a new game it is the character creation: the player browses the
// scenario's portraits, rolls the attributes again and accepts, which gives
// the player the portrait shown. During a game it only shows the player.
#include <cstdint>
#include <string>

#include "presentation/dialogs/dialog.h"

class PicturePool;

// Whether the sheet lets the player reroll and choose a portrait.
enum class SheetChanges : uint8_t { kAllowed, kLocked };

class CharacterCreationDialog : public Dialog {
 public:
  explicit CharacterCreationDialog(SheetChanges changes);
  ~CharacterCreationDialog() override;

  void Step() override;
  int32_t HandleEvent(int32_t index, int32_t code) override;

  // Writes the 25 texts from the player.
  void FillSheet();
  void NextPortrait();
  void PreviousPortrait();

  int32_t GetPortraitIndex() const { return portraitIndex_; }
  int32_t GetPortraitCount() const { return portraitCount_; }
  const PicturePool* GetPortraitPool() const { return portraitPool_; }

 private:
  // Shows the folder's item of portraitIndex_ when it is a picture.
  void ShowPortrait();

  PicturePool* portraitPool_ = nullptr;
  std::string portraitFolder_;
  int32_t portraitIndex_ = 0;
  int32_t portraitCount_ = 0;
};

// The damage text of the sheet: "min-max", then "(+b)" or "(-b)" for a bonus
// that is not 0 (the bonus with the strength above 15 for close combat).
std::string SheetDamageText(int32_t minimum, int32_t maximum, int32_t bonus);

// The sheet during a game: nothing to change, only "OK". Nothing without a
// player.
void RunCharacterSheet();
