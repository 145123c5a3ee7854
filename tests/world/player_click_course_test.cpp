// A four-direction hero with a collision circle walks to the cell clicked in
// its row or its column, on every side and whatever its circle: played
// headless through the engine's own frames, the clicks coming through the
// host's window events (the button down over the cell and up two frames
// later). A click on a cell the hero cannot enter still ends near it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/rules/character.h"
#include "tests/fixtures/map_course.h"
#include "tests/fixtures/world_builder.h"
#include "world/map.h"
#include "world/map_sprite.h"

namespace kqtest {
namespace {

constexpr int32_t kSide = 11;
constexpr int32_t kStart = 5;


struct Hero {
  int16_t cell;
  int16_t radius;
  // The circle's centre, from the sprite's base point.
  int16_t centreX;
  int16_t centreY;
};

std::ostream& operator<<(std::ostream& out, const Hero& hero) {
  return out << "cells of " << hero.cell << ", radius " << hero.radius << " centred at (" << hero.centreX << ","
             << hero.centreY << ")";
}

// Open ground of the cell size but for one blocked cell at (8, 8).
MapSpec FieldMap(int16_t cell) {
  MapSpec map = FieldMapSpec(kSide, kSide);
  map.groundPictures = {"grass.bmp"};
  map.cellWidth = map.cellHeight = cell;
  map.tileWidth = map.tileHeight = cell;
  map.cells.clear();
  map.cells.push_back({1, "", static_cast<int16_t>(8 * kSide + 8 - 1)});
  map.cells.push_back({0, "", 0});
  map.cells.push_back({1, "", -1});
  return map;
}

HarnessScenario FieldScenario(const Hero& hero) {
  // Every animation of the hero walks in four directions.
  HarnessScenario scenario = MapLocationScenario(
      "Field", {},
      {MemberSpec{"grass.bmp", BuildBitmapPicture(hero.cell, hero.cell, 60, 130, 50)},
       MemberSpec{"hero.bmp", BuildBitmapPicture(12, 14, 40, 60, 200)},
       MemberSpec{"hero.zan", BuildAnimationDefBytes(AnimationDefSpec(
                                  "hero", {"hero.bmp"},
                                  {PlainAnimation("stand", 3, 0, 1), PlainAnimation("strike", 3, 0, 1),
                                   PlainAnimation("block", 3, 0, 1), PlainAnimation("attack", 3, 0, 1)},
                                  hero.radius > 0 ? 1 : 0, hero.centreX, hero.centreY, hero.radius))}},
      "field.zma", FieldMap(hero.cell));
  scenario.config.title = "Field::field-1";
  return scenario;
}

class PlayerClickCourse : public MapCourse<::testing::TestWithParam<Hero>> {
 protected:
  void Enter() {
    ASSERT_NO_FATAL_FAILURE(StartCourse(FieldScenario(GetParam())));
    ASSERT_NO_FATAL_FAILURE(EnterAsNewHero("Field", kStart, kStart, [](Character& hero) {
      hero.baseMaxStamina = 50;
      hero.baseSpeed = 8;
    }));
    ASSERT_NE(gPlayer->sprite, nullptr);
    ASSERT_EQ(gPlayer->sprite->GetCollisionRadius(), GetParam().radius);
  }

  // Clicks the cell and plays frames until the hero rests on it, at most 200.
  void WalkTo(int32_t x, int32_t y) {
    ClickCell(x, y);
    for (int32_t i = 0; i < 200 && !(gPlayer->tileX == x && gPlayer->tileY == y && AtRest()); ++i) Frames(1);
    Frames(2);
  }
};

// Four cells to the right, seven to the left, four down and seven up: the
// hero ends each walk on the clicked cell.
TEST_P(PlayerClickCourse, AClickInTheRowOrColumnIsWalkedToTheCell) {
  Enter();
  const struct {
    const char* side;
    int32_t x, y;
  } clicks[] = {{"right", 9, 5}, {"left", 2, 5}, {"down", 2, 9}, {"up", 2, 2}};
  for (const auto& click : clicks) {
    WalkTo(click.x, click.y);
    EXPECT_EQ(gPlayer->tileX, click.x) << click.side;
    EXPECT_EQ(gPlayer->tileY, click.y) << click.side;
    EXPECT_TRUE(AtRest()) << click.side;
  }
}

// A click on the blocked cell (8, 8) from (8, 2) down its column ends next
// to it or nearer than the start, never on it.
TEST_P(PlayerClickCourse, AClickOnACellThatCannotBeEnteredEndsNearIt) {
  Enter();
  WalkTo(8, 2);
  ASSERT_EQ(gPlayer->tileX, 8);
  ASSERT_EQ(gPlayer->tileY, 2);
  WalkTo(8, 8);
  for (int32_t i = 0; i < 60 && !AtRest(); ++i) Frames(1);
  EXPECT_FALSE(gPlayer->tileX == 8 && gPlayer->tileY == 8);
  EXPECT_GT(gPlayer->tileY, 2) << "the hero walked toward the cell";
}

INSTANTIATE_TEST_SUITE_P(Circles, PlayerClickCourse,
                         ::testing::Values(Hero{16, 0, 0, 0}, Hero{16, 16, 0, 0}, Hero{16, 32, 0, 0},
                                           Hero{32, 0, 0, 0}, Hero{32, 16, 0, 0}, Hero{32, 32, 0, 0},
                                           Hero{32, 16, 16, 16}, Hero{32, 6, 0, 0}));

}  // namespace
}  // namespace kqtest
