#include "core/locations/shop_location.h"

#include "core/data/data_stream.h"
#include "core/locations/location_return.h"
#include "core/script/event.h"
#include "core/script/event_run_state.h"
#include "presentation/screens/shop_dialog.h"

ShopLocation::ShopLocation(DataStream& stream) : Location(stream) {
  const int32_t count = static_cast<int16_t>(stream.ReadInt16());
  std::string name;
  for (int32_t i = 0; i < count; ++i) {
    stream.ReadString(name);
    stockNames_.push_back(name);
  }
  priceLevel_ = static_cast<int16_t>(stream.ReadInt16());
  stream.ReadString(entryEventName_);
  stream.ReadString(extraName_);
  entryEvent_ = ReadInlineEvent(stream);
  cannotPayEvent_ = ReadMarkedEvent(stream);
  secondOptionalEvent_ = ReadMarkedEvent(stream);
  SetLoaded(true);
}

ShopLocation::~ShopLocation() = default;

int32_t ShopLocation::Enter() {
  // The shop belongs to the game it was entered in: when its events or the
  // player in it begin, open or end another game, nothing of it goes on
  // there (no shop shown, no return that would pop that game's places).
  const GameWatch game;
  PushLocationReturn();
  // The shop goes back to the place it pushed, even when its events went on
  // to other places meanwhile (their entries stand above it).
  const size_t depth = gLocationStack.size();
  SetCurrentLocation(this);
  if (IsActive()) return 0;
  RunPluginLinks();
  if (game.Replaced()) return 0;
  CallEventName(entryEventName_);
  if (game.Replaced()) return 0;
  RunEventCopy(entryEvent_.get());
  if (game.Replaced()) return 0;
  SetActive(true);
  RunShop(*this);
  if (game.Replaced()) return 0;
  Leave();
  while (gLocationStack.size() > depth) DropLocationReturn();
  ReturnToPreviousLocation();
  return 0;
}
