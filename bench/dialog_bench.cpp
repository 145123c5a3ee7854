// One input step, draw and render of a dialog whose 1000-row list is dragged
// by its thumb, headless. Counters give it as a fraction of the 33.333 ms
// frame and, each step paired with a memcpy of the back buffer run just
// before it, as the median of the pairs' time ratios.
#include <benchmark/benchmark.h>

#include "bench/frame_baseline.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/data/data_stream.h"
#include "core/data/movable_block.h"
#include "presentation/dialogs/dialog.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"

namespace {

constexpr int32_t kW = benchframe::kWidth, kH = benchframe::kHeight;

void Put16(std::string& out, int32_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

// The layout section with layout 1: a 400 x 300 picture and one list area.
std::string LayoutBytes() {
  std::string out;
  Put16(out, 34);
  for (int32_t i = 0; i < 34; ++i) {
    Put16(out, 0);
    const std::string picture = i == 1 ? "panel" : "";
    out.push_back(static_cast<char>(picture.size()));
    out += picture;
    Put16(out, i == 1 ? 1 : 0);
    if (i == 1) {
      out.push_back(1);
      out.push_back(static_cast<char>('L' + 1));  // the stored name is shifted
      for (const int32_t v : {20, 20, 300, 250}) Put16(out, v);  // top, left, width, height
    }
  }
  return out;
}

PixelBuffer* MakePicture(const std::string& name, int* status) {
  auto* picture = new PixelBuffer();
  const bool strip = name.find("strip") != std::string::npos;
  picture->Allocate(strip ? 12 : 400, strip ? 96 : 300, kPixelFormatOpaque24);
  FillPixelRect(*picture, {0, 0, picture->width, picture->height}, PixelColor{170, 160, 150, 255});
  if (status != nullptr) *status = 0;
  return picture;
}

void BM_ListDraggedByItsThumb(benchmark::State& state) {
  Scene scene;
  if (scene.Create(kW, kH, 24, 0) != 0) {
    state.SkipWithError("no scene");
    return;
  }
  for (int32_t i = 0; i < 9; ++i) scene.AddFont("", 14, PixelColor{0, 0, 0, 255}, 0);
  gMainScene = &scene;
  InitInput();
  SetPictureLoader(MakePicture);
  PicturePool* pool = CreatePicturePool(kPicturePoolKindGame);
  SelectPicturePool(pool);
  int status = 0;
  SetScrollBarPicture(MakePicture("strip", &status));
  DataStream stream;
  const std::string bytes = LayoutBytes();
  MovableBlock block(bytes.size());
  std::memcpy(block.Lock(), bytes.data(), bytes.size());
  block.Unlock();
  stream.AttachBlock(block, BlockOwnership::kTake);
  ReadInterfaceLayouts(stream);
  {
    Dialog dialog(1, {kControlList}, DialogPicturePool::kCurrent);
    auto* list = dynamic_cast<ListBox*>(dialog.GetControl(0));
    for (int32_t i = 0; i < 1000; ++i) list->AddItem(nullptr, "Row number " + std::to_string(i), false, ListMerge::kSeparate);
    const IntRect d = dialog.GetRect();
    const IntRect thumb = list->GetThumb();
    const int32_t x = d.x + thumb.x + thumb.width / 2;
    const int32_t top = d.y + list->GetTrack().y + 2;
    const int32_t span = list->GetTrack().height - 4;
    gLeftButton = kButtonDown;
    gMiddleButton = kButtonUp;
    SetMousePosition(x, top);
    UpdateInput();
    dialog.Step();
    Region out;
    scene.Render(&out);
    int32_t step = 0;
    benchframe::TimeAgainstBackBufferCopy(state, "memcpy_over_step", [&] {
      SetMousePosition(x, top + (step++ * 7) % span);
      UpdateInput();
      dialog.Step();
      dialog.Draw();
      Region dirty;
      scene.Render(&dirty);
      benchmark::DoNotOptimize(list->GetOffset());
    });
    gLeftButton = kButtonUp;
  }
  FreeInterfaceLayouts();
  ResetInterfaceLayouts();
  SetScrollBarPicture(nullptr);
  DeletePicturePool(pool);
  SetPictureLoader(nullptr);
  ShutdownInput();
  gMainScene = nullptr;
}

BENCHMARK(BM_ListDraggedByItsThumb)->UseManualTime();

}  // namespace
