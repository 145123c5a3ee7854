#pragma once
// An item that left every inventory while an event may still hold it (a
// dropped or used-up item nobody takes): it waits on the retire list.
#include <memory>

#include "core/records/item.h"
#include "core/script/retire_list.h"

class RetiredItem : public Retirable {
 public:
  explicit RetiredItem(std::unique_ptr<Item> item) : item_(std::move(item)) {}

 private:
  std::unique_ptr<Item> item_;
};

inline void RetireItem(std::unique_ptr<Item> item) {
  if (item != nullptr) Retire(std::make_unique<RetiredItem>(std::move(item)));
}
