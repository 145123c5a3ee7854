/*
 * Builds a headless stage for dialog tests and takes it down after each one. SetUp points the
 * global hooks that dialogs rely on, such as the stopwatch clock, the picture loader, the main
 * scene and the picture pools, at objects under the test's control, and TearDown resets them. In
 * between, a test scripts a frame: it sets keys, mouse and click flags, takes the input snapshot,
 * then steps or draws. Key changes have to come before the snapshot to count in that frame.
 * Dialogs must be gone before TearDown, because it frees the pools and the scene they use.
 */
#include "tests/dialogs/dialog_env.h"

#include <cstdio>

#include "core/app/frame_clock.h"
#include "core/app/game_state.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/app/message_pump.h"
#include "core/app/stopwatch.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "host/host_message_box.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_ops.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/fake_rasteriser.h"

namespace dialogtest {

namespace {
// Moves just through AdvanceMs and the reset in SetUp, so timing in a test does not depend on the
// machine's speed.
int64_t gNowUs = 1'000'000;
int32_t gLoads = 0;
int64_t ReadClock() { return gNowUs; }

// Drops the folder, then reads the size from the rest: "pictures/dlg 300 200" becomes a 300 x 200
// picture. The result is allocated with new and belongs to the caller; status may be null.
PixelBuffer* LoadNamed(const std::string& name, int* status) {
  const size_t slash = name.find_last_of('/');
  const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  int w = 0, h = 0;
  char word[32] = {};
  // All three parts must be read, so "none" fails with one match. The width 31 leaves room for the
  // terminator in word.
  if (std::sscanf(leaf.c_str(), "%31s %d %d", word, &w, &h) != 3 || w < 1 || h < 1) {
    if (status != nullptr) *status = -1;
    return nullptr;
  }
  // Counted after the checks, so a name that fails to load does not raise the count.
  ++gLoads;
  auto* picture = new PixelBuffer();
  picture->Allocate(w, h, kPixelFormatOpaque24);
  FillPixelRect(*picture, IntRect{0, 0, w, h}, PixelColor{180, 170, 160, 255});
  if (status != nullptr) *status = 0;
  return picture;
}

struct FontSpec {
  int32_t size;
  PixelColor colour;
  uint32_t style;
};
// The position in the table is the font number: entry 6, the grey one, is what a disabled framed
// button uses for its title.
constexpr FontSpec kFonts[9] = {
    {14, {0, 0, 0, 255}, 0},       {14, {0, 0, 0, 255}, 1},       {12, {155, 155, 255, 255}, 1},
    {12, {255, 39, 39, 255}, 1},   {12, {255, 255, 255, 255}, 1}, {12, {255, 255, 0, 255}, 1},
    {14, {128, 128, 128, 255}, 0}, {14, {255, 255, 255, 255}, 0}, {14, {255, 39, 39, 255}, 0},
};
}  // namespace

void AdvanceMs(double ms) { gNowUs += static_cast<int64_t>(ms * 1000.0); }
int32_t PictureLoads() { return gLoads; }

void DialogEnv::SetUp() {
  gNowUs = 1'000'000;
  gLoads = 0;
  SetStopwatchClock(ReadClock);
  if (fonts_ == Fonts::kFixed) screentest::UseFakeRasteriser();
  // A failure here leaves SetUp and skips the test body, but TearDown still runs.
  ASSERT_EQ(scene.Create(640, 480, 24, 0), 0);
  for (const FontSpec& f : kFonts) scene.AddFont("", f.size, f.colour, f.style);
  scene.currentFont = scene.GetFont(0);
  gMainScene = &scene;
  InitInput();
  host::SetScriptedMessageBoxAnswers({});
  SetModalPacing(ModalPacing::kNone);
  SetPictureLoader(LoadNamed);
  gGamePicturePool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(gGamePicturePool);
  CreateDialogPicturePool();
}

void DialogEnv::TearDown() {
  // An EXPECT rather than an ASSERT, so the cleanup below still runs and the next test does not
  // inherit the open dialog.
  EXPECT_TRUE(gDialogStack.empty()) << "a dialog was left open";
  gDialogStack.clear();
  FreeInterfaceLayouts();
  ResetInterfaceLayouts();
  FreeDialogPicturePool();
  DeletePicturePool(gGamePicturePool);
  gGamePicturePool = nullptr;
  SetPictureLoader(nullptr);
  SetScrollBarPicture(nullptr);
  SetButtonFramePicture(nullptr);
  SetModalFrameHook(nullptr);
  SetModalPacing(ModalPacing::kSixtiethSecond);
  ShutdownInput();
  gMainScene = nullptr;
  scene.ReleaseAll();
  host::ClearScriptedMessageBoxAnswers();
  screentest::UseRealRasteriser();
  SetStopwatchClock(nullptr);
}

void DialogEnv::UseLayouts(const std::vector<kqtest::LayoutSpec>& layouts) {
  std::vector<kqtest::LayoutSpec> all = layouts;
  // Short tables are padded with empty layouts to 34 slots; longer ones keep their size.
  if (all.size() < 34) all.resize(34);
  auto stream = kqtest::MemoryStreamOf(kqtest::BuildLayoutSection(all));
  ReadInterfaceLayouts(*stream);
}

void DialogEnv::UseLayout(int32_t index, const kqtest::LayoutSpec& layout) {
  std::vector<kqtest::LayoutSpec> all(34);
  // The index is not checked and must lie between 0 and 33.
  all[static_cast<size_t>(index)] = layout;
  UseLayouts(all);
}

void DialogEnv::MountPictures(const std::vector<kqtest::MemberSpec>& pictures) {
  ASSERT_EQ(PlatInitFiles(), 0);
  const kqtest::FolderSpec folder{"pictures", pictures};
  SetScenarioArchive(std::make_unique<DataArchive>(kqtest::MemoryStreamOf(kqtest::BuildArchive({folder}).bytes)));
}

void DialogEnv::Hold(int32_t key, bool down) { SetKeyState(key, down ? 1 : 0); }
void DialogEnv::MouseAt(int32_t x, int32_t y) { SetMousePosition(x, y); }
void DialogEnv::Click() { gMouseClicked = 1; }
void DialogEnv::DoubleClick() { gMouseDoubleClicked = 1; }
void DialogEnv::Press(bool down) {
  gLeftButton = down ? kButtonDown : kButtonUp;
  gMiddleButton = kButtonUp;
}
void DialogEnv::Frame() { UpdateInput(); }

screentest::Frame DialogEnv::RenderFrame() {
  Region out;
  scene.Render(&out);
  const PixelBuffer* b = scene.GetBackBuffer();
  screentest::Frame frame{b->width, b->height, {}};
  // Copies whole rows, padding included, so the frame stays valid after the scene draws again or
  // is released.
  frame.bgr.assign(b->pixels, b->pixels + size_t(b->rowBytes) * size_t(b->height));
  return frame;
}

void DialogEnv::BeginModalFrames(bool (*poll)(host::Event& out)) {
  MessageSource source{[](host::Event&) { return false; }, [](host::Event&, int32_t) { return false; }, [](int32_t) {}};
  // Just the poll is replaced; the other two callbacks stay idle.
  if (poll != nullptr) source.poll = poll;
  SetMessageSource(source);
  // The modal loop ends once this flag is clear, so it must be set before RunModalDialog.
  gGameState |= kGameRunning;
  InitFrameClock();
}

void DialogEnv::EndModalFrames() {
  FreeFrameClock();
  gGameState = 0;
  ResetMessageSource();
}
void DialogEnv::StepOnce(Dialog& dialog) {
  Frame();
  dialog.Step();
}

}  // namespace dialogtest
