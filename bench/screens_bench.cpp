// The game screens' lists: the inventory's refresh of 1000 carried items of
// 200 names beside a plain stable sort of the same (rank, name) pairs, and one
// input step, draw and render of a shop of 500 rows against the 33.333 ms
// frame and beside a memcpy of the back buffer run just before each step
// (memcpy_over_step: the median of the pairs' time ratios), headless.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/frame_baseline.h"
#include "bench/paired_timing.h"
#include "core/app/input_state.h"
#include "core/app/main_loop.h"
#include "core/data/scenario_paths.h"
#include "core/locations/shop_location.h"
#include "core/records/item.h"
#include "core/records/record_lists.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "presentation/dialogs/dialog_stack.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/dialogs/list_box.h"
#include "presentation/graphics/picture_pool.h"
#include "presentation/graphics/pixel_ops.h"
#include "presentation/graphics/scene.h"
#include "presentation/screens/inventory_dialog.h"
#include "presentation/screens/item_list.h"
#include "presentation/screens/shop_dialog.h"
#include "tests/fixtures/config_builder.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/screen_layouts.h"

namespace {

// Both benchmarks build a ScreenWorld first, because the dialogs read process-wide state:
// gMainScene, the input, the picture loader, the interface layouts, the record lists and gPlayer.
// Its constructor fills that state and its destructor takes it down, so a dialog has to be closed
// and gone before its world ends, which the inner blocks ensure. The inventory's refresh is timed
// directly in pairs, while the shop's step goes through the back buffer helper.
constexpr int32_t kW = benchframe::kWidth, kH = benchframe::kHeight;

// Serves as the picture loader, so no image file is read: a name containing "strip" gives 12 x 96
// pixels, any other 560 x 400. The buffer comes from new and is not freed here.
PixelBuffer* MakePicture(const std::string& name, int* status) {
  auto* picture = new PixelBuffer();
  const bool strip = name.find("strip") != std::string::npos;
  picture->Allocate(strip ? 12 : 560, strip ? 96 : 400, kPixelFormatOpaque24);
  FillPixelRect(*picture, {0, 0, picture->width, picture->height}, PixelColor{170, 160, 150, 255});
  if (status != nullptr) *status = 0;
  return picture;
}

// For the indexes 0 to 199 used here the number keeps four digits (1000 to 1199), so text order is
// also number order.
std::string ItemName(int32_t i) {
  // Names that share long prefixes, as scenarios' item names do.
  return "Item of the old road number " + std::to_string(1000 + i);
}

// A scene with the dialogs' fonts, the screens' layouts, 200 registered item
// definitions of types 0 to 9, and a player; all gone when it ends.
class ScreenWorld {
 public:
  ScreenWorld() {
    ok = scene.Create(kW, kH, 24, 0) == 0;
    for (int32_t i = 0; i < 9; ++i) scene.AddFont("", 14, PixelColor{0, 0, 0, 255}, 0);
    scene.currentFont = scene.GetFont(0);
    gMainScene = &scene;
    InitInput();
    SetPictureLoader(MakePicture);
    pool = CreatePicturePool(kPicturePoolKindGame);
    SelectPicturePool(pool);
    int status = 0;
    SetScrollBarPicture(MakePicture("strip", &status));
    // A layout is found by its place in the section, so the unused slots stay in as defaults to
    // keep the two filled ones at their own indexes.
    std::vector<kqtest::LayoutSpec> layouts(34);
    for (const int32_t index : {kqtest::kInventoryLayout, kqtest::kShopLayout}) {
      layouts[static_cast<size_t>(index)] = kqtest::ScreenLayout(index, "panel");
    }
    auto stream = kqtest::MemoryStreamOf(kqtest::BuildLayoutSection(layouts));
    ReadInterfaceLayouts(*stream);
    SetScenarioFolders("", true);
    ClearAllRecordLists();
    for (int32_t i = 0; i < 200; ++i) {
      kqtest::ItemSpec spec;
      spec.type = static_cast<int16_t>(i % 10);
      spec.price = static_cast<int16_t>(5 + i);
      spec.description = "An item of the old road";
      // The number of triggers depends on the item's type, so the list is sized from the type just
      // set.
      spec.triggers.assign(static_cast<size_t>(Item::GetTriggerCount(spec.type)), kqtest::EmptyTrigger());
      auto item = kqtest::MemoryStreamOf(kqtest::BuildItemBytes(spec));
      item->SetPath("Items/" + ItemName(i));
      AddItemFromStream(*item);
    }
    CreatePlayer();
  }
  // The player goes first and the retired objects are drained while the records and the picture
  // pool still stand. The scene is a member, so it outlives this body and gMainScene is cleared
  // before it is destroyed.
  ~ScreenWorld() {
    DeletePlayer();
    DrainRetired();
    ClearAllRecordLists();
    FreeInterfaceLayouts();
    ResetInterfaceLayouts();
    SetScrollBarPicture(nullptr);
    DeletePicturePool(pool);
    SetPictureLoader(nullptr);
    ShutdownInput();
    gMainScene = nullptr;
  }
  // A copy would take the same globals down a second time.
  ScreenWorld(const ScreenWorld&) = delete;
  ScreenWorld& operator=(const ScreenWorld&) = delete;

  Scene scene;
  PicturePool* pool = nullptr;
  // Stays false when the scene could not be created; the constructor carries on regardless, so
  // callers check it before using the world.
  bool ok = false;
};

void BM_InventoryRefreshBesideStableSort(benchmark::State& state) {
  ScreenWorld world;
  if (!world.ok) {
    state.SkipWithError("no scene");
    return;
  }
  // 7 and 200 share no factor, so the index visits all 200 names before repeating (0, 7, ... 196,
  // 3, ...) and each name is added five times.
  for (int32_t i = 0; i < 1000; ++i) gPlayer->AddItemCopy(FindItemByName(ItemName((i * 7) % 200)));
  // The baseline sorts the pairs the refresh ends with: one per distinct name.
  std::vector<std::pair<int32_t, std::string>> pairs;
  for (int32_t i = 0; i < 1000; ++i) {
    const std::string name = ItemName((i * 7) % 200);
    if (std::none_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.second == name; })) {
      pairs.emplace_back(ItemListRank(name), name);
    }
  }
  {
    InventoryDialog inventory;
    benchpair::PairedRatios ratios;
    for (auto _ : state) {
      const double measured = benchpair::PairedRatios::Time(1, [&] { inventory.RefreshItemList(); });
      const double baseline = benchpair::PairedRatios::Time(1, [&] {
        // The sort works in place, so each pass needs a fresh unsorted copy; the baseline's time
        // includes making it.
        std::vector<std::pair<int32_t, std::string>> copy = pairs;
        std::stable_sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) {
          return ItemEntryGoesBefore(a.first, a.second, b.first, b.second);
        });
        benchmark::DoNotOptimize(copy.data());
      });
      ratios.Add(measured, baseline);
    }
    ratios.Report(state, "stable_sort_over_refresh");
    inventory.Close();
  }
}

void BM_ShopStepAndDrawOf500Rows(benchmark::State& state) {
  ScreenWorld world;
  if (!world.ok) {
    state.SkipWithError("no scene");
    return;
  }
  kqtest::LocationSpec spec;
  spec.kind = 3;
  spec.priceLevel = 2;
  // Names 0 to 99 fill three rows each and names 100 to 199 two.
  for (int32_t i = 0; i < 500; ++i) spec.stock.push_back(ItemName(i % 200));
  auto stream = kqtest::MemoryStreamOf(kqtest::BuildLocationBytes(spec));
  stream->SetPath("Locations/Defs/Bazaar");
  AddLocationFromStream(*stream);
  const auto* location = dynamic_cast<const ShopLocation*>(FindLocationByName("Bazaar"));
  if (location == nullptr) {
    state.SkipWithError("no shop");
    return;
  }
  gPlayer->gold = 1000000;
  {
    ShopDialog shop(*location);
    const auto* list = dynamic_cast<const ListBox*>(shop.GetControl(5));
    const IntRect d = shop.GetRect();
    const IntRect r = list->GetRect();
    // One untimed step and render keeps the dialog's first drawing out of the measurements.
    UpdateInput();
    shop.Step();
    Region out;
    world.scene.Render(&out);
    // Drives the mouse 13 pixels further each step, wrapped to stay 5 pixels inside the list: with
    // a height of 210, step 15 gives 195 and step 16 gives 208 % 200 = 8.
    int32_t step = 0;
    benchframe::TimeAgainstBackBufferCopy(state, "memcpy_over_step", [&] {
      // The mouse moves over the rows: hover, focus and redraw each step.
      SetMousePosition(d.x + r.x + 40, d.y + r.y + 5 + (step++ * 13) % (r.height - 10));
      UpdateInput();
      shop.Step();
      shop.Draw();
      Region dirty;
      world.scene.Render(&dirty);
      benchmark::DoNotOptimize(list->GetOffset());
    });
    shop.Close();
  }
}

BENCHMARK(BM_InventoryRefreshBesideStableSort);
BENCHMARK(BM_ShopStepAndDrawOf500Rows)->UseManualTime();

}  // namespace
