/*
 * Makes an NPC definition by encoding a spec to bytes and handing them to the record's stream
 * constructor, so tests get it by the reading path.
 */
#include "tests/world/npc_definitions.h"

#include "core/records/npc_definition.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"

namespace kqtest {

std::unique_ptr<NpcDefinition> MakeNpcDefinition(const std::string& name, const std::string& picture,
                                                 int16_t maxStamina, int16_t maxMagic) {
  NpcSpec npc;
  npc.picture = picture;
  npc.values[0] = maxStamina;
  npc.values[1] = maxMagic;
  auto stream = MemoryStreamOf(BuildNpcBytes(npc));
  // Set before the constructor runs, since the stream is all it receives.
  stream->SetPath("NPCs/" + name);
  return std::make_unique<NpcDefinition>(*stream);
}

}  // namespace kqtest
