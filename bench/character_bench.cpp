// Rebuilding a character's current values with nine worn items and sixteen
// active effects beside a loop summing the same bonuses into plain integers,
// and finding a carried item by name among 1000 (the last one, and a miss)
// beside lower-casing and comparing the same names. Each measured run is
// paired with its baseline run just before it; the ratio counters are the
// medians of the pairs' time ratios.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "core/data/data_stream.h"
#include "core/data/text_utils.h"
#include "core/records/item.h"
#include "core/records/spell.h"
#include "core/rules/character.h"

namespace {

// Walks the eighteen fields in array order through pointers, so one running seed fills them with a
// repeating pattern from -3 to 3. Seed 1 gives -2, -1, 0, 1, 2, 3, then -3 again.
ValueBonuses SomeBonuses(int16_t seed) {
  ValueBonuses b;
  int16_t* fields[] = {&b.minDamage, &b.maxDamage,  &b.specialDamage, &b.naturalProtection,  &b.maxStamina,
                       &b.maxMagic,  &b.strength,   &b.dexterity,     &b.vitality,           &b.wisdom,
                       &b.karma,     &b.luck,       &b.speed,         &b.perception,         &b.chemicalProtection,
                       &b.fireProtection, &b.coldProtection, &b.electricalProtection};
  for (int16_t* field : fields) *field = static_cast<int16_t>(seed++ % 7 - 3);
  return b;
}

// The character reaches the items through raw pointers in worn, while the items vector owns them.
// Members are destroyed in reverse order, so the items go before the character.
struct Equipped {
  Character character;
  std::vector<std::unique_ptr<Item>> items;
  std::unique_ptr<DataStream> spellStream;
  std::unique_ptr<Spell> spell;
};

std::unique_ptr<Equipped> MakeEquipped() {
  auto e = std::make_unique<Equipped>();
  for (int16_t slot = 1; slot < 10; ++slot) {
    auto item = std::make_unique<Item>();
    item->itemType = slot;
    item->bonuses = SomeBonuses(slot);
    // The raw pointer is taken before the move below empties the local; moving a unique_ptr leaves
    // the item at the same address.
    e->character.worn[slot] = item.get();
    e->items.push_back(std::move(item));
  }
  e->spellStream = std::make_unique<DataStream>();
  e->spell = std::make_unique<Spell>(*e->spellStream);
  e->spell->bonuses = SomeBonuses(11);
  // All sixteen effects point at the one spell, so its bonuses count sixteen times in the sum.
  for (int i = 0; i < 16; ++i) e->character.AdoptSpellEffect(std::make_unique<SpellEffect>(e->spell.get()));
  return e;
}

// The int16_t fields are promoted to int before adding, so the total cannot wrap at 16 bits. The
// list has to match the fields SomeBonuses fills.
int32_t SumOf(const ValueBonuses& b) {
  return b.minDamage + b.maxDamage + b.specialDamage + b.naturalProtection + b.maxStamina + b.maxMagic + b.strength +
         b.dexterity + b.vitality + b.wisdom + b.karma + b.luck + b.speed + b.perception + b.chemicalProtection +
         b.fireProtection + b.coldProtection + b.electricalProtection;
}

// The baseline: the same bonuses summed into one plain integer.
void SumBonuses(const Equipped& e) {
  int32_t total = 0;
  // Slots 1 to 9 are dereferenced without a null check, so this must run on what MakeEquipped
  // built, before worn is cleared.
  for (int slot = 1; slot < 10; ++slot) total += SumOf(e.character.worn[slot]->bonuses);
  for (const auto& effect : e.character.GetSpellEffects()) total += SumOf(effect->spell->bonuses);
  benchmark::DoNotOptimize(total);
}

void BM_RecomputeValues(benchmark::State& state) {
  auto e = MakeEquipped();
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double sum = benchpair::PairedRatios::Time(64, [&] { SumBonuses(*e); });
    const double recompute = benchpair::PairedRatios::Time(64, [&] {
      e->character.RecomputeValues();
      benchmark::DoNotOptimize(e->character.strength);
    });
    // The measured time goes first and the baseline second; a ratio above 1 means the recompute
    // took less time than the plain sum.
    pairs.Add(recompute, sum);
    state.SetIterationTime(recompute);
  }
  pairs.Report(state, "sum_over_recompute");
  // Clears the raw pointers before e is destroyed, because the items die while the character still
  // exists.
  e->character.worn.fill(nullptr);
}
BENCHMARK(BM_RecomputeValues)->UseManualTime();

void BM_RecomputeBaseline_SumBonuses(benchmark::State& state) {
  auto e = MakeEquipped();
  for (auto _ : state) {
    SumBonuses(*e);
    // Makes the compiler assume memory has changed, so the bonuses are read again on each
    // iteration.
    benchmark::ClobberMemory();
  }
  e->character.worn.fill(nullptr);
}
BENCHMARK(BM_RecomputeBaseline_SumBonuses);

// Names run from 0 to count - 1: with 1000 items, number 999 is the last added and number 1000 is
// missing.
std::unique_ptr<Character> Carrying(int count) {
  auto c = std::make_unique<Character>();
  for (int i = 0; i < count; ++i) {
    Item definition;
    definition.SetName("Items/Item Number " + std::to_string(i));
    c->AddItemCopy(&definition);
  }
  return c;
}

// The baseline: each name lower-cased and compared with every carried item's
// lower-cased name.
void LowerAndCompare(const Character& c) {
  // These must stay the same two names that BM_FindCarriedItem looks up, or the pair would compare
  // different work.
  const std::string names[] = {"ITEM NUMBER 999", "Item Number 1000"};
  for (const std::string& name : names) {
    std::string wanted = name;
    ToLowerInPlace(wanted);
    bool found = false;
    for (const auto& item : c.GetInventory()) {
      // Lower-cases a copy, leaving the carried item's own name as it was for the next run.
      std::string candidate = item->GetName();
      if (ToLowerInPlace(candidate) == wanted) {
        found = true;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

void BM_FindCarriedItem(benchmark::State& state) {
  auto c = Carrying(1000);
  // Both names are built ahead of the loop, which keeps their construction out of the find timing.
  const std::string last = "ITEM NUMBER 999";
  const std::string missing = "Item Number 1000";
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double compare = benchpair::PairedRatios::Time(1, [&] { LowerAndCompare(*c); });
    const double find = benchpair::PairedRatios::Time(1, [&] {
      benchmark::DoNotOptimize(c->FindCarriedItem(last, false));
      benchmark::DoNotOptimize(c->FindCarriedItem(missing, false));
    });
    pairs.Add(find, compare);
    state.SetIterationTime(find);
  }
  pairs.Report(state, "lower_compare_over_find");
}
BENCHMARK(BM_FindCarriedItem)->UseManualTime();

void BM_FindCarriedItemBaseline_LowerAndCompare(benchmark::State& state) {
  auto c = Carrying(1000);
  for (auto _ : state) LowerAndCompare(*c);
}
BENCHMARK(BM_FindCarriedItemBaseline_LowerAndCompare);

}  // namespace
