#pragma once
// NPC definitions for the world tests, read from the bytes a scenario
// stores (kept apart from the map file builder, whose names would clash).
#include <cstdint>
#include <memory>
#include <string>

class NpcDefinition;

namespace kqtest {

// A definition named as "NPCs/" + name would be, showing the picture.
std::unique_ptr<NpcDefinition> MakeNpcDefinition(const std::string& name, const std::string& picture,
                                                 int16_t maxStamina, int16_t maxMagic);

}  // namespace kqtest
