// Sound effects over the mixer pulled by hand: conversion, mixing, playing,
// the cache and its purge, cues, plugins, waits, and a missing audio driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/app/game_state.h"
#include "core/app/settings.h"
#include "host/host_audio.h"
#include "presentation/media/sound_effect.h"
#include "presentation/window/game_window.h"
#include "tests/media/media_test_support.h"

namespace {

using mediatest::MediaTest;

// Runs the sound code on a mixer that moves only when a test calls Pull, so playing time is
// counted in frames and not by the clock. Tests write short AIFF files, load them by name or
// through the cache, and read the mixed stereo samples back. Sounds from LoadSoundByName belong to
// the test, which deletes them; those from GetSoundEffect or PlaySoundByName stay in gSoundCache
// until a purge or shutdown. The NoAudioTest cases start from the plain MediaTest so that they can
// choose the output before calling InitSound.
class SoundEffectTest : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    InitSound(NativeHandles{});
    ASSERT_NE(gSoundManager, nullptr);
  }
};

TEST_F(SoundEffectTest, MixerSumsSaturateAndMonoReachesBothChannels) {
  WriteSound("loud.aiff", Constant(30000, 100));
  WriteSound("low.aiff", Constant(-30000, 100));
  SoundEffect* a = LoadSoundByName("loud");
  SoundEffect* b = LoadSoundByName("loud");
  SoundEffect* c = LoadSoundByName("low");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(a->Play());
  // Pull returns interleaved frames: out[0] is the left sample of the first frame and out[1] the
  // right one.
  std::vector<int16_t> out = Pull(10);
  EXPECT_EQ(out[0], 30000);
  EXPECT_EQ(out[1], 30000);
  ASSERT_TRUE(b->Play());
  out = Pull(10);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], 32767);
  ASSERT_TRUE(c->Play());
  out = Pull(10);
  // The clamp comes after the whole sum: 30000 + 30000 - 30000 is 30000. Clamping after each sound
  // in this order would give 32767 - 30000 = 2767.
  EXPECT_EQ(out[0], 30000);
  a->Stop();
  b->Stop();
  c->Stop();
  c->Play();
  SoundEffect* d = LoadSoundByName("low");
  d->Play();
  out = Pull(10);
  EXPECT_EQ(out[0], -32768);
  EXPECT_EQ(out[1], -32768);
  for (SoundEffect* s : {a, b, c, d}) delete s;
  // Nothing plays: silence.
  out = Pull(4);
  for (int16_t v : out) EXPECT_EQ(v, 0);
}

TEST_F(SoundEffectTest, SamplesAreSwappedFlippedAndResampled) {
  // The two bytes differ, so samples left in the file's big-endian order would read 0x3412.
  WriteSound("be16.aiff", Constant(0x1234, 50));
  kqtest::AiffSpec eight;
  eight.bits = 8;
  // At the mixer's own rate one stored sample is one output frame, so out[2] below is exactly the
  // second sample.
  eight.rate = 44100;
  eight.samples = std::string("\x7F\x80", 2);
  WriteSound("eight.aiff", eight);
  SoundEffect* be = LoadSoundByName("be16");
  SoundEffect* e8 = LoadSoundByName("eight");
  ASSERT_NE(be, nullptr);
  ASSERT_NE(e8, nullptr);
  be->Play();
  EXPECT_EQ(Pull(1)[0], 0x1234);
  be->Stop();
  // Stored signed: 127 and -128 become the top and bottom of the 16-bit range.
  e8->Play();
  const std::vector<int16_t> out = Pull(2);
  EXPECT_EQ(out[0], 127 * 256);
  EXPECT_EQ(out[2], -128 * 256);
  delete be;
  delete e8;

  // One second at 22050 Hz lasts one second at 44100 Hz.
  auto pcm = std::vector<uint8_t>(22050 * 2, 0);
  auto sound = gSoundManager->CreateSound(host::PcmFormat{22050, 16, 1}, pcm.data(), pcm.size());
  ASSERT_NE(sound, nullptr);
  // 22050 input frames double to 44100; the tolerance of one frame leaves room for rounding in the
  // resampler.
  EXPECT_NEAR(static_cast<double>(sound->FrameCount()), 44100.0, 1.0);
  // Formats the mixer cannot take make no sound.
  EXPECT_EQ(gSoundManager->CreateSound(host::PcmFormat{22050, 24, 1}, pcm.data(), pcm.size()), nullptr);
  EXPECT_EQ(gSoundManager->CreateSound(host::PcmFormat{0, 16, 1}, pcm.data(), pcm.size()), nullptr);
  // At 1 Hz these 22050 frames would last 22050 seconds, about 972 million output frames, and the
  // mixer returns null.
  EXPECT_EQ(gSoundManager->CreateSound(host::PcmFormat{1, 16, 1}, pcm.data(), pcm.size()), nullptr);
}

// "ima4" decodes to 16-bit samples whatever the sample-size field holds:
// some writers store 16 there, others the 4 bits of a coded sample.
TEST_F(SoundEffectTest, ImaSoundsLoadWhateverTheirSampleSizeField) {
  kqtest::AiffSpec ima;
  ima.aifc = true;
  ima.compression = "ima4";
  ima.rate = 44100;
  // One ima4 packet: a two-byte header with predictor and step index at zero, then 32 bytes of
  // 4-bit codes, which makes 64 samples. Pull(64) below therefore covers the whole sound, and
  // out[126] is its last left sample.
  ima.samples = std::string("\x00\x00", 2) + std::string(32, '\x77');
  std::vector<int16_t> reference;
  for (uint16_t bits : {16, 4, 0, 8}) {
    SCOPED_TRACE(bits);
    ima.bits = bits;
    WriteSound("ima.aiff", ima);
    SoundEffect* s = LoadSoundByName("ima");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Play());
    const std::vector<int16_t> out = Pull(64);
    delete s;
    // The first pass, with 16 in the field, sets the reference; the passes with 4, 0 and 8 must
    // match it sample for sample.
    if (reference.empty()) {
      reference = out;
      // Rising from the first sample, as all 7s drive the predictor up.
      EXPECT_GT(out[0], 0);
      EXPECT_GT(out[126], out[2]);
    }
    EXPECT_EQ(out, reference);
  }
}

TEST_F(SoundEffectTest, PlayDoesNotRestartStopRewindsAndDestroyingWhilePlayingIsSafe) {
  WriteSound("s.aiff", Constant(1000, 200));
  SoundEffect* s = LoadSoundByName("s");
  ASSERT_NE(s, nullptr);
  s->Play();
  Pull(150);
  EXPECT_TRUE(s->IsPlaying());
  s->Play();  // goes on: 50 frames remain
  Pull(100);
  // A restart at the second Play would have left 100 of the 200 frames still to come here.
  EXPECT_FALSE(s->IsPlaying());
  s->Play();
  Pull(10);
  s->Stop();
  EXPECT_FALSE(s->IsPlaying());
  EXPECT_EQ(Pull(1)[0], 0);
  s->Play();
  Pull(5);
  // Deleting a playing sound must also take it out of the mixer, or the next Pull would read freed
  // memory.
  delete s;
  EXPECT_EQ(Pull(1)[0], 0);
}

TEST_F(SoundEffectTest, CacheSharesByExactNameAndPurgesOnePerPass) {
  WriteSound("Boom.aiff", Constant(1, 100));
  WriteSound("boom.aiff", Constant(2, 100));
  SoundEffect* first = GetSoundEffect("Boom");
  SoundEffect* again = GetSoundEffect("Boom");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, again);
  // Each successful GetSoundEffect adds one to the count, so two requests for one name give 2.
  EXPECT_EQ(first->referenceCount, 2);
  SoundEffect* other = GetSoundEffect("boom");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, first);
  EXPECT_EQ(GetSoundEffect("missing"), nullptr);
  ASSERT_EQ(gSoundCache.size(), 2u);

  // Given back while still playing: stays until it has finished.
  first->Play();
  // Holders give a sound back by lowering this count; the purge looks for a count of zero and a
  // sound that has stopped.
  first->referenceCount = 0;
  other->Play();
  other->referenceCount = 0;
  PurgeFinishedSounds();
  EXPECT_EQ(gSoundCache.size(), 2u);
  Pull(100);
  // Both sounds are finished and unused by now, yet one pass removes one entry, so emptying the
  // cache takes two passes.
  PurgeFinishedSounds();
  EXPECT_EQ(gSoundCache.size(), 1u);
  PurgeFinishedSounds();
  EXPECT_TRUE(gSoundCache.empty());

  // A count below zero stays too.
  SoundEffect* odd = GetSoundEffect("Boom");
  odd->referenceCount = -1;
  PurgeFinishedSounds();
  EXPECT_EQ(gSoundCache.size(), 1u);
}

TEST_F(SoundEffectTest, PlayByNameGoesToTheCacheWithCountZero) {
  WriteSound("shot.aiff", Constant(7, 100));
  PlaySoundByName("");
  PlaySoundByName("nothing");
  EXPECT_TRUE(gSoundCache.empty());
  PlaySoundByName("shot");
  PlaySoundByName("shot");  // always a fresh load
  ASSERT_EQ(gSoundCache.size(), 2u);
  EXPECT_EQ(gSoundCache[0]->referenceCount, 0);
  EXPECT_NE(gSoundCache[0], gSoundCache[1]);
  // Both copies play at once, 7 + 7.
  EXPECT_EQ(Pull(1)[0], 14);
  Pull(100);
  PurgeFinishedSounds();
  PurgeFinishedSounds();
  EXPECT_TRUE(gSoundCache.empty());
}

TEST_F(SoundEffectTest, PluginsComeFirstInTheirOrder) {
  WriteSound("x.aiff", Constant(1, 10));
  WriteSound("x.aiff", Constant(2, 10), "First");
  WriteSound("x.aiff", Constant(3, 10), "Second");
  // The sample value tells which folder the file came from: 1 the scenario's, 2 First, 3 Second.
  // The helper deletes the sound it is given.
  auto valueOf = [&](SoundEffect* s) {
    s->Play();
    const int16_t v = Pull(1)[0];
    delete s;
    return v;
  };
  EXPECT_EQ(valueOf(LoadSoundByName("x")), 1);  // plugins off
  SetPluginsEnabled(true);
  gActivePluginNames = {"First", "Second"};
  EXPECT_EQ(valueOf(LoadSoundByName("x")), 2);
  gActivePluginNames = {"Second", "First"};
  EXPECT_EQ(valueOf(LoadSoundByName("x")), 3);
  // An active plugin without the file is passed over and the scenario's sound is used.
  gActivePluginNames = {"Nowhere"};
  EXPECT_EQ(valueOf(LoadSoundByName("x")), 1);
}

TEST_F(SoundEffectTest, BadFilesLoadNothing) {
  kqtest::AiffSpec stereo = Constant(1, 10);
  stereo.channels = 2;
  WriteSound("stereo.aiff", stereo);
  kqtest::AiffSpec wide = Constant(1, 10);
  wide.bits = 24;
  WriteSound("wide.aiff", wide);
  ASSERT_TRUE(kqtest::WriteFileBytes(dir.path() + "/Sounds/junk.aiff", "not a sound"));
  EXPECT_EQ(LoadSoundByName("stereo"), nullptr);
  EXPECT_EQ(LoadSoundByName("wide"), nullptr);
  EXPECT_EQ(LoadSoundByName("junk"), nullptr);
  EXPECT_EQ(LoadSoundByName("../escape"), nullptr);
}

TEST_F(SoundEffectTest, CuesLoadByNameAndPlayOnlyInRange) {
  WriteSound("kq_buy.aiff", Constant(5, 100));
  // Cues are loaded inside InitSound, and SetUp ran it before this file existed, so the sound
  // system is started again.
  ShutdownSound();
  InitSound(NativeHandles{});
  for (int i = 0; i < kSoundCueCount; ++i) EXPECT_EQ(gSoundCues[static_cast<size_t>(i)] != nullptr, i == 8) << i;
  PlaySoundCue(-1);
  PlaySoundCue(10);
  EXPECT_EQ(Pull(1)[0], 0);
  PlaySoundCue(8);
  Pull(50);
  PlaySoundCue(8);  // not restarted
  Pull(50);
  // 50 + 50 frames use up the cue's 100; a restart would have left 50.
  EXPECT_FALSE(gSoundCues[8]->IsPlaying());
}

TEST_F(SoundEffectTest, ShutdownLeavesHeldSoundsValidAndSilent) {
  WriteSound("held.aiff", Constant(9, 1000));
  SoundEffect* held = LoadSoundByName("held");
  // This is a second object for the same file: the cache does not know of the one loaded directly,
  // so the size below counts only this one and "long".
  SoundEffect* cached = GetSoundEffect("held");
  ASSERT_NE(held, nullptr);
  held->Play();
  // A sound nobody holds still playing at exit is freed with the rest.
  WriteSound("long.aiff", Constant(9, 44100));
  PlaySoundByName("long");
  ASSERT_EQ(gSoundCache.size(), 2u);
  ASSERT_TRUE(gSoundCache.back()->IsPlaying());
  ShutdownSound();
  EXPECT_EQ(gSoundManager, nullptr);
  EXPECT_FALSE(held->IsPlaying());
  // The object outlives the mixer, so Play has to report failure instead of reaching for it.
  EXPECT_FALSE(held->Play());
  EXPECT_EQ(gSoundCache.size(), 1u);  // still in use
  EXPECT_EQ(cached->referenceCount, 1);
  delete held;
}

// The idle callbacks are free functions without captures, so their counters and the mixer to pull
// reach them through these globals, which the test sets before waiting.
int32_t gIdleCalls = 0;
int32_t gIdleArgument = -1;
host::SoundManager* gIdleManager = nullptr;
// Stands in for the device: each call takes 1024 stereo frames, hence 2048 samples, and so moves
// the awaited sound on.
void PullingIdle(int32_t argument) {
  ++gIdleCalls;
  gIdleArgument = argument;
  std::vector<int16_t> out(2048);
  gIdleManager->Pull(out.data(), 1024);
}
void StoppingIdle(int32_t) {
  ++gIdleCalls;
  // Clears the running bit alone and keeps the other state bits.
  gGameState &= ~static_cast<uint32_t>(kGameRunning);
}

TEST_F(SoundEffectTest, WaitEndsWithTheSoundOrWhenTheGameStops) {
  WriteSound("wait.aiff", Constant(1, 4410));
  gIdleCalls = 0;
  gIdleManager = gSoundManager;
  PlaySoundAndWait("wait", PullingIdle);
  // 4410 / 1024 is about 4.3, so the fifth pull reaches the end; the bounds allow one call either
  // way.
  EXPECT_GE(gIdleCalls, 4);
  EXPECT_LE(gIdleCalls, 6);
  EXPECT_EQ(gIdleArgument, 0);
  EXPECT_TRUE(gSoundCache.empty());
  // Nothing pulls now: only the end of the game's running ends the wait.
  gIdleCalls = 0;
  PlaySoundAndWait("wait", StoppingIdle);
  EXPECT_EQ(gIdleCalls, 1);
  PlaySoundAndWait("missing", StoppingIdle);
  EXPECT_EQ(gIdleCalls, 1);
}

class NoAudioTest : public MediaTest {};

TEST_F(NoAudioTest, WithoutAnAudioDriverEverythingIsSilent) {
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  // Copied before setenv, which may invalidate the pointer from getenv; afterwards saved serves
  // only as a flag.
  const std::string keep = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  host::SetDefaultAudioOutput(host::AudioOutput::kDevice);
  WriteSound("kq_buy.aiff", Constant(5, 100));
  InitSound(NativeHandles{});
  // Restored at once, since the environment is shared by the later tests in this process. A
  // variable that was not set is removed, not left empty.
  if (saved) {
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  } else {
    unsetenv("SDL_AUDIODRIVER");
  }
  EXPECT_EQ(gSoundManager, nullptr);
  for (SoundEffect* cue : gSoundCues) EXPECT_EQ(cue, nullptr);
  EXPECT_EQ(LoadSoundByName("kq_buy"), nullptr);
  PlaySoundByName("kq_buy");
  PlaySoundCue(8);
  // No sound loads, so there is nothing to wait for and the null idle function is acceptable.
  PlaySoundAndWait("kq_buy", nullptr);
  EXPECT_TRUE(gSoundCache.empty());
}

TEST_F(NoAudioTest, TheDeviceCallbackPlaysSoundsToTheirEnd) {
  host::SetDefaultAudioOutput(host::AudioOutput::kDevice);
  WriteSound("short.aiff", Constant(100, 2205));
  InitSound(NativeHandles{});
  ASSERT_NE(gSoundManager, nullptr) << "the dummy audio driver is expected";
  SoundEffect* s = LoadSoundByName("short");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->Play());
  // Nobody calls Pull here: the audio driver takes the 2205 frames, about 50 ms, in its own time.
  // The deadline turns a stalled device into a failed check instead of a hang.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s->IsPlaying() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(s->IsPlaying());
  delete s;
}

}  // namespace
