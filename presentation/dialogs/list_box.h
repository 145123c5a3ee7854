#pragma once
// The scrolling list of the dialogs: rows of a text with an optional picture
// and quantity, or (in text mode) one page of text per item. It keeps a
// selection and answers clicks, double clicks and the Up, Down and Return
// keys with the list codes 3 to 5.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/dialogs/scrolling_list.h"

// Whether AddItem adds a row to an equal text's quantity instead of a row.
enum class ListMerge : uint8_t { kSeparate, kMerge };

struct ListItem {
  std::string text;
  const PixelBuffer* picture = nullptr;  // not owned
  bool flagged = false;
  // The row shows count + 1 beside its picture when not 0.
  int32_t count = 0;
};

class ListBox : public ScrollingList {
 public:
  // Cut its bar from the shared strip; shown.
  explicit ListBox(const IntRect& rect);
  ~ListBox() override;
  void Draw(Scene& scene) override;
  int32_t Track(int32_t mouseX, int32_t mouseY, int32_t buttons) override;

  void Configure(int32_t margin, int32_t lineHeight, bool pixelScrolling, bool textMode);
  void AddItem(const PixelBuffer* picture, std::string_view text, bool flagged, ListMerge merge);
  void Clear();
  // Puts the rows in a new order: row i becomes the old row order[i]. An
  // order that is not a permutation of the rows changes nothing.
  void ReorderItems(const std::vector<size_t>& order);
  const std::vector<ListItem>& GetItems() const { return items_; }
  int32_t GetSelection() const { return chosen_; }
  // "" when nothing valid is selected.
  std::string GetSelectedText() const;
  // -1 for an empty list, else the row at the top.
  int32_t GetFirstVisible() const;
  void SaveSelection();
  // The saved selection brought into the present items, and the offset that
  // shows it.
  void RestoreSelection();
  int32_t GetLineHeight() const { return lineHeight_; }
  const PixelBuffer* GetHighlight() const { return highlight_.get(); }

 protected:
  int32_t ItemCount() const override { return static_cast<int32_t>(items_.size()); }
  int32_t RowPictureHeight() const override { return tallestPicture_; }
  int32_t HitRow(int32_t row, int32_t mouseX) override;
  int32_t Activate() override { return kCommandListActivate; }
  int32_t MovedCode() const override { return kCommandListMoved; }

 private:
  void DrawRows(Scene& scene);

  std::vector<ListItem> items_;
  std::unique_ptr<PixelBuffer> highlight_;
  int32_t widestPicture_ = 0;
  int32_t tallestPicture_ = 0;
  bool textMode_ = false;
  int32_t savedSelection_ = -1;
  int32_t savedOffset_ = 0;
};

// Remakes the row highlight as large as the text; none for an empty size.
void MakeRowHighlight(std::unique_ptr<PixelBuffer>& highlight, const IntRect& text, bool focused);
