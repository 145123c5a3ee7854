/*
 * Gives each media test its own file tree and a mixer that advances only when pulled. SetUp
 * selects manual output but opens no sound manager, so a test that needs one calls InitSound
 * itself. TearDown undoes the globals the tests share.
 */
#include "tests/media/media_test_support.h"

#include "core/app/game_state.h"
#include "core/app/settings.h"
#include "core/data/scenario_paths.h"
#include "host/host_audio.h"
#include "platform/files/plat_files.h"
#include "presentation/media/sound_effect.h"

namespace mediatest {

void MediaTest::SetUp() {
  ASSERT_EQ(PlatInitFiles(), kPlatErrNone);
  host::SetDefaultAudioOutput(host::AudioOutput::kManual);
  gScenarioBaseFolder = dir.path() + "/";
  gPluginsFolder = dir.path() + "/Plugins/";
  gGameState |= kGameRunning;
}

void MediaTest::TearDown() {
  ShutdownSound();
  // Sounds still cached after the shutdown are owned by the cache, so they are deleted before it
  // is cleared.
  for (SoundEffect* sound : gSoundCache) delete sound;
  gSoundCache.clear();
  SetPluginsEnabled(false);
  gActivePluginNames.clear();
  gGameState = 0;
  host::SetDefaultAudioOutput(host::AudioOutput::kDevice);
  PlatShutdownFiles();
}

void MediaTest::WriteSound(const std::string& name, const kqtest::AiffSpec& spec, const std::string& plugin) {
  const std::string folder = plugin.empty() ? dir.path() : dir.path() + "/Plugins/" + plugin;
  ASSERT_TRUE(kqtest::WriteFileBytes(folder + "/Sounds/" + name, kqtest::BuildAiff(spec)));
}

kqtest::AiffSpec MediaTest::Constant(int16_t value, int32_t frames, double rate) {
  kqtest::AiffSpec spec;
  spec.rate = rate;
  spec.samples = kqtest::Samples16(std::vector<int16_t>(static_cast<size_t>(frames), value));
  return spec;
}

std::vector<int16_t> MediaTest::Pull(int32_t frames) {
  // The nonzero fill tells silence written by the mixer from samples nobody wrote, as when no
  // manager is open.
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2, 0x5555);
  if (gSoundManager != nullptr) gSoundManager->Pull(out.data(), frames);
  return out;
}

}  // namespace mediatest
