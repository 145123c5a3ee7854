#include "core/script/retire_list.h"

#include <vector>

#include "core/script/event.h"

namespace {

std::vector<std::unique_ptr<Retirable>>& RetiredObjects() {
  static std::vector<std::unique_ptr<Retirable>> objects;
  return objects;
}

}  // namespace

Retirable::~Retirable() = default;

void Retire(std::unique_ptr<Retirable> object) {
  if (object == nullptr) return;
  if (object->retired_) {
    // Already kept: the second owner's hold is given up without a delete.
    static_cast<void>(object.release());
    return;
  }
  object->retired_ = true;
  RetiredObjects().push_back(std::move(object));
}

void Retire(Retirable* object) { Retire(std::unique_ptr<Retirable>(object)); }

void DrainRetired() {
  if (gEventRunning != 0) return;
  auto& objects = RetiredObjects();
  while (!objects.empty()) {
    // Destructors may retire more objects; they are freed in the next round.
    std::vector<std::unique_ptr<Retirable>> round;
    round.swap(objects);
    round.clear();
  }
}

size_t CountRetired() { return RetiredObjects().size(); }
