/*
 * Lets the player pick a race or a class from a sorted list of names, with one class serving both
 * choices through kind_. The selected row's text is looked up in the registry each time it is
 * needed, and the record found feeds both the description label and the player. Showing and
 * assigning are separate steps: a click only shows, a move of the selection assigns and shows, and
 * closing assigns whatever is selected then.
 */
#include "presentation/screens/race_class_dialog.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/settings.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "presentation/dialogs/framed_button.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/dialogs/simple_controls.h"

namespace {
constexpr int32_t kRaceLayout = 5;
constexpr int32_t kClassLayout = 6;
constexpr int32_t kNameList = 0;
constexpr int32_t kDescriptionLabel = 1;
constexpr int32_t kOkButton = 2;
constexpr int32_t kPluginRaces = 5;
constexpr int32_t kPluginClasses = 6;

// A to Z with A-Z folded to a-z, byte by byte; a name goes before a longer
// one it begins.
bool NameGoesBefore(std::string_view a, std::string_view b) {
  // The result is unsigned so that bytes above 127 sort after the ASCII letters whether or not
  // char is signed.
  const auto fold = [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : static_cast<unsigned char>(c);
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return fold(x) < fold(y); });
}
}  // namespace

bool IsChoiceOffered(const ScenarioRecord& record, ChoiceKind kind) {
  const bool races = kind == ChoiceKind::kRaces;
  // For a plugin's record the plugin setting alone decides; whether the scenario asks for the
  // choice is not consulted.
  if (record.IsFromPlugin()) return GetPluginKindEnabled(races ? kPluginRaces : kPluginClasses);
  return races ? GetAskPlayerRace() : GetAskPlayerClass();
}

RaceClassDialog::RaceClassDialog(ChoiceKind kind)
    : Dialog(kind == ChoiceKind::kRaces ? kRaceLayout : kClassLayout,
             {kControlList, kControlLabel, kControlFramedButton}, DialogPicturePool::kCurrent),
      kind_(kind) {
  if (auto* ok = dynamic_cast<FramedButton*>(GetControl(kOkButton))) ok->SetTitle("OK");
  if (auto* list = dynamic_cast<ListBox*>(GetControl(kNameList))) {
    auto add = [&](const ScenarioRecord* record) {
      if (record != nullptr && IsChoiceOffered(*record, kind_)) {
        list->AddItem(nullptr, record->GetName(), false, ListMerge::kSeparate);
      }
    };
    if (kind_ == ChoiceKind::kRaces) {
      for (const Race* race : gRaceList) add(race);
    } else {
      for (const CharacterClass* characterClass : gClassList) add(characterClass);
    }
    // The registry keeps the newest record first, which walks a folder's
    // records from Z to A: the player reads the choices from A to Z (a
    // plugin's among the scenario's).
    const std::vector<ListItem>& items = list->GetItems();
    // The indices are sorted, not the rows, since items refers to the list's own rows. With "elf"
    // at 0 and "Dwarf" at 1 the order becomes {1, 0}.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return NameGoesBefore(items[a].text, items[b].text);
    });
    list->ReorderItems(order);
  }
  BeginFocusGroup();
  AddToFocusGroup(kNameList);
  BeginFocusGroup();
  AddToFocusGroup(kOkButton);
  FocusFirstControl();
  // Shows the description of the row selected at opening, if there is one, without giving that
  // entry to the player yet.
  OnListClick(kNameList);
}

const ScenarioRecord* RaceClassDialog::SelectedEntry() const {
  const auto* list = dynamic_cast<const ListBox*>(GetControl(kNameList));
  if (list == nullptr) return nullptr;
  const std::string text = list->GetSelectedText();
  if (text.empty()) return nullptr;
  // The kind decides the record's real type here, which is what makes the static_casts on kind_ in
  // ShowSelected and AssignSelected valid.
  if (kind_ == ChoiceKind::kRaces) return FindRaceByName(text);
  return FindClassByName(text);
}

bool RaceClassDialog::ShowSelected() {
  const ScenarioRecord* entry = SelectedEntry();
  if (entry == nullptr) return false;
  auto* label = dynamic_cast<TextLabel*>(GetControl(kDescriptionLabel));
  // The result tells whether an entry is selected, not whether its text was shown, so activating a
  // row still closes the dialog when there is no label.
  if (label == nullptr) return true;
  if (kind_ == ChoiceKind::kRaces) {
    label->SetText(static_cast<const Race*>(entry)->GetDescription());
  } else {
    label->SetText(static_cast<const CharacterClass*>(entry)->GetDescription());
  }
  return true;
}

void RaceClassDialog::AssignSelected() {
  Character* player = GetPlayer();
  const ScenarioRecord* entry = SelectedEntry();
  // Without a selection the player keeps the race or class already held.
  if (player == nullptr || entry == nullptr) return;
  if (kind_ == ChoiceKind::kRaces) {
    player->SetRace(const_cast<Race*>(static_cast<const Race*>(entry)));
  } else {
    player->SetClass(const_cast<CharacterClass*>(static_cast<const CharacterClass*>(entry)));
  }
}

void RaceClassDialog::Step() {
  // A choice whose layout did not load takes no input and assigns nothing.
  if (IsRunning()) Dialog::Step();
}

int32_t RaceClassDialog::OnListClick(int32_t index) {
  ShowSelected();
  return Dialog::OnListClick(index);
}

int32_t RaceClassDialog::OnListSelectionMoved(int32_t index) {
  AssignSelected();
  ShowSelected();
  return Dialog::OnListSelectionMoved(index);
}

int32_t RaceClassDialog::OnListActivate(int32_t index) {
  // No assignment is needed here because Close makes it.
  if (ShowSelected()) return Close();
  return Dialog::OnListActivate(index);
}

int32_t RaceClassDialog::Close() {
  // Assigning comes before the base class closes, while the list can still be asked for its
  // selection. This also covers an entry that was only clicked.
  AssignSelected();
  return Dialog::Close();
}
