#include "tests/rules/rules_test_support.h"

#include "core/data/data_files.h"
#include "core/data/scenario_paths.h"
#include "core/data/text_utils.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/skill_table.h"
#include "core/rules/spell_queue.h"
#include "core/script/event_action.h"
#include "core/script/global_variables.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "tests/fixtures/data_stream_fixtures.h"

namespace kqtest {

namespace {

constexpr int32_t kWebLinkRow = 36;

void LogHandler(const EventAction& action) { gRuleLog.push_back(action.GetParameter(0)); }

std::unique_ptr<DataStream> NamedStream(const std::string& bytes, const std::string& path) {
  auto stream = MemoryStreamOf(bytes);
  stream->SetPath(path);
  return stream;
}

}  // namespace

std::vector<std::string> gRuleLog;

int32_t DrawReplay::InRange(int32_t low, int32_t high) {
  if (high <= low) return low;
  state_ = state_ * 214013u + 2531011u;
  const int64_t draw = (state_ >> 16) & 0x7FFF;
  return static_cast<int32_t>(low + draw % (int64_t{high} - low + 1));
}

uint32_t SeedWhere(const std::function<bool(DrawReplay&)>& predicate) {
  for (uint32_t seed = 1; seed < 50'000'000u; ++seed) {
    DrawReplay replay(seed);
    if (predicate(replay)) {
      SeedRandom(seed);
      return seed;
    }
  }
  ADD_FAILURE() << "no seed gives the draws";
  return 0;
}

void SeedForDraws(const std::vector<NamedDraw>& draws) {
  SeedWhere([&draws](DrawReplay& replay) {
    for (const NamedDraw& draw : draws) {
      if (replay.InRange(draw.low, draw.high) != draw.value) return false;
    }
    return true;
  });
}

Item* AddItem(const std::string& name, const ItemSpec& spec) {
  AddItemFromStream(*NamedStream(BuildItemBytes(spec), "Items/" + name));
  return FindItemByName(name);
}

Spell* AddSpell(const std::string& name, const SpellSpec& spec) {
  AddSpellFromStream(*NamedStream(BuildSpellBytes(spec), "Players/Spells/" + name));
  return FindSpellByName(name);
}

void AddClass(const std::string& name, const ClassSpec& spec) {
  AddClassFromStream(*NamedStream(BuildClassBytes(spec), "Players/Classes/" + name));
}

void AddRace(const std::string& name, const RaceSpec& spec) {
  AddRaceFromStream(*NamedStream(BuildRaceBytes(spec), "Players/Races/" + name));
}

void AddSkillTable(const std::string& name, const SkillTableSpec& spec) {
  AddSkillTableFromStream(*NamedStream(BuildSkillTableBytes(spec), "Players/Skill Tables/" + name));
}

ActionSpec LogAction(const std::string& text) {
  ActionSpec action{"", "Launch U", {text}};
  action.parameters.resize(GetActionParameterCount(kWebLinkRow));
  return action;
}

TriggerSpec LogTrigger(const std::string& text, const std::string& gate) {
  TriggerSpec trigger;
  trigger.event = EventSpec({LogAction(text)});
  if (!gate.empty()) {
    if (FindGlobalVariable(gate) == nullptr) SetGlobal(gate, "yes");
    trigger.hasCondition = 1;
    trigger.condition = ActionSpec{"", "Co", {gate + ",is different of,no", "0"}};
    trigger.condition.parameters.resize(GetActionParameterCount(GetActionTypeIndex("Co")));
  }
  return trigger;
}

void SetGlobal(const std::string& name, const std::string& value) {
  if (GlobalVariable* variable = FindGlobalVariable(name)) {
    variable->value = value;
    return;
  }
  auto variable = std::make_unique<GlobalVariable>();
  variable->name = name;
  variable->value = value;
  gGlobalVariables.push_back(std::move(variable));
  gGlobalVariableCount = static_cast<uint32_t>(gGlobalVariables.size());
}

void RulesTest::SetUp() {
  ASSERT_EQ(PlatInitFiles(), 0);
  SetScenarioFolders("", true);
  ClearAllRecordLists();
  ClearGlobalVariables();
  gRuleLog.clear();
  logger_ = std::make_unique<ScopedActionHandler>(kWebLinkRow, LogHandler);
  SeedRandom(1);
}

void RulesTest::TearDown() {
  DeletePlayer();
  ClearQueuedSpells();
  DrainRetired();
  SetGameInProgress(false);
  ClearAllRecordLists();
  ClearGlobalVariables();
  logger_.reset();
  RemoveScenarioArchive();
}

Character& RulesTest::MakePlayer() {
  CreatePlayer();
  SetGameInProgress(true);
  Character& p = *gPlayer;
  p.baseMaxStamina = 40;
  p.baseMaxMagic = 20;
  for (int16_t* attribute : {&p.baseStrength, &p.baseDexterity, &p.baseVitality, &p.baseWisdom, &p.baseKarma,
                             &p.baseLuck, &p.baseSpeed, &p.basePerception}) {
    *attribute = 10;
  }
  p.baseChemicalProtection = p.baseFireProtection = p.baseColdProtection = p.baseElectricalProtection = 0;
  p.RecomputeValues();
  p.stamina = 40;
  p.magic = 20;
  return p;
}

}  // namespace kqtest
