#pragma once
// A scrolling list of texts with check boxes and an optional limit on how
// many may be checked at once. It scrolls as the list does and answers with
// the check-list codes 6 to 12.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/dialogs/scrolling_list.h"

inline constexpr int32_t kNoCheckLimit = 0x7fffffff;

struct CheckItem {
  std::string text;
  bool checked = false;
};

class CheckList : public ScrollingList {
 public:
  explicit CheckList(const IntRect& rect);
  ~CheckList() override;
  void Draw(Scene& scene) override;
  int32_t Track(int32_t mouseX, int32_t mouseY, int32_t buttons) override;

  // Also removes any limit and forgets the checked count, and makes the boxes.
  void Configure(int32_t margin, int32_t lineHeight, bool pixelScrolling);
  void SetLimit(int32_t limit) { limit_ = limit; }
  int32_t GetLimit() const { return limit_; }
  // Checked only when asked and the limit allows it.
  void AddItem(std::string_view text, bool checked);
  // Checks items by their texts in one forward pass: each name is looked for
  // after the previous match, so the names must come in the items' order.
  void CheckNamed(const std::vector<std::string>& names);
  // Only without a limit.
  void CheckAll();
  void GetChecked(std::vector<std::string>& out) const;
  std::string GetHighlightedText() const;
  int32_t GetHighlight() const { return chosen_; }
  int32_t GetCheckedCount() const { return checkedCount_; }
  int32_t GetItemCount() const { return static_cast<int32_t>(items_.size()); }
  const std::vector<CheckItem>& GetItems() const { return items_; }
  void Clear();
  const PixelBuffer* GetCheckedBox() const { return checkedBox_.get(); }
  const PixelBuffer* GetUncheckedBox() const { return uncheckedBox_.get(); }

 protected:
  int32_t ItemCount() const override { return static_cast<int32_t>(items_.size()); }
  int32_t RowPictureHeight() const override { return tallestBox_; }
  int32_t HitRow(int32_t row, int32_t mouseX) override;
  int32_t Activate() override;
  int32_t MovedCode() const override { return kCommandCheckMoved; }

 private:
  // A double click or Return: codes 12, 11 or 10.
  int32_t ToggleActivated(int32_t row);

  std::vector<CheckItem> items_;
  std::unique_ptr<PixelBuffer> highlight_;
  std::unique_ptr<PixelBuffer> checkedBox_;
  std::unique_ptr<PixelBuffer> uncheckedBox_;
  int32_t widestBox_ = 0;
  int32_t tallestBox_ = 0;
  int32_t checkedCount_ = 0;
  int32_t limit_ = kNoCheckLimit;
};
