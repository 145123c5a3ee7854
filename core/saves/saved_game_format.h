#pragma once
// The saved-game file. Version 13 is the only one written: i16 13, i32 the
// image's length, i32 the compressed length, then the zlib form (default
// level) of a version-12 image. Versions 11 and 12 (the bare image) are read
// too.
//
// A version-12 image hides the player's statistics and its chunk sizes: a
// stored value is the value plus RandomTableValue(n, K), where n is the field's
// own index below and K the low 16 bits, signed, of the key k stored with the
// player plus the byte sum of the stored scenario identity. The trailer's
// chunk sizes use the trailer's own key alone. Sums wrap at their field's
// width, so every value comes back. These numbers are frozen: changing any
// of them makes every saved game unreadable.
#include <cstdint>
#include <string_view>

#include "core/data/text_utils.h"
#include "core/script/random_table.h"

inline constexpr int16_t kSavedGameVersion11 = 11;
inline constexpr int16_t kSavedGameVersion12 = 12;
inline constexpr int16_t kSavedGameVersion13 = 13;

// The key k is drawn from this range.
inline constexpr int32_t kSaveKeyLow = 0;
inline constexpr int32_t kSaveKeyHigh = 499;

// Mixing indices: the 22 statistics are 0 to 21 in their stored order.
inline constexpr int32_t kSavedStatisticCount = 22;
inline constexpr int16_t kSavedStatisticCountField = 24;  // stored, though 22 follow
inline constexpr int32_t kMixExperience = 22;
inline constexpr int32_t kMixGold = 23;
inline constexpr int32_t kMixRollKey = 24;
inline constexpr int32_t kMixImageChunkSize = 25;
inline constexpr int32_t kMixTrailerChunkSize = 26;
inline constexpr int16_t kSavedWideValueCount = 3;
inline constexpr int16_t kSavedPlayerChunkCount = 2;
inline constexpr int16_t kSavedEquipmentSlotCount = 10;
inline constexpr int16_t kChargesChunkSize = 2;

// Four-byte chunk tags, without terminator.
inline constexpr std::string_view kJournalTag = "JOUR";
inline constexpr std::string_view kPluginsTag = "PLUG";
inline constexpr std::string_view kChargesTag = "CHRG";

// Identities every scenario accepts.
inline constexpr std::string_view kSaveCreatorIdentity = "qebC";
inline constexpr std::string_view kSaveWildcardIdentity = "qebD";

// Type and creator codes, and the extension the save dialog adds.
inline constexpr uint32_t kSavedGameFileType = 0x71656253;     // "qebS"
inline constexpr uint32_t kSavedGameFileCreator = 0x71656243;  // "qebC"
inline constexpr const char* kSavedGameExtension = "qeb";

// The mixing key K of a stored key k and identity.
constexpr int16_t SaveMixingKey(int32_t k, int32_t identityByteSum) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(k + identityByteSum)));
}
inline int16_t SaveMixingKey(int32_t k, std::string_view identity) { return SaveMixingKey(k, ByteSum(identity)); }
// M(n) for the key K.
inline int32_t SaveMix(int32_t index, int16_t key) { return RandomTableValue(index, key); }

// 16- and 32-bit mixing, wrapping at the field's width.
inline uint16_t Mix16(int32_t value, int32_t index, int16_t key) {
  return static_cast<uint16_t>(static_cast<uint32_t>(value + SaveMix(index, key)));
}
inline int16_t Unmix16(uint16_t stored, int32_t index, int16_t key) {
  return static_cast<int16_t>(static_cast<uint16_t>(stored - static_cast<uint32_t>(SaveMix(index, key))));
}
inline uint32_t Mix32(int32_t value, int32_t index, int16_t key) {
  return static_cast<uint32_t>(value) + static_cast<uint32_t>(SaveMix(index, key));
}
inline int32_t Unmix32(uint32_t stored, int32_t index, int16_t key) {
  return static_cast<int32_t>(stored - static_cast<uint32_t>(SaveMix(index, key)));
}
