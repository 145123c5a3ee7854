// The mixer filling 10 ms of output from 16 sound voices and 2 streams, beside
// a memcpy of the same output (each fill paired with the copy run just before
// it; memcpy_over_mix is the median of the pairs' time ratios); loading and playing a 1 s ima4 sound by name,
// as a fraction of the 33.333 ms frame; and the silence at each join of a
// looped music track at 30 and 5 frames a second, beside a player that
// starts over from the beginning at each end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <atomic>
#include <mutex>

#include "bench/paired_timing.h"
#include "core/data/scenario_paths.h"
#include "host/host_audio.h"
#include "host/host_media_encoder.h"
#include "host/host_media_player.h"
#include "platform/files/plat_files.h"
#include "presentation/media/music.h"
#include "presentation/media/sound_effect.h"

namespace {

constexpr int32_t kTenMs = host::kMixRate / 100;
constexpr double kFrameMs = 1000.0 / 30.0;

void BM_MixerTenMs(benchmark::State& state) {
  auto manager = host::SoundManager::Open(host::AudioOutput::kManual);
  if (!manager) {
    state.SkipWithError("no mixer");
    return;
  }
  std::vector<int16_t> pcm(22050 * 4, 1000);
  std::vector<std::unique_ptr<host::SoundObject>> voices;
  for (int i = 0; i < 16; ++i) {
    voices.push_back(manager->CreateSound(host::PcmFormat{22050, 16, 1}, pcm.data(), pcm.size() * 2));
  }
  host::AudioStream streams[2];
  std::vector<int16_t> feed(static_cast<size_t>(kTenMs) * 2, 500);
  for (auto& s : streams) s.SetPaused(false);
  std::vector<int16_t> out(static_cast<size_t>(kTenMs) * 2);
  std::vector<int16_t> copied(out.size());
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double copy = benchpair::PairedRatios::Time(16, [&] {
      std::memcpy(copied.data(), feed.data(), copied.size() * sizeof(int16_t));
      benchmark::DoNotOptimize(copied.data());
    });
    const double mix = benchpair::PairedRatios::Time(1, [&] {
      for (auto& v : voices) {
        if (!v->IsPlaying()) v->Play();
      }
      for (auto& s : streams) s.Push(feed.data(), kTenMs);
      manager->Pull(out.data(), kTenMs);
      benchmark::DoNotOptimize(out.data());
    });
    pairs.Add(mix, copy);
    state.SetIterationTime(mix);
  }
  pairs.Report(state, "memcpy_over_mix");
}
BENCHMARK(BM_MixerTenMs)->UseManualTime();

void BM_MixerBaselineMemcpy(benchmark::State& state) {
  std::vector<int16_t> from(static_cast<size_t>(kTenMs) * 2, 3), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MixerBaselineMemcpy);

std::string Ima4Second() {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int sh = 24; sh >= 0; sh -= 8) s.push_back(static_cast<char>(v >> sh & 0xFF));
  };
  const uint32_t packets = 22050 / 64 + 1;
  std::string comm;
  comm += std::string("\x00\x01", 2);
  be32(comm, packets * 64);
  comm += std::string("\x00\x10", 2);
  comm += std::string("\x40\x0D\xAC\x44\x00\x00\x00\x00\x00\x00", 10);
  comm += "ima4";
  comm += std::string("\x00\x00", 2);
  std::string data(static_cast<size_t>(packets) * 34, '\x35');
  std::string body = "AIFC";
  body += "COMM";
  be32(body, static_cast<uint32_t>(comm.size()));
  body += comm;
  body += "SSND";
  be32(body, static_cast<uint32_t>(data.size() + 8));
  body += std::string(8, '\0') + data;
  std::string file = "FORM";
  be32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

void BM_PlaySoundByNameIma4Second(benchmark::State& state) {
  char folder[] = "/tmp/kq_media_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string base = std::string(folder) + "/";
  const std::string sounds = base + "Sounds";
  std::string path = sounds + "/beat.aiff";
  std::remove(path.c_str());
  std::string mk = "mkdir -p '" + sounds + "'";
  if (std::system(mk.c_str()) != 0) return;
  FILE* f = std::fopen(path.c_str(), "wb");
  const std::string bytes = Ima4Second();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  PlatInitFiles();
  gScenarioBaseFolder = base;
  host::SetDefaultAudioOutput(host::AudioOutput::kManual);
  auto manager = host::SoundManager::Open(host::AudioOutput::kManual);
  gSoundManager = manager.get();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    PlaySoundByName("beat");
    for (SoundEffect* s : gSoundCache) s->Stop();
    PurgeFinishedSounds();
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations() > 0) {
    state.counters["frame_fraction"] = ms / static_cast<double>(state.iterations()) / kFrameMs;
  }
  gSoundManager = nullptr;
  manager.reset();
  host::SetDefaultAudioOutput(host::AudioOutput::kDevice);
  PlatShutdownFiles();
  std::remove(path.c_str());
  std::string rm = "rm -rf '" + std::string(folder) + "'";
  if (std::system(rm.c_str()) != 0) return;
}
BENCHMARK(BM_PlaySoundByNameIma4Second)->Unit(benchmark::kMillisecond);

// Decoding 10 s of mp3 (to the mixer's format) as a fraction of the 10 s it plays.
void BM_DecodeMp3TenSeconds(benchmark::State& state) {
  char folder[] = "/tmp/kq_media_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr || !host::test::HasEncoder("libmp3lame")) {
    state.SkipWithError("no temporary folder or mp3 encoder");
    return;
  }
  const std::string path = std::string(folder) + "/ten.mp3";
  host::test::TestClipSpec spec;
  spec.container = "mp3";
  spec.audioCodec = "libmp3lame";
  spec.audioSeconds = 10.0;
  spec.audioChannels = 2;
  if (!host::test::WriteTestClip(path, spec)) {
    state.SkipWithError("cannot write the mp3");
    return;
  }
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(host::DecodeMediaInMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                       0x7FFFFFFF, 11000000, 60000000));
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (state.iterations() > 0) {
    state.counters["realtime_fraction"] = ms / static_cast<double>(state.iterations()) / 10000.0;
  }
  std::remove(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_DecodeMp3TenSeconds)->Unit(benchmark::kMillisecond);

// The silence between the passes of a looped track, as a device hears it: a
// thread pulls the mixer in 256-frame periods by the wall clock while the
// main thread runs frames at the given rate, giving the music its idle call
// once per frame as the main loop does. Arg 0: frames a second; arg 1: 1 for
// the engine's music (the player runs on into the next pass), 0 for the
// baseline, a player that starts over at each end. Counters: the longest and
// the mean silence at a join, in milliseconds, and the joins heard.
void BM_MusicLoopGap(benchmark::State& state) {
  const int32_t fps = static_cast<int32_t>(state.range(0));
  const bool engine = state.range(1) == 1;
  char folder[] = "/tmp/kq_media_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string base = std::string(folder) + "/";
  const std::string music = base + "Music";
  const std::string path = music + "/tone.wav";
  mkdir(music.c_str(), 0700);
  // 0.5 s of a square wave that never rests on 0, so any 0 heard is a gap.
  host::test::TestClipSpec spec;
  spec.container = "wav";
  spec.audioSeconds = 0.5;
  spec.audioLevel = 0.25;
  if (!host::test::WriteTestClip(path, spec)) {
    state.SkipWithError("cannot write the track");
    return;
  }
  PlatInitFiles();
  gScenarioBaseFolder = base;
  auto manager = host::SoundManager::Open(host::AudioOutput::kManual);
  if (!manager) {
    state.SkipWithError("no mixer");
    return;
  }
  double longest = 0.0;
  double total = 0.0;
  int64_t joins = 0;
  for (auto _ : state) {
    std::unique_ptr<host::MediaPlayer> plain;
    host::MediaPlayer* player = nullptr;
    if (engine) {
      InitMusic();
      PlayMusicByName("tone.wav");
      if (gCurrentMusic != nullptr) player = gCurrentMusic->movie.get();
    } else {
      plain = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudio);
      player = plain.get();
      if (player != nullptr) player->Start();
    }
    if (player == nullptr) {
      state.SkipWithError("the track does not open");
      break;
    }
    // Wait for the first samples, as a track starts with a picture's delay.
    while (player->AudioFramesAhead() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> stop{false};
    std::vector<int16_t> heard;
    heard.reserve(static_cast<size_t>(host::kMixRate) * 4);
    std::thread device([&] {
      constexpr int32_t kPeriod = 256;
      std::vector<int16_t> out(kPeriod * 2);
      const auto start = std::chrono::steady_clock::now();
      int64_t pulled = 0;
      while (!stop.load()) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        while (pulled + kPeriod <= static_cast<int64_t>(seconds * host::kMixRate)) {
          manager->Pull(out.data(), kPeriod);
          for (int32_t i = 0; i < kPeriod; ++i) heard.push_back(out[static_cast<size_t>(i) * 2]);
          pulled += kPeriod;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    // Four passes and a half.
    const auto frame = std::chrono::microseconds(1000000 / fps);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2250);
    while (std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(frame);
      if (engine) {
        IdleMusic();
      } else if (player->IsDone()) {
        player->Rewind();
        player->Start();
      }
    }
    stop = true;
    device.join();
    // Runs of silence after the first sound and before the last.
    size_t first = 0;
    while (first < heard.size() && heard[first] == 0) ++first;
    size_t last = heard.size();
    while (last > first && heard[last - 1] == 0) --last;
    int64_t run = 0;
    for (size_t i = first; i < last; ++i) {
      if (heard[i] == 0) {
        ++run;
        continue;
      }
      if (run > 0) {
        const double ms = static_cast<double>(run) * 1000.0 / host::kMixRate;
        longest = std::max(longest, ms);
        total += ms;
        ++joins;
      }
      run = 0;
    }
    if (engine) {
      ShutdownMusic();
    } else {
      plain.reset();
    }
  }
  state.counters["gap_ms_longest"] = longest;
  state.counters["gap_ms_mean"] = joins > 0 ? total / static_cast<double>(joins) : 0.0;
  state.counters["gaps"] = static_cast<double>(joins);
  manager.reset();
  PlatShutdownFiles();
  std::remove(path.c_str());
  rmdir(music.c_str());
  rmdir(folder);
}
BENCHMARK(BM_MusicLoopGap)
    ->Args({30, 0})
    ->Args({30, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
