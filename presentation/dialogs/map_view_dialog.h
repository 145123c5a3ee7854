#pragma once
// The map view: a modal dialog (layout 23) showing a picture of the current
// map, with its characters marked as coloured cells (living ones red, the
// others blue), the unexplored parts hidden, and a marker picture centred on
// the player's cell. A click, Return, Escape or Tab closes it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presentation/dialogs/dialog.h"

class BitMask;
class PixelBuffer;

// What the view shows of the map, gathered by the caller.
struct MapViewFacts {
  struct Mark {
    int32_t x = 0;
    int32_t y = 0;
    bool living = false;
  };
  bool hasMap = false;
  int32_t columns = 0;
  int32_t rows = 0;
  std::vector<Mark> characters;
  int32_t playerX = 0;
  int32_t playerY = 0;
  // The explored mask of the place (one bit per cell); null for none.
  BitMask* explored = nullptr;
};

enum class MarkLiving : uint8_t { kNo, kYes };
enum class MarkOthers : uint8_t { kNo, kYes };
enum class ApplyExplored : uint8_t { kNo, kYes };

class MapViewDialog : public Dialog {
 public:
  // An empty picture name shows the location picture of name; else the
  // picture "Pictures/" + picture name. The marker is "Pictures/" + marker name.
  MapViewDialog(const std::string& name, const std::string& pictureName, const std::string& markerName,
                MarkLiving markLiving, MarkOthers markOthers, ApplyExplored applyExplored, MapViewFacts facts);
  ~MapViewDialog() override;
  void Draw() override;

  const PixelBuffer* GetPicture() const { return picture_.get(); }
  const PixelBuffer* GetMarker() const { return marker_; }

 private:
  std::string name_;
  std::unique_ptr<PixelBuffer> picture_;
  PixelBuffer* marker_ = nullptr;
  MapViewFacts facts_;
};
