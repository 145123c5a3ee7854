#pragma once
// The screen through which a scenario's events talk to the player: the
// event's text, up to three choices, a button that copies the text into the
// player's entry list, and above the text panel an event picture or a movie.
// A chosen choice's label is handed to the event, which goes on there once
// the dialog has closed.
#include <cstdint>
#include <memory>

#include "core/script/event.h"
#include "core/script/event_action.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/graphics/int_rect.h"

class MovieClip;
class PixelBuffer;

// The key that works as the journal button (the engine's code of 'j' at
// first).
extern int32_t gEventDialogJournalKey;
// The key's byte is taken unsigned; a capital letter becomes its small one,
// the code the keyboard gives for it.
void SetEventDialogJournalKey(int32_t key);

// Where a picture or movie of size w x h and the text panel go on a W x H
// screen: centred across, a reserve below it for the panel (reserve 0 for a
// movie shown alone), at least 20 pixels from the top unless it is too tall,
// then the panel 20 pixels below it but never closer than 20 to the bottom;
// the bounds hold both.
struct EventPlacement {
  IntRect picture;
  IntRect panel;
  IntRect bounds;
};
inline constexpr int32_t kEventPanelReserve = 183;
EventPlacement PlaceEventMedia(int32_t screenWidth, int32_t screenHeight, int32_t width, int32_t height,
                               int32_t reserve, const IntRect& panel);

class EventDialog : public Dialog {
 public:
  // Copies the event (when given) and the action.
  EventDialog(const Event* event, const EventAction& action);
  ~EventDialog() override;

  // Each takes ownership (null drops what was held) and places it above the
  // text panel; a dialog holds a picture or a movie, never both.
  void SetPicture(PixelBuffer* picture);
  void SetMovie(MovieClip* movie);

  void Step() override;
  int32_t HandleEvent(int32_t index, int32_t code) override;
  // Its picture leaves the scene with the rest, and its movie stops showing.
  void Abandon() override;

  const IntRect& GetPictureRect() const { return pictureRect_; }
  const IntRect& GetBounds() const { return bounds_; }
  const PixelBuffer* GetPicture() const { return picture_.get(); }
  const MovieClip* GetMovie() const { return movie_.get(); }
  bool IsMoviePending() const { return moviePending_; }
  bool ClosesOnClick() const { return closeOnClick_; }
  bool ClosesOnEscape() const { return closeOnEscape_; }

 private:
  // Moves the panel (and with it the controls) under the picture or movie.
  void Place(int32_t width, int32_t height, int32_t reserve);
  bool HasText() const;
  void RemovePictureLayer();
  // Takes the picture and the movie out of view, keeping them.
  void HideMedia();
  void DropMedia();

  std::unique_ptr<Event> event_;
  EventAction action_;
  std::unique_ptr<PixelBuffer> picture_;
  LayerRef pictureLayer_;
  IntRect pictureRect_;
  IntRect bounds_;
  std::unique_ptr<MovieClip> movie_;
  bool moviePending_ = false;
};
