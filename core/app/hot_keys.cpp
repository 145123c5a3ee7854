#include "core/app/hot_keys.h"

#include "core/app/input_state.h"
#include "core/data/data_stream.h"

std::unique_ptr<HotKeyList> gGlobalHotKeyList;

namespace {

// Case tables of the C locale only: scenario keys are single bytes, and bytes
// 128-255 have no case.
uint8_t AsciiLower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; }
uint8_t AsciiUpper(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// The key slot a stored character names, taken as a signed byte as the key
// codes always were: bytes 128-255 become negative and name no slot.
int32_t SlotOf(uint8_t c) { return static_cast<int8_t>(c); }

bool Pressed(const HotKeyInput& input, int32_t code) {
  return code >= 0 && input.wasPressed != nullptr && input.wasPressed(code);
}

}  // namespace

HotKeyInput GameKeyInput() { return HotKeyInput{WasKeyPressed, ConsumeKeyPress}; }

HotKeyList::HotKeyList(DataStream& stream) : ScenarioRecord(stream) { Read(stream); }

void HotKeyList::Read(DataStream& stream) {
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  for (int32_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<HotKeyEntry>();
    stream.ReadString(entry->key);
    entry->exactCase = stream.ReadInt16();
    std::string eventName;
    stream.ReadShiftedString(eventName, ShiftDirection::kAdd);
    entry->event = LoadEventByName(eventName);
    entries_.push_back(std::move(entry));
  }
  SetLoaded(true);
}

bool HotKeyList::Check(const HotKeyInput& input) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const HotKeyEntry& entry = *entries_[i];
    if (entry.event == nullptr) continue;
    const uint8_t c = entry.key.empty() ? 0 : static_cast<uint8_t>(entry.key[0]);
    int32_t slot = -1;
    if (entry.exactCase == 0) {
      if (Pressed(input, SlotOf(AsciiLower(c)))) {
        slot = SlotOf(AsciiLower(c));
      } else if (Pressed(input, SlotOf(AsciiUpper(c)))) {
        slot = SlotOf(AsciiUpper(c));
      }
    } else if (Pressed(input, SlotOf(c))) {
      slot = SlotOf(c);
    }
    if (slot < 0) continue;
    // The slot whose press was found is the one spent.
    if (input.consumePress != nullptr) input.consumePress(slot);
    // The event may end the list's owner; nothing of the list is touched
    // after it runs.
    RunEventCopy(entry.event.get());
    return true;
  }
  return false;
}

const HotKeyEntry* HotKeyList::GetEntry(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= entries_.size()) return nullptr;
  return entries_[static_cast<size_t>(i)].get();
}

HotKeyList* GetGlobalHotKeyList() { return gGlobalHotKeyList.get(); }
void FreeGlobalHotKeyList() { gGlobalHotKeyList.reset(); }
