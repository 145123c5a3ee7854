/*
 * Reads the custom menu lists from a data stream into three slots, hands out their entries by
 * index and runs an entry's event. A slot's list is created by the first record read into it, and
 * later records append to that same list, so earlier entries keep their indexes and the command
 * ids built from them. Each list owns its entries' events until FreeCustomMenus.
 */
#include "core/app/menus_custom_list.h"

#include <string>
#include <utility>

#include "core/data/data_stream.h"

std::array<std::unique_ptr<CustomMenuList>, kCustomMenuSlots> gCustomMenus;

CustomMenuList::CustomMenuList(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

void CustomMenuList::Read(DataStream& stream) {
  // The title replaces the old one, even when the record is cut short.
  std::string title;
  stream.ReadString(title);
  title_ = std::move(title);
  // The count is signed: a stored 0xFFFF is -1 and reads no entries.
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  for (int32_t i = 0; i < count; ++i) {
    CustomMenuEntry entry;
    // Undoes the stored shift: a separator's single byte is stored as 44 and becomes 45, "-".
    stream.ReadShiftedString(entry.name, ShiftDirection::kAdd);
    std::string eventName;
    stream.ReadShiftedString(eventName, ShiftDirection::kAdd);
    entry.event = LoadEventByName(eventName);
    entries_.push_back(std::move(entry));
  }
  SetLoaded(true);
}

std::string CustomMenuList::GetEntryName(int32_t i) const {
  const CustomMenuEntry* entry = GetEntry(i);
  return entry != nullptr ? entry->name : std::string();
}

// The pointer holds only until the next Read, which may move the entries as it appends.
const CustomMenuEntry* CustomMenuList::GetEntry(int32_t i) const {
  // The negative test comes first, because a negative index would turn into a huge size_t.
  if (i < 0 || static_cast<size_t>(i) >= entries_.size()) return nullptr;
  return &entries_[static_cast<size_t>(i)];
}

void CustomMenuList::RunEntry(int32_t i) const {
  // The entry's event runs as a copy: the list may be changed while it runs.
  if (const CustomMenuEntry* entry = GetEntry(i)) RunEventCopy(entry->event.get());
}

CustomMenuList* GetCustomMenuList(int32_t slot) {
  if (slot < 0 || slot >= kCustomMenuSlots) return nullptr;
  return gCustomMenus[static_cast<size_t>(slot)].get();
}

void ReadCustomMenuList(DataStream& stream, int32_t slot) {
  if (slot < 0 || slot >= kCustomMenuSlots) return;
  auto& list = gCustomMenus[static_cast<size_t>(slot)];
  if (list) {
    list->Read(stream);
  } else {
    list = std::make_unique<CustomMenuList>(stream);
  }
}

void ReadCustomMenuLists(DataStream& stream) {
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  for (int32_t i = 0; i < count; ++i) {
    if (i < kCustomMenuSlots) {
      ReadCustomMenuList(stream, i);
    } else {
      // Built only to move the stream past the record, then destroyed with its events.
      CustomMenuList surplus(stream);
    }
  }
}

void FreeCustomMenus() {
  for (auto& list : gCustomMenus) list.reset();
}
