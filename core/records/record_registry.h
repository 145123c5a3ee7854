#pragma once
// One registry of scenario records of a kind: an ordered list that owns its
// records and finds them by name ignoring ASCII case, first match first.
// Records added from streams go to the front when they loaded completely, so
// a later one (a plugin's) hides an earlier one of the same name; locations
// are appended instead, so the first registered is found.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class RegistryOrder : uint8_t {
  kNewestFirst,  // added records go to the front
  kOldestFirst,  // added records go to the end (locations)
};

// Equal after A-Z are folded to a-z; every other byte compares as it is.
inline bool NamesMatch(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Only a letter and its other case may still match: they differ by 32.
    if ((x ^ y) != 0x20) return false;
    const unsigned char lower = x | 0x20;
    if (lower < 'a' || lower > 'z') return false;
  }
  return true;
}

template <typename Record>
class RecordRegistry {
 public:
  using const_iterator = typename std::vector<Record*>::const_iterator;
  explicit RecordRegistry(RegistryOrder order = RegistryOrder::kNewestFirst) : order_(order) {}
  ~RecordRegistry() { Clear(); }
  RecordRegistry(const RecordRegistry&) = delete;
  RecordRegistry& operator=(const RecordRegistry&) = delete;

  // The first record whose name equals the given one with A-Z folded to
  // a-z on both sides; null when there is none. The names are compared in
  // place, byte by byte.
  Record* FindByName(std::string_view name) const {
    for (Record* record : records_) {
      if (NamesMatch(record->GetName(), name)) return record;
    }
    return nullptr;
  }
  bool Exists(std::string_view name) const { return FindByName(name) != nullptr; }

  // Registers a record that loaded completely, in the registry's order, and
  // returns it; a record that did not load is destroyed and null returned.
  Record* Add(std::unique_ptr<Record> record) {
    if (record == nullptr || !record->IsLoaded()) return nullptr;
    Record* raw = record.release();
    if (order_ == RegistryOrder::kNewestFirst) {
      records_.insert(records_.begin(), raw);
    } else {
      records_.push_back(raw);
    }
    return raw;
  }
  // Constructs a record of the kind from the stream (its reader) and adds it.
  template <typename Kind = Record, typename Stream>
  Record* AddFromStream(Stream& stream) {
    return Add(std::make_unique<Kind>(stream));
  }
  // Appends a record without the loaded test: kinds whose constructor
  // registers the record itself.
  void AppendSelf(Record* record) { records_.push_back(record); }
  // Takes a record out without destroying it: kinds whose destructor
  // unregisters the record.
  void Remove(const Record* record) {
    const auto it = std::find(records_.begin(), records_.end(), record);
    if (it != records_.end()) records_.erase(it);
  }

  // Destroys every record. The first remaining one is taken out before it is
  // destroyed, so records whose destructors unregister themselves are
  // destroyed exactly once.
  void Clear() {
    while (!records_.empty()) {
      Record* first = records_.front();
      records_.erase(records_.begin());
      delete first;
    }
  }

  bool AnyFromPlugin() const {
    return std::any_of(records_.begin(), records_.end(), [](const Record* r) { return r->IsFromPlugin(); });
  }
  bool AnyNotFromPlugin() const {
    return std::any_of(records_.begin(), records_.end(), [](const Record* r) { return !r->IsFromPlugin(); });
  }

  size_t Count() const { return records_.size(); }
  bool Empty() const { return records_.empty(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }
  Record* At(size_t index) const { return index < records_.size() ? records_[index] : nullptr; }

 private:
  RegistryOrder order_;
  std::vector<Record*> records_;
};
