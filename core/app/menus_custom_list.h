#pragma once
// A scenario's items for one of the three menus (Help, File, Game), each
// naming the event it runs. The scenario options fill the three slots and
// plugins append to them.
//
// Stored form (big-endian): title (length byte + bytes), i16 count n (0 or
// less: none), then n entries of {item name, event name}, each a length byte
// and bytes stored with byte i from 1 minus i.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records/scenario_record.h"
#include "core/script/event.h"

class DataStream;

// Items from this index on get no menu item: their command ids would fall on
// Exit, About or the next menu's range.
inline constexpr int32_t kMaxCustomMenuItems = 99;

enum : int32_t {
  kCustomMenuHelp = 0,
  kCustomMenuFile = 1,
  kCustomMenuGame = 2,
  kCustomMenuSlots = 3,
};

struct CustomMenuEntry {
  std::string name;  // "-" is a separator; "Name/k" has the shortcut Ctrl+K
  // The event the item runs, loaded when the list is read; null when none of
  // its name loaded.
  std::unique_ptr<Event> event;
};

class CustomMenuList : public ScenarioRecord {
 public:
  // Named from the stream, then one record read.
  explicit CustomMenuList(DataStream& stream);
  // The title replaces the old one; the entries are appended, each with its
  // event loaded; marks the list loaded.
  void Read(DataStream& stream);

  const std::string& GetTitle() const { return title_; }
  // The count always equals the entries held.
  int32_t GetEntryCount() const { return static_cast<int32_t>(entries_.size()); }
  // Empty for an index out of range.
  std::string GetEntryName(int32_t i) const;
  const CustomMenuEntry* GetEntry(int32_t i) const;
  // Runs a copy of the entry's event; nothing for an index out of range or
  // an entry without event.
  void RunEntry(int32_t i) const;

 private:
  std::string title_;
  std::vector<CustomMenuEntry> entries_;
};

// Slot 0 Help, 1 File, 2 Game; an empty slot counts as a list without items.
extern std::array<std::unique_ptr<CustomMenuList>, kCustomMenuSlots> gCustomMenus;
CustomMenuList* GetCustomMenuList(int32_t slot);
// Reads a record into the slot: into the list already there, else a new one.
void ReadCustomMenuList(DataStream& stream, int32_t slot);
// Reads a count (signed 16 bits) and that many records into slots 0, 1, 2;
// surplus lists are read and dropped, so that the fields after them stay in
// place (the scenario's options and a plugin's both hold such a run).
void ReadCustomMenuLists(DataStream& stream);
void FreeCustomMenus();
