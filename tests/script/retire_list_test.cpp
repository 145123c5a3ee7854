// The retire list: objects dropped inside events live until the drain.
#include <gtest/gtest.h>

#include "core/script/action_table.h"
#include "core/script/retire_list.h"
#include "tests/script/script_test_support.h"

namespace kqtest {
namespace {

struct Tracked : Retirable {
  explicit Tracked(int* deaths, Tracked* child = nullptr) : deaths_(deaths), child_(child) {}
  ~Tracked() override {
    ++*deaths_;
    // Retiring from a destructor: freed in the same drain, in a later round.
    if (child_ != nullptr) Retire(child_);
  }
  int* deaths_;
  Tracked* child_;
};

int gDeaths = 0;
Tracked* gHeld = nullptr;

// The action drops what the caller holds: the owner unlinks and retires it.
void DropHeld(const EventAction&) {
  if (gHeld != nullptr) Retire(std::unique_ptr<Retirable>(gHeld));
  DrainRetired();  // inside an event: nothing is freed
}

class RetireListTest : public ScriptTest {};

TEST_F(RetireListTest, RetiredInNestedEventsLivesUntilTheDrain) {
  MountEvents({{"Outer", {{CallAction("Inner")}, {}, 0}}, {"Inner", {{TraceStep("drop")}, {}, 0}}});
  ScopedActionHandler drop(kTraceRow, DropHeld);
  gDeaths = 0;
  Tracked* held = new Tracked(&gDeaths, new Tracked(&gDeaths));
  gHeld = held;
  CallEventName("Outer");
  // The caller may still look at the mark: the object is alive.
  EXPECT_TRUE(held->IsRetired());
  EXPECT_EQ(gDeaths, 0);
  EXPECT_EQ(CountRetired(), 1u);
  DrainRetired();
  EXPECT_EQ(gDeaths, 2);
  EXPECT_EQ(CountRetired(), 0u);
  DrainRetired();
  EXPECT_EQ(gDeaths, 2);
  gHeld = nullptr;
}

TEST_F(RetireListTest, RetiringTwiceKeepsOneAndCopiesAreNotRetired) {
  gDeaths = 0;
  auto* object = new Tracked(&gDeaths);
  Retire(object);
  Retire(object);
  Tracked copy(*object);
  EXPECT_FALSE(copy.IsRetired());
  EXPECT_EQ(CountRetired(), 1u);
  DrainRetired();
  EXPECT_EQ(gDeaths, 1);
  Retire(static_cast<Retirable*>(nullptr));
  EXPECT_EQ(CountRetired(), 0u);
}

}  // namespace
}  // namespace kqtest
