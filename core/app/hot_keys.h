#pragma once
// Hot key lists: keys bound to scenario events. The scenario options hold one
// global list; picture and map locations hold their own. A location checks
// its list once per frame; at most one entry fires per check.
//
// Stored form (big-endian): i16 count n (0 or less: none), then n entries of
// {key: length byte + bytes, of which only the first counts; exactCase: i16;
//  event name: length byte + bytes, byte i from 1 stored minus i}. Each
// entry's event is loaded when the list is read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/records/scenario_record.h"
#include "core/script/event.h"

class DataStream;

struct HotKeyEntry {
  std::string key;
  uint16_t exactCase = 0;
  // The event the entry runs; null when none of its name loaded, and such an
  // entry never fires.
  std::unique_ptr<Event> event;
};

// How a check reads and spends the presses of the frame (the input state's
// WasKeyPressed and ConsumeKeyPress).
struct HotKeyInput {
  bool (*wasPressed)(int32_t code) = nullptr;
  void (*consumePress)(int32_t code) = nullptr;
};

// The input state's presses of the frame (WasKeyPressed, ConsumeKeyPress).
HotKeyInput GameKeyInput();

class HotKeyList : public ScenarioRecord {
 public:
  // Named from the stream, then one record read.
  explicit HotKeyList(DataStream& stream);
  // Appends the record's entries; marks the list loaded.
  void Read(DataStream& stream);

  // Walks the entries in order and fires the first whose key was pressed in
  // this frame: without exactCase the key's lower or upper case form counts,
  // with it only the key as stored (letter keys arrive lower-cased, so an
  // exact capital never fires). A press fires once: a key held on, repeated
  // by the desktop or held again once a screen it opened has closed, fires
  // nothing more; the press is spent so nothing else acts on it. A copy of
  // the fired entry's event runs; true when an entry fired.
  bool Check(const HotKeyInput& input) const;

  // The count always equals the entries held.
  uint32_t GetEntryCount() const { return static_cast<uint32_t>(entries_.size()); }
  const HotKeyEntry* GetEntry(int32_t i) const;

 private:
  std::vector<std::unique_ptr<HotKeyEntry>> entries_;
};

// The scenario options' list; null before they are read and after shutdown.
extern std::unique_ptr<HotKeyList> gGlobalHotKeyList;
HotKeyList* GetGlobalHotKeyList();
void FreeGlobalHotKeyList();
