#pragma once
// A headless main scene with the nine dialog fonts (fixed metrics unless a
// test asks for the real face), interface layouts from a table, pictures
// made from their names, a clock moved by hand and the frame's input set
// directly.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host_event.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/graphics/pixel_buffer.h"
#include "presentation/graphics/scene.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/scenario_builder.h"

namespace dialogtest {

// The stopwatch clock while the environment lives, in microseconds.
void AdvanceMs(double ms);

// A picture name "w x h" (such as "dlg 300 200") loads as a grey picture of
// that size; "none" and unknown names load nothing.
int32_t PictureLoads();

enum class Fonts : uint8_t { kFixed, kReal };

class DialogEnv : public ::testing::Test {
 protected:
  explicit DialogEnv(Fonts fonts = Fonts::kFixed) : fonts_(fonts) {}
  void SetUp() override;
  void TearDown() override;

  // Layout i of the table is slot i; missing slots stay empty layouts.
  void UseLayouts(const std::vector<kqtest::LayoutSpec>& layouts);
  // One layout at the index, the others empty.
  void UseLayout(int32_t index, const kqtest::LayoutSpec& layout);
  // Mounts an archive whose "pictures" folder holds the members as the
  // scenario's data (the interface frames load their pictures from it).
  static void MountPictures(const std::vector<kqtest::MemberSpec>& pictures);

  // The frame's input: keys, the mouse, the click flags, then a snapshot.
  static void Hold(int32_t key, bool down);
  static void MouseAt(int32_t x, int32_t y);
  static void Click();
  static void DoubleClick();
  static void Press(bool down);
  // Takes the frame's snapshot (keys and mouse position).
  static void Frame();
  // Renders the scene and copies its back buffer for a golden comparison.
  screentest::Frame RenderFrame();
  // Steps the dialog once after a snapshot.
  static void StepOnce(Dialog& dialog);
  // Lets RunModalDialog run its frames headless: events from `poll` (none
  // when null), the game running, a frame clock. EndModalFrames undoes it.
  static void BeginModalFrames(bool (*poll)(host::Event& out) = nullptr);
  static void EndModalFrames();

  Scene scene;

 private:
  Fonts fonts_;
};

}  // namespace dialogtest
