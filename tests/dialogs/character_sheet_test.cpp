// The character sheet of a location's frame: the rows and their format,
// which texts are in use under the mask, and when the text layer is redrawn.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "core/locations/location.h"
#include "core/records/character_class.h"
#include "core/records/race.h"
#include "core/records/record_lists.h"
#include "core/records/skill_table.h"
#include "core/rules/character.h"
#include "core/script/retire_list.h"
#include "platform/files/plat_files.h"
#include "presentation/dialogs/character_sheet.h"
#include "presentation/dialogs/interface_layout.h"
#include "presentation/graphics/bit_mask.h"
#include "presentation/graphics/pixel_ops.h"
#include "tests/dialogs/dialog_env.h"
#include "tests/fixtures/data_stream_fixtures.h"
#include "tests/fixtures/golden_frames.h"
#include "tests/fixtures/record_builder.h"
#include "tests/fixtures/scenario_builder.h"

namespace dialogtest {
namespace {

using kqtest::LayoutSpec;

// Area 0 is the portrait, areas 1-27 and 29 the texts in a column on the
// right (x 540) or the left (x 10) of the screen, area 28 the view.
LayoutSpec SheetLayout(int16_t textLeft) {
  LayoutSpec layout{"frame", {{"portrait", 10, 540, 64, 64}}};
  for (int16_t i = 1; i < 28; ++i) layout.areas.push_back({"t", int16_t(80 + i * 14), textLeft, 90, 14});
  layout.areas.push_back({"view", 50, 100, 400, 300});
  layout.areas.push_back({"place", 460, textLeft, 90, 14});
  return layout;
}

std::unique_ptr<DataStream> Named(const std::string& bytes, const std::string& path) {
  auto stream = kqtest::MemoryStreamOf(bytes);
  stream->SetPath(path);
  return stream;
}

class CharacterSheetTest : public DialogEnv {
 protected:
  explicit CharacterSheetTest(Fonts fonts = Fonts::kFixed) : DialogEnv(fonts) {}
  void SetUp() override {
    DialogEnv::SetUp();
    using kqtest::MemberSpec;
    MountPictures({MemberSpec{"frame.bmp", kqtest::BuildFramePicture(640, 480, 100, 50, 400, 300)},
                   // Black on the right half: only the left half is on the frame.
                   MemberSpec{"left half.bmp", kqtest::BuildMaskPicture(640, 480, 320, 0, 320, 480)},
                   // Black on the first 100 columns: the frame starts at x 100.
                   MemberSpec{"from 100.bmp", kqtest::BuildMaskPicture(640, 480, 0, 0, 100, 480)}});
    CreatePlayer();
  }
  void TearDown() override {
    SetCurrentLocation(nullptr);
    DeletePlayer();
    DrainRetired();
    ClearAllRecordLists();
    FreeInterfaceLayouts();
    RemoveScenarioArchive();
    DialogEnv::TearDown();
  }
  // Layout 17 shown over the mask picture of layout 20 ("" for none).
  InterfaceLayout* ShowSheet(const std::string& mask, int16_t textLeft = 540, LayoutSpec* custom = nullptr) {
    // The frame is built once per picture name: forget the last one.
    FreeInterfaceLayouts();
    std::vector<LayoutSpec> layouts(34);
    layouts[17] = custom != nullptr ? *custom : SheetLayout(textLeft);
    layouts[20].picture = mask;
    UseLayouts(layouts);
    InterfaceLayout* sheet = GetInterfaceLayout(17);
    EXPECT_TRUE(sheet->Show());
    return sheet;
  }
  const Layer* TextLayer(const InterfaceLayout& sheet) { return scene.GetLayer(sheet.GetTextLayer()); }
};

TEST_F(CharacterSheetTest, TheRowsInOrderAndTheirNumberFormat) {
  Character& p = *gPlayer;
  p.SetName("Ada");
  p.stamina = -5;
  p.maxStamina = 0;
  p.magic = std::numeric_limits<int16_t>::min();
  p.maxMagic = 7;
  p.maxDamage = 12;
  p.naturalProtection = 9;
  p.strength = 11;
  p.dexterity = 12;
  p.vitality = 13;
  p.wisdom = 14;
  p.karma = 15;
  p.luck = 16;
  p.speed = 17;
  p.perception = 18;
  p.level = 3;
  p.experience = 250;
  p.gold = std::numeric_limits<int32_t>::min();
  p.baseNaturalProtection = 2;
  p.chemicalProtection = 3;
  p.fireProtection = -4;
  p.coldProtection = 5;
  p.electricalProtection = 6;
  // Without records the race, class and location are empty, and without a
  // skill table the next level needs 0.
  p.race = nullptr;
  p.characterClass = nullptr;
  p.skillTable = nullptr;
  const CharacterSheetTexts expected{"Ada", "-5",  "0",  "-32768", "7",  "12", "9", "11", "12", "13",
                                     "14",  "15",  "16", "17",     "18", "",   "",  "3",  "250", "0",
                                     "0",   "-2147483648", "2",     "3",  "-4", "5", "6",  ""};
  EXPECT_EQ(MakeCharacterSheetTexts(&p), expected);
  EXPECT_EQ(MakeCharacterSheetTexts(nullptr), CharacterSheetTexts{});
  const int32_t areas[] = {1, 2, 14, 27, 29};
  const int32_t rows[] = {0, 1, 13, 26, 27};
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(CharacterSheetArea(rows[i]), areas[i]);
}

TEST_F(CharacterSheetTest, RaceClassLocationAndTheExperienceStillMissing) {
  Character& p = *gPlayer;
  auto* race = new Race();
  race->SetName("Elf");
  p.race = race;
  auto* characterClass = new CharacterClass();
  characterClass->SetName("Ranger");
  p.characterClass = characterClass;
  kqtest::LocationSpec placeRecord;
  placeRecord.kind = kEventLocationKind;
  auto place = CreateLocationFromStream(*Named(kqtest::BuildLocationBytes(placeRecord), "Locations/Defs/Town Square"));
  ASSERT_NE(place, nullptr);
  SetCurrentLocation(place.get());
  kqtest::SkillTableSpec table;
  table.experience[0] = 100;
  table.experience[1] = 300;
  table.experience[2] = 4000000000u;  // beyond the 32-bit range
  AddSkillTableFromStream(*Named(kqtest::BuildSkillTableBytes(table), "Players/Skill Tables/Ranger"));
  p.skillTable = gSkillTableList.FindByName("Ranger");
  ASSERT_NE(p.skillTable, nullptr);

  struct Row {
    int32_t level, experience;
    const char* next;
    const char* missing;
  };
  const Row rows[] = {
      {1, 120, "300", "180"},
      {1, 300, "300", "0"},
      {1, 5000, "300", "0"},  // more than needed: nothing missing
      {2, 0, "2147483647", "2147483647"},
      // The difference is taken in 64 bits: it does not wrap to a negative.
      {2, std::numeric_limits<int32_t>::min(), "2147483647", "2147483647"},
  };
  for (const Row& row : rows) {
    p.level = row.level;
    p.experience = row.experience;
    const CharacterSheetTexts texts = MakeCharacterSheetTexts(&p);
    EXPECT_EQ(texts[19], row.next) << row.level << " " << row.experience;
    EXPECT_EQ(texts[20], row.missing) << row.level << " " << row.experience;
    EXPECT_EQ(texts[15], "Elf");
    EXPECT_EQ(texts[16], "Ranger");
    EXPECT_EQ(texts[27], "Town Square");
  }
  SetCurrentLocation(nullptr);
}

TEST_F(CharacterSheetTest, OnlyTextsWhoseAreasReachOntoTheFrameAreInUse) {
  // Left-half mask: the right column is off the frame, the left one on it.
  struct Case {
    const char* mask;
    int16_t textLeft;
    bool inUse;
  };
  const Case cases[] = {{"left half", 540, false}, {"left half", 10, true}, {"", 540, true}};
  for (const Case& c : cases) {
    InterfaceLayout* sheet = ShowSheet(c.mask, c.textLeft);
    ASSERT_EQ(sheet->GetTexts().size(), size_t(kCharacterSheetRows));
    for (const LayoutText& text : sheet->GetTexts()) EXPECT_EQ(text.inUse, c.inUse) << c.mask << " " << text.area;
    EXPECT_EQ(sheet->GetTexts()[27].area, 29);
    sheet->Hide();
    EXPECT_TRUE(sheet->GetTexts().empty());
  }
}

TEST_F(CharacterSheetTest, TheOverlapTestComparesEdges) {
  // The frame's set bits start at x 100: an area of no width at x 100 only
  // touches them, the same area one pixel further right lies on them.
  LayoutSpec layout = SheetLayout(540);
  layout.areas[1] = {"touching", 10, 100, 0, 14};
  layout.areas[2] = {"inside", 10, 101, 0, 14};
  layout.areas[3] = {"left of it", 30, 0, 100, 14};
  InterfaceLayout* sheet = ShowSheet("from 100", 540, &layout);
  EXPECT_FALSE(sheet->GetTexts()[0].inUse);
  EXPECT_TRUE(sheet->GetTexts()[1].inUse);
  EXPECT_FALSE(sheet->GetTexts()[2].inUse);
  EXPECT_TRUE(sheet->GetTexts()[3].inUse);
  // Without a mask every text is in use.
  gInterfaceMask.reset();
  sheet->BuildCharacterTexts();
  for (const LayoutText& text : sheet->GetTexts()) EXPECT_TRUE(text.inUse);
  sheet->Hide();
}

TEST_F(CharacterSheetTest, TheTextLayerIsRedrawnOnlyWhenATextInUseChanged) {
  // Rows drawn in the right column lie off a left-half frame; the location
  // name (row 27) is moved to the left so that it alone is in use.
  LayoutSpec layout = SheetLayout(540);
  layout.areas[29] = {"place", 460, 10, 90, 14};
  layout.areas[1] = {"name", 100, 10, 90, 14};
  InterfaceLayout* sheet = ShowSheet("left half", 540, &layout);
  ASSERT_TRUE(sheet->GetTexts()[0].inUse);
  ASSERT_FALSE(sheet->GetTexts()[1].inUse);
  ASSERT_TRUE(sheet->GetTexts()[27].inUse);
  const int32_t built = sheet->GetTextDrawCount();
  EXPECT_GE(built, 1);

  struct Step {
    const char* what;
    std::function<void()> change;
    int32_t redraws;
  };
  kqtest::LocationSpec placeRecord;
  placeRecord.kind = kEventLocationKind;
  auto place = CreateLocationFromStream(*Named(kqtest::BuildLocationBytes(placeRecord), "Locations/Defs/Harbour"));
  const Step steps[] = {
      {"nothing changed", [] {}, 0},
      {"a text not in use", [] { gPlayer->stamina = Cut16(gPlayer->stamina + 3); }, 0},
      {"the location", [&] { SetCurrentLocation(place.get()); }, 1},
      {"two texts in use",
       [] {
         gPlayer->SetName("Bea");
         SetCurrentLocation(nullptr);
       },
       1},
      {"the same again", [] {}, 0},
  };
  for (const Step& step : steps) {
    const int32_t before = sheet->GetTextDrawCount();
    step.change();
    sheet->UpdateCharacterTexts();
    EXPECT_EQ(sheet->GetTextDrawCount() - before, step.redraws) << step.what;
  }
  EXPECT_EQ(sheet->GetTexts()[0].text, "Bea");
  EXPECT_EQ(sheet->GetTexts()[27].text, "");
  // A text not in use keeps the text it was built with.
  EXPECT_NE(sheet->GetTexts()[1].text, MakeCharacterSheetTexts(gPlayer)[1]);

  // Hidden, nothing is compared or drawn until it is shown again.
  sheet->Hide();
  const int32_t hidden = sheet->GetTextDrawCount();
  gPlayer->SetName("Cy");
  sheet->UpdateCharacterTexts();
  EXPECT_EQ(sheet->GetTextDrawCount(), hidden);
  ASSERT_TRUE(sheet->Show());
  EXPECT_EQ(sheet->GetTexts()[0].text, "Cy");
  sheet->Hide();
  SetCurrentLocation(nullptr);
}

TEST_F(CharacterSheetTest, DrawingPlacesThePortraitAndLeavesTheFirstFontSelected) {
  auto* portrait = new PixelBuffer();
  portrait->Allocate(64, 64, kPixelFormatOpaque24);
  FillPixelRect(*portrait, {0, 0, 64, 64}, PixelColor{20, 90, 200, 255});
  gPlayer->SetPortrait(portrait);
  scene.currentFont = scene.GetFont(4);
  const LayerRef before = scene.GetCurrentLayerRef();
  InterfaceLayout* sheet = ShowSheet("");
  EXPECT_EQ(scene.currentFont, scene.GetFont(0));
  EXPECT_EQ(scene.GetCurrentLayerRef().position, before.position);
  const Layer* layer = TextLayer(*sheet);
  ASSERT_NE(layer, nullptr);
  const LayerSprite* shown = nullptr;
  for (const LayerSprite& sprite : layer->GetSprites()) {
    if (sprite.x == 540 && sprite.y == 10) shown = &sprite;
  }
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->picture, nullptr);
  EXPECT_EQ(shown->picture->width, 64);
  EXPECT_GT(layer->GetSprites().size(), 1u) << "and the texts";
  // The sheet shows its own copy: the player and its portrait may go while
  // the frame is shown (the address sanitizer sees a freed portrait read).
  EXPECT_NE(shown->picture, portrait);
  DeletePlayer();
  DrainRetired();
  Region out;
  scene.Render(&out);
  // Without a player the texts are empty and nothing is drawn.
  sheet->UpdateCharacterTexts();
  EXPECT_TRUE(TextLayer(*sheet)->GetSprites().empty());
  sheet->Hide();
}

class CharacterSheetGoldenTest : public CharacterSheetTest {
 protected:
  CharacterSheetGoldenTest() : CharacterSheetTest(Fonts::kReal) {}
};

TEST_F(CharacterSheetGoldenTest, TheMapLocationFrameWithThePlayersSheet) {
  Character& p = *gPlayer;
  p.SetName("Ada of the Hills");
  auto* race = new Race();
  race->SetName("Elf");
  p.race = race;
  p.characterClass = nullptr;
  p.skillTable = nullptr;
  // Every value is set: the player's own are rolled.
  int16_t value = 10;
  for (int16_t* field : {&p.maxMagic, &p.magic, &p.maxDamage, &p.naturalProtection, &p.strength, &p.dexterity,
                         &p.vitality, &p.wisdom, &p.karma, &p.luck, &p.speed, &p.perception,
                         &p.baseNaturalProtection, &p.chemicalProtection, &p.fireProtection, &p.coldProtection,
                         &p.electricalProtection}) {
    *field = value++;
  }
  p.stamina = -5;
  p.maxStamina = 42;
  p.level = 7;
  p.experience = 12345;
  p.gold = 300;
  auto* portrait = new PixelBuffer();
  portrait->Allocate(64, 64, kPixelFormatOpaque24);
  FillPixelRect(*portrait, {0, 0, 64, 64}, PixelColor{200, 120, 40, 255});
  FillPixelRect(*portrait, {16, 16, 32, 32}, PixelColor{30, 30, 160, 255});
  p.SetPortrait(portrait);
  // A green view under the frame shows through its hole.
  PixelBuffer view;
  view.Allocate(640, 480, kPixelFormatOpaque24);
  FillPixelRect(view, {0, 0, 640, 480}, PixelColor{40, 110, 50, 255});
  scene.SetCurrentLayer(scene.AddLayer(kLayerScreen));
  scene.SetSourcePicture(&view);
  scene.GetCurrentLayer()->AddSprite(nullptr, 0, 0);
  InterfaceLayout* sheet = ShowSheet("");
  EXPECT_EQ(screentest::CompareWithGolden(RenderFrame(), "dialogs_character_sheet_17.png"), "");
  sheet->Hide();
}

}  // namespace
}  // namespace dialogtest
