#include "tests/world/npc_definitions.h"

#include "core/records/npc_definition.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/scenario_builder.h"

namespace kqtest {

std::unique_ptr<NpcDefinition> MakeNpcDefinition(const std::string& name, const std::string& picture,
                                                 int16_t maxStamina, int16_t maxMagic) {
  // The stored record: picture name; 26 values from max stamina to gold;
  // no spells, no items; six behaviour values; four empty event markers.
  RecordBytes out;
  out.Text(picture);
  out.U16(static_cast<uint16_t>(maxStamina)).U16(static_cast<uint16_t>(maxMagic));
  for (int i = 2; i < 26; ++i) out.U16(0);
  out.U16(0).U16(0);
  for (int i = 0; i < 6; ++i) out.U16(0);
  for (int i = 0; i < 4; ++i) out.Text("");
  auto stream = MemoryStreamOf(out.bytes());
  stream->SetPath("NPCs/" + name);
  return std::make_unique<NpcDefinition>(*stream);
}

}  // namespace kqtest
