// The pictures of the characters-on-a-map fixture.
#include <string>
#include <vector>

#include "tests/fixtures/scenario_builder.h"
#include "tests/fixtures/world_builder.h"

namespace kqtest {

std::vector<MemberSpec> CharacterMapPictures() {
  std::vector<AnimationSpec> animations;
  for (int16_t n = 0; n < 4; ++n) animations.push_back(PlainAnimation("a" + std::to_string(n), 1, 0, 8));
  // All eight frames name the same a.bmp, so a test tells directions apart by frame number and not
  // by pixels. The four animations differ only in name, which is why the tests compare them by
  // address.
  const AnimationDefSpec hero("hero", std::vector<std::string>(8, "a.bmp"), animations, 1, 2, 3, 10, 0);
  return {{"a.bmp", BuildBitmapPicture(8, 8, 200, 100, 50)},
          {"flat.bmp", BuildBitmapPicture(6, 4, 10, 20, 30)},
          {"hero.zan", BuildAnimationDefBytes(hero)}};
}

}  // namespace kqtest
