#pragma once
// Objects that an event may delete while code up the stack still holds them
// (a character, an item, a spell effect, a sprite, the map) are never freed
// where they are dropped: their owner unlinks them and retires them here,
// which marks them, and the drain frees them once no event, dialog or frame
// step runs. Code that runs an event from such an object's method tests the
// mark afterwards and returns at once when it is set.
#include <cstddef>
#include <memory>

class Retirable {
 public:
  virtual ~Retirable();
  bool IsRetired() const { return retired_; }

 protected:
  Retirable() = default;
  // A copy is a new object: never retired.
  Retirable(const Retirable&) {}
  Retirable& operator=(const Retirable&) { return *this; }

 private:
  friend void Retire(std::unique_ptr<Retirable> object);
  bool retired_ = false;
};

// Takes the unlinked object, marks it and keeps it until the drain. An object
// retired twice is kept once.
void Retire(std::unique_ptr<Retirable> object);
// The same for an object held by a plain owning pointer.
void Retire(Retirable* object);
// Frees every retired object, those retired by destructors during the drain
// too. Does nothing while an event runs.
void DrainRetired();
// How many objects wait for the drain.
size_t CountRetired();
