#pragma once
// The scenario's interface layouts: per layout a background picture name and
// a list of named rectangles (its areas). The dialogs take their backgrounds
// and control rectangles from them, the location screens their frames, and a
// few fixed uses (the scroll bar, the default item pictures) their pictures.
//
// Stored form inside the options file (big-endian, i16 signed):
//   i16 count, then count layout records;
//   layout record: i16 (unused), picture name (length byte + bytes),
//                  i16 area count, then the area records;
//   area record:   name (length byte + bytes, byte i from 1 stored plus i),
//                  i16 top, i16 left, i16 width, i16 height.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presentation/graphics/int_rect.h"
#include "presentation/graphics/scene.h"

class BitMask;
class DataStream;
class PixelBuffer;

// Slots of the table: 0 to 33 come from the scenario's options file, 34 and
// 35 always stay empty.
inline constexpr int32_t kInterfaceLayoutSlots = 36;
inline constexpr int32_t kStoredInterfaceLayouts = 34;

class LayoutArea {
 public:
  // Reads one area record.
  explicit LayoutArea(DataStream& stream);
  const std::string& GetName() const { return name_; }
  IntRect GetRect() const { return rect_; }
  // All four edges included; a negative width or height contains nothing.
  bool ContainsPoint(int32_t x, int32_t y) const { return rect_.ContainsPoint(x, y); }

 private:
  std::string name_;
  IntRect rect_;
};

// One character sheet text of a shown layout: the text as last drawn, the
// area it is drawn in, and whether it is drawn and compared at all.
struct LayoutText {
  std::string text;
  int32_t area = 0;
  bool inUse = false;
};

class InterfaceLayout {
 public:
  // An empty layout, into which surplus records are read and dropped.
  InterfaceLayout();
  // An empty layout for the slot, then one record read into it.
  InterfaceLayout(DataStream& stream, int32_t index);
  // Removes the layout's layers from the main scene.
  ~InterfaceLayout();
  InterfaceLayout(const InterfaceLayout&) = delete;
  InterfaceLayout& operator=(const InterfaceLayout&) = delete;

  // Reads one record: the picture name replaces the stored one and the areas
  // are appended. A negative area count reads no areas. Returns 0.
  int32_t Read(DataStream& stream);
  // Deletes the areas and empties the sheet texts.
  void ClearAreas();
  int32_t GetIndex() const { return index_; }
  const std::string& GetPictureName() const { return pictureName_; }
  int32_t GetAreaCount() const { return static_cast<int32_t>(areas_.size()); }
  // Null for an index outside the stored areas.
  const LayoutArea* GetArea(int32_t i) const;

  // Makes the layout the shown interface frame: the interface picture
  // (built once per picture name, cut to its mask) on a background layer and
  // a text layer above it. False when there is no interface picture.
  bool Show();
  // Removes the two layers and empties the sheet texts; the interface
  // picture and mask stay built.
  void Hide();
  // Makes the two layers visible again after every layer was hidden.
  void ShowLayers();
  // Whether the screen point lies on the interface picture's mask, whichever
  // layout is asked and whether or not it is shown.
  static bool IsOnInterface(int32_t x, int32_t y);
  const LayerRef& GetBackgroundLayer() const { return backgroundLayer_; }
  const LayerRef& GetTextLayer() const { return textLayer_; }

  // The character sheet (character_sheet.cpp): the player's portrait and
  // texts on the text layer. Building makes the texts anew, decides once
  // which are in use and draws them; updating (every frame while shown)
  // redraws only when a text in use changed.
  void BuildCharacterTexts();
  void UpdateCharacterTexts();
  void DrawTexts();
  const std::vector<LayoutText>& GetTexts() const { return texts_; }
  // How often the text layer was drawn since the layout was made.
  int32_t GetTextDrawCount() const { return textDraws_; }

 private:
  int32_t index_ = 0;
  std::string pictureName_;
  std::vector<std::unique_ptr<LayoutArea>> areas_;
  LayerRef backgroundLayer_;
  LayerRef textLayer_;
  // The interface picture the background layer shows, held until the layer
  // is cleared or removed.
  std::shared_ptr<PixelBuffer> shownPicture_;
  std::vector<LayoutText> texts_;
  int32_t textDraws_ = 0;
  // The text layer shows a copy of the player's portrait: the player, and
  // the portrait with it, may go while the frame is still shown.
  std::unique_ptr<PixelBuffer> shownPortrait_;
};

using InterfaceLayoutTable = std::array<std::unique_ptr<InterfaceLayout>, kInterfaceLayoutSlots>;

// Null until the options file has been read.
extern std::unique_ptr<InterfaceLayoutTable> gInterfaceLayouts;

// The interface picture of the last layout shown, cut to its mask's set
// bits; shared with the background layers that show it. The mask is in
// screen coordinates. The name is the picture name both were built from.
extern std::shared_ptr<PixelBuffer> gInterfacePicture;
extern std::unique_ptr<BitMask> gInterfaceMask;
extern std::string gInterfacePictureName;

// Layouts with fixed uses.
inline constexpr int32_t kPictureLocationLayout = 16;
inline constexpr int32_t kMapLocationLayout = 17;
inline constexpr int32_t kInterfaceMaskLayout = 20;
inline constexpr int32_t kViewArea = 28;

// Forgets the table (start-up, before the options file is read).
void ResetInterfaceLayouts();
// Reads the layout section at the stream's position. With a count of 34 or
// more, 34 records fill slots 0-33 and the rest are read and dropped; a
// smaller count fills that many slots and leaves the others empty; a
// negative count reads none.
void ReadInterfaceLayouts(DataStream& stream);
// Deletes every layout of the table and the interface picture, mask and
// name (shutdown).
void FreeInterfaceLayouts();
// The slot's layout; null for an empty slot, an index outside 0..35 or no table.
InterfaceLayout* GetInterfaceLayout(int32_t index);
