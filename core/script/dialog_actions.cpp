#include "core/script/dialog_actions.h"

#include <string>

#include "core/app/game_state.h"
#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/script/action_handlers.h"
#include "core/script/event.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "presentation/dialogs/small_dialogs.h"
#include "presentation/media/movie_clip.h"
#include "presentation/screens/event_dialog.h"

namespace {

// Whether the dialog's answer is to be acted on: not once the program is to
// stop (a quit or a close came during the dialog), nor once the run's game
// has ended (stopped, or replaced by an open while the dialog was up).
bool Stopping() { return (gGameState & kGameRunning) == 0 || EventRunEnded(); }

// Runs the running event's branch action of that label with the event's own
// branch list, whatever the dialog's frames left published.
void RunChosenBranch(const std::string& label) {
  const Event* event = gCurrentEvent;
  const Event* savedEvent = gCurrentEvent;
  const EventAction* savedBranch = gCurrentBranchActions;
  const int32_t savedCount = gCurrentBranchActionCount;
  if (event != nullptr) {
    gCurrentBranchActions = event->BranchActions().empty() ? nullptr : event->BranchActions().data();
    gCurrentBranchActionCount = static_cast<int32_t>(event->BranchActions().size());
    if (const EventAction* target = FindActionByLabel(gCurrentBranchActions, gCurrentBranchActionCount, label)) {
      ExecuteAsLastStep(*target);
    }
  }
  gCurrentEvent = savedEvent;
  gCurrentBranchActions = savedBranch;
  gCurrentBranchActionCount = savedCount;
}

}  // namespace

void DoDialogAction(const EventAction& action) {
  const std::string& pictureName = action.GetParameter(0);
  const std::string& movie = action.GetParameter(8);
  const bool movieSwitch = action.GetParameter(9).starts_with('1');
  EventDialog* dialog = nullptr;
  bool anyText = false;
  for (const uint32_t i : {1u, 2u, 4u, 6u}) anyText = anyText || !action.GetParameter(i).empty();
  if (anyText) dialog = new EventDialog(gCurrentEvent, action);

  if (!pictureName.empty() && !movieSwitch) {
    // A picture that does not load leaves the dialog without it.
    if (dialog == nullptr) dialog = new EventDialog(gCurrentEvent, action);
    if (PixelBuffer* picture = LoadDataPicture(GetEventPicturePath(pictureName))) dialog->SetPicture(picture);
  } else if (!movie.empty() && movieSwitch) {
    if (MovieClip* clip = LoadMovieByName(GetField(movie, "**", 1))) {
      // A movie shown alone plays once and closes the dialog; beside a text
      // or choices it loops until the player answers.
      if (dialog == nullptr) {
        dialog = new EventDialog(gCurrentEvent, action);
        clip->SetLooping(false);
      } else {
        clip->SetLooping(true);
      }
      // A scale below 1 shows the movie at its own size.
      const int32_t scale = ParseInteger(GetField(movie, "**", 2));
      clip->Scale(scale < 1 ? 1 : scale);
      dialog->SetMovie(clip);
    }
  }
  if (dialog == nullptr) return;

  gDialogChoiceLabel.clear();
  {
    const PlayerWait wait;
    RunModalDialog(dialog);
  }
  if (gDialogChoiceLabel.empty() || Stopping()) return;
  gEventEndRequested = 0;
  const std::string label = gDialogChoiceLabel;
  RunChosenBranch(label);
}

void DoAskAction(const EventAction& action) {
  // The label of a match is also the answer's length limit; 0 or less, none.
  const int32_t limit = ParseInteger(action.GetParameter(5));
  {
    const PlayerWait wait;
    RunModalDialog(new TextInputDialog(action.GetParameter(0), action.GetParameter(1), limit > 0 ? limit : 0));
  }
  if (Stopping()) return;
  const bool matches = GetGlobalEntryText() == action.GetParameter(4);
  RunBranchLabel(matches ? action.GetParameter(5) : action.GetParameter(6));
}
