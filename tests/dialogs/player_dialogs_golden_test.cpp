// Golden frames of the sample's dialogs that show the player, each run
// modally over the running game and closed as a player would.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/rules/character.h"
#include "host/host_test_hooks.h"
#include "presentation/dialogs/character_dialogs.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/graphics/pixel_buffer.h"
#include "tests/fixtures/engine_harness.h"
#include "tests/fixtures/golden_frames.h"

namespace {

using kqtest::EngineHarness;

// Opens four of the player's dialogs in turn over the running sample and compares the back buffer
// with a stored picture for each. RunModalDialog returns only once its dialog has closed, so the
// typing, the comparison and the closing key are all scheduled for later frames before it is
// called. The shots share one harness and one player, so what one dialog changes is there for the
// next.
constexpr int32_t kReturnKeycode = 13;
constexpr int32_t kEscapeKeycode = 27;

screentest::Frame Copy(const PixelBuffer* b) {
  screentest::Frame f{b->width, b->height, {}};
  // Whole rows are copied, with any bytes beyond the visible width; the factors are widened first
  // so the product is not worked out in 32 bits.
  f.bgr.assign(b->pixels, b->pixels + size_t(b->rowBytes) * size_t(b->height));
  return f;
}

struct Shot {
  const char* golden;
  // A factory rather than a dialog, so each is made only when its turn comes, after the one before
  // has closed.
  std::function<Dialog*()> make;
  // Typed before the frame is taken (the name dialog).
  const char* typed;
  int32_t closeKey;
};

TEST(PlayerDialogsGolden, NotesJournalTextsNameAndLevelUpOverTheSample) {
  EngineHarness harness;
  harness.WriteSample();
  ASSERT_EQ(harness.Start(), 0);
  harness.RunFrames(2);
  CreatePlayer();
  gPlayer->level = 4;
  gPlayer->skillTable = nullptr;
  gPlayer->AddJournalEntry("well", "The old well", "Something stirs in the old well at night.");
  gPlayer->AddJournalEntry("smith", "The smith", "The smith wants three bars of iron.");
  gPlayer->entryList = {"Day one: we reached the village.", "Day two: the well was dry."};
  const Shot shots[] = {
      {"dialogs_sample_notes.png", [] { return new NotesDialog(); }, "", kEscapeKeycode},
      {"dialogs_sample_journal_texts.png", [] { return new EntryListDialog(); }, "", kEscapeKeycode},
      {"dialogs_sample_name_entry.png", [] { return new NameEntryDialog(); }, "Ada", kReturnKeycode},
      {"dialogs_sample_level_up.png", [] { return new LevelUpDialog(); }, "", kReturnKeycode},
  };
  for (const Shot& shot : shots) {
    SCOPED_TRACE(shot.golden);
    const int32_t at = harness.FramesRun();
    bool taken = false;
    harness.AtFrame(at, [&] {
      if (shot.typed[0] != '\0') harness.AtFrame(at + 1, [&] { host::test::PushText(harness.Window(), shot.typed); });
      // Three frames after the text is pushed, which leaves the dialog time to take it in and draw
      // it.
      harness.AtFrame(at + 4, [&] {
        EXPECT_EQ(screentest::CompareWithGolden(Copy(harness.BackBuffer()), shot.golden), "");
        taken = true;
        harness.HoldKey(shot.closeKey);
      });
      RunModalDialog(shot.make());
    });
    // The closing key is let go in the frames after.
    harness.RunFrames(3);
    // Without this, a comparison that was never reached would pass unnoticed.
    EXPECT_TRUE(taken);
    EXPECT_TRUE(gDialogStack.empty());
  }
  // The name dialog was closed with Return, so the typed text must have become the player's name.
  EXPECT_EQ(gPlayer->GetName(), "Ada");
  EXPECT_EQ(harness.Finish(), 0);
}

}  // namespace
