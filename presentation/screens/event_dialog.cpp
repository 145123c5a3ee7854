/*
 * Runs one event message: a text panel with up to three choices and a journal button, with a
 * picture or movie above it. The constructor fills the panel from the action's parameters and
 * decides how it may be closed; SetPicture or SetMovie then places the media and rebuilds the
 * dialog's layers. Step starts a waiting movie, closes after a finished one where no answer is
 * needed, and turns the journal key into a button command. HandleEvent answers choices and records
 * the text. The scene and the current movie are global, so the dialog takes its layer and movie
 * out of them before freeing either.
 */
#include "presentation/screens/event_dialog.h"

#include <algorithm>
#include <string>

#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/rules/character.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/simple_controls.h"
#include "presentation/graphics/layer.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/media/movie_clip.h"
#include "presentation/media/sound_effect.h"

int32_t gEventDialogJournalKey = 'j';

namespace {
constexpr int32_t kEventLayout = 1;
// Indexes 1 to 3 are the choices. Choice i has its text in parameter 2i and its label in 2i + 1,
// so choice 2 uses 4 and 5.
constexpr int32_t kTextLabel = 0;
constexpr int32_t kJournalButton = 4;
constexpr int32_t kCommandChoice = 13;
constexpr int32_t kCommandJournal = 14;
constexpr int32_t kJournalCue = 9;
constexpr int32_t kTopMargin = 20;

bool HoldsText(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}
}  // namespace

void SetEventDialogJournalKey(int32_t key) {
  // Only the low byte counts: 330 becomes 74, which is 'J', and is stored as 106, 'j'.
  uint8_t byte = static_cast<uint8_t>(key);
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<uint8_t>(byte - 'A' + 'a');
  gEventDialogJournalKey = byte;
}

// On a 640 x 480 screen a 320 x 200 picture with reserve 183 and a panel 120 high gets x = 160 and
// y = (480 - 383) / 2 = 48; the panel goes to 48 + 200 + 20 = 268 and ends at 388, clear of the
// bottom margin.
EventPlacement PlaceEventMedia(int32_t screenWidth, int32_t screenHeight, int32_t width, int32_t height,
                               int32_t reserve, const IntRect& panel) {
  // Sides come from pictures and movie boxes (at most 16384 each); the sums
  // stay in 64 bits all the same.
  const int64_t w = width;
  const int64_t h = height;
  const int64_t x = (int64_t{screenWidth} - w) / 2;
  int64_t y = (int64_t{screenHeight} - (h + reserve)) / 2;
  if (y < kTopMargin) y = kTopMargin;
  // Media that reach the bottom margin are centred without the reserve: on 480 lines a height of
  // 450 gives y = 15, and 500 gives -10, cut off evenly at both ends.
  if (y + h >= int64_t{screenHeight} - kTopMargin) y = (int64_t{screenHeight} - h) / 2;
  EventPlacement placement;
  placement.picture = IntRect{static_cast<int32_t>(x), static_cast<int32_t>(y), width, height};
  placement.panel = panel;
  int64_t top = y + h + kTopMargin;
  // The bottom margin wins over the gap: a picture ending at 320 on 480 lines would put a panel
  // 150 high at 340, but it moves up to 310 and covers the last 10 lines of the picture.
  if (top + panel.height >= int64_t{screenHeight} - kTopMargin) top = int64_t{screenHeight} - kTopMargin - panel.height;
  // Brought into range first, since the narrowing cast could otherwise change the value.
  placement.panel.y = static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX));
  placement.bounds = placement.panel;
  placement.bounds.Include(placement.picture);
  return placement;
}

EventDialog::EventDialog(const Event* event, const EventAction& action)
    : Dialog(kEventLayout,
             {kControlLabel, kControlTextButton, kControlTextButton, kControlTextButton, kControlPictureButton},
             DialogPicturePool::kDialog),
      event_(event != nullptr ? std::make_unique<Event>(*event) : nullptr),
      action_(action) {
  // Until a picture or movie is placed, the bounds are the panel alone.
  bounds_ = rect_;
  if (auto* text = dynamic_cast<TextLabel*>(GetControl(kTextLabel))) {
    text->SetFont(kFontHighlighted);
    text->SetText(action_.GetParameter(1));
  }
  bool anyChoice = false;
  // Only the choice texts count here; a label without a text offers nothing to click.
  for (uint32_t i = 1; i <= 3; ++i) anyChoice = anyChoice || !action_.GetParameter(2 * i).empty();
  if (anyChoice) BeginFocusGroup();
  for (uint32_t i = 1; i <= 3; ++i) {
    auto* choice = dynamic_cast<TextButton*>(GetControl(static_cast<int32_t>(i)));
    if (choice == nullptr) continue;
    choice->SetFonts(kCommandChoice, kFontNormal, kFontHighlighted);
    const std::string& text = action_.GetParameter(2 * i);
    choice->SetText(text);
    if (!text.empty()) {
      AddToFocusGroup(static_cast<int32_t>(i));
    } else {
      // An unused choice stays out of the focus group and is switched off as well, so it cannot
      // answer.
      choice->SetActive(false);
      choice->SetEnabled(false);
    }
  }
  FocusFirstControl();
  if (auto* journal = dynamic_cast<PictureButton*>(GetControl(kJournalButton))) {
    journal->SetCommand(kCommandJournal);
    journal->Show();
    const Character* player = GetPlayer();
    const auto* text = dynamic_cast<const TextLabel*>(GetControl(kTextLabel));
    // A text already in the player's list cannot be added again, so the button starts disabled for
    // it.
    journal->SetEnabled(player != nullptr && text != nullptr && !HoldsText(player->entryList, text->GetText()));
  }
  // With choices to make, Escape must not skip the answer; the next block allows it again where
  // there is nothing to choose.
  closeOnEscape_ = false;
  // Choices that all lie outside the panel can be neither clicked nor
  // focused: the dialog then closes as one without choices, answering none.
  if (!anyChoice || !HasFocusGroups()) {
    closeOnClick_ = true;
    closeOnReturn_ = true;
    closeOnEscape_ = true;
  }
  if (!anyChoice) {
    // Only the picture or the movie shows when there is no text either (the
    // text and the first two labels are what is tested).
    if (action_.GetParameter(1).empty() && action_.GetParameter(3).empty() && action_.GetParameter(5).empty()) {
      // The layers are taken down before the background changes and built again without it.
      DeleteLayers();
      SetBackground(nullptr);
      CreateLayers();
      bounds_ = rect_;
    }
  }
}

EventDialog::~EventDialog() {
  // The layer draws from picture_ and the global may point at movie_, so both links are cut before
  // the objects are freed.
  RemovePictureLayer();
  if (gCurrentMovie == movie_.get()) SetCurrentMovie(nullptr);
  movie_.reset();
  picture_.reset();
}

// Counts the message and the choice texts, not the labels. SetMovie uses it to decide whether to
// leave room for the panel.
bool EventDialog::HasText() const {
  if (!action_.GetParameter(1).empty()) return true;
  for (uint32_t i = 1; i <= 3; ++i) {
    if (!action_.GetParameter(2 * i).empty()) return true;
  }
  return false;
}

void EventDialog::RemovePictureLayer() {
  if (gMainScene != nullptr && pictureLayer_.added != 0) gMainScene->RemoveLayer(pictureLayer_);
  // Resetting the reference makes a second call do nothing, which matters because hiding, dropping
  // and destroying all come through here.
  pictureLayer_ = LayerRef{};
}

void EventDialog::Abandon() {
  Dialog::Abandon();
  // The picture and the movie stay owned: the dialog's own step may still be
  // on the stack above.
  HideMedia();
}

void EventDialog::HideMedia() {
  RemovePictureLayer();
  // A current movie that belongs to someone else is left alone.
  if (movie_ != nullptr && gCurrentMovie == movie_.get()) SetCurrentMovie(nullptr);
  // Without this a later Step would still ask the hidden movie to play.
  moviePending_ = false;
}

void EventDialog::DropMedia() {
  // Out of the scene first, freed second: the layer still refers to the picture.
  HideMedia();
  movie_.reset();
  picture_.reset();
}

void EventDialog::Place(int32_t width, int32_t height, int32_t reserve) {
  // Without a scene or back buffer the screen counts as 0 x 0 and the placement is still worked
  // out.
  const PixelBuffer* back = gMainScene != nullptr ? gMainScene->GetBackBuffer() : nullptr;
  const int32_t screenWidth = back != nullptr ? back->width : 0;
  const int32_t screenHeight = back != nullptr ? back->height : 0;
  const EventPlacement placement = PlaceEventMedia(screenWidth, screenHeight, width, height, reserve, rect_);
  pictureRect_ = placement.picture;
  // Only the panel's y changes, and it is computed afresh from the screen and the media, so
  // placing again does not add up.
  rect_ = placement.panel;
  bounds_ = placement.bounds;
}

void EventDialog::SetPicture(PixelBuffer* picture) {
  DropMedia();
  picture_.reset(picture);
  // Clears the current movie even when this dialog did not set it, so none plays on beside the
  // picture.
  SetCurrentMovie(nullptr);
  if (picture_ == nullptr) return;
  Place(picture_->width, picture_->height, kEventPanelReserve);
  DeleteLayers();
  Scene* scene = gMainScene;
  if (scene != nullptr) {
    pictureLayer_ = scene->AddLayerWithRect(pictureRect_, kLayerScreen);
    if (pictureLayer_.added != 0) {
      // The scene has one current layer for everybody; it is switched to fill the picture layer
      // and then put back.
      const LayerRef saved = scene->GetCurrentLayerRef();
      scene->SetCurrentLayer(pictureLayer_);
      if (Layer* layer = scene->GetCurrentLayer()) {
        layer->Clear();
        layer->SetSourcePicture(picture_.get());
        layer->AddSprite(nullptr, 0, 0);
      }
      scene->SetCurrentLayer(saved);
    }
  }
  // The dialog's own layers go above the picture.
  CreateLayers();
  needsRedraw_ = true;
}

void EventDialog::SetMovie(MovieClip* movie) {
  DropMedia();
  movie_.reset(movie);
  SetCurrentMovie(nullptr);
  if (movie_ == nullptr) return;
  // On 480 lines a movie 240 high starts at 120 when alone, but at (480 - 423) / 2 = 28 when text
  // needs the panel below.
  Place(movie_->GetWidth(), movie_->GetHeight(), HasText() ? kEventPanelReserve : 0);
  movie_->SetPosition(pictureRect_.x, pictureRect_.y);
  SetCurrentMovie(movie_.get());
  DeleteLayers();
  CreateLayers();
  // Playing is left to the next Step, after the layers have been rebuilt.
  moviePending_ = true;
  needsRedraw_ = true;
}

void EventDialog::Step() {
  // A dialog whose layout did not load takes no input: the event goes on.
  if (!IsRunning()) return;
  if (movie_ != nullptr) {
    if (moviePending_) {
      movie_->RequestPlay();
      // A finished movie closes the dialog only where a click would too; with choices on offer it
      // stays open for the answer.
      moviePending_ = false;
    } else if (closeOnClick_ && movie_->IsDone()) {
      HandleEvent(kTextLabel, kCommandClose);
      return;
    }
  }
  // A tap of the journal key within one frame keeps the text as a longer
  // press does; the button disables itself, so a held key keeps it once.
  if (IsKeyDownOrPressed(gEventDialogJournalKey)) HandleEvent(kJournalButton, kCommandJournal);
  Dialog::Step();
}

int32_t EventDialog::HandleEvent(int32_t index, int32_t code) {
  if (code == kCommandChoice) {
    if (index >= 1 && index <= 3) {
      const uint32_t i = static_cast<uint32_t>(index);
      const std::string& label = action_.GetParameter(2 * i + 1);
      // A label closes the dialog and is handed on, a text without a label only closes it, and a
      // choice with neither is ignored and leaves it open.
      if (!label.empty()) {
        Close();
        SetDialogChoiceLabel(label);
      } else if (!action_.GetParameter(2 * i).empty()) {
        Close();
      } else {
        return 0;
      }
    } else {
      Close();
    }
    return kResultClearClicks | kResultStop;
  }
  if (code == kCommandJournal) {
    const auto* text = dynamic_cast<const TextLabel*>(GetControl(kTextLabel));
    Character* player = GetPlayer();
    // Checked again here because the key does not ask whether the button is enabled; outside a
    // running game nothing is recorded.
    if (text != nullptr && !text->GetText().empty() && player != nullptr && IsGameInProgress() &&
        !HoldsText(player->entryList, text->GetText())) {
      player->entryList.push_back(text->GetText());
      if (auto* journal = dynamic_cast<ClickableControl*>(GetControl(kJournalButton))) journal->SetEnabled(false);
      PlaySoundCue(kJournalCue);
      needsRedraw_ = true;
    }
    return 0;
  }
  return Dialog::HandleEvent(index, code);
}
