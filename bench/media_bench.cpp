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
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <functional>
#include <ctime>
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

// A stand-in sound device on the wall clock: it pulls the mix in periods of
// 256 frames as time passes, as an output does, and hands each period's left
// channel to `heard`, until `stop`.
std::thread WallClockDevice(host::SoundManager& manager, const std::atomic<bool>& stop,
                            std::function<void(const std::vector<int16_t>& left)> heard) {
  return std::thread([&manager, &stop, heard = std::move(heard)] {
    constexpr int32_t kPeriod = 256;
    std::vector<int16_t> out(kPeriod * 2);
    std::vector<int16_t> left(kPeriod);
    const auto start = std::chrono::steady_clock::now();
    int64_t pulled = 0;
    while (!stop.load()) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      while (pulled + kPeriod <= static_cast<int64_t>(seconds * host::kMixRate)) {
        manager.Pull(out.data(), kPeriod);
        for (int32_t i = 0; i < kPeriod; ++i) left[static_cast<size_t>(i)] = out[static_cast<size_t>(i) * 2];
        heard(left);
        pulled += kPeriod;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
}

}  // namespace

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
    std::thread device = WallClockDevice(*manager, stop, [&heard](const std::vector<int16_t>& left) {
      heard.insert(heard.end(), left.begin(), left.end());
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

namespace {

// Decoding a 1080p movie whose file turns it by a quarter (arg: 90 or 270
// degrees), beside the same movie upright, each turned run paired with an
// upright run just before it: upright_over_turned is the median of the
// pairs' time ratios (1 when turning costs nothing, 0.67 at one and a half
// times the upright cost), upright_over_turned_cpu the same of the
// processor time the process spent.
void BM_DecodeTurnedMovie(benchmark::State& state) {
  const int32_t degrees = static_cast<int32_t>(state.range(0));
  char folder[] = "/tmp/kq_media_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  host::test::TestClipSpec spec;
  spec.container = "mp4";
  spec.videoCodec = host::test::HasEncoder("libx264") ? "libx264" : "mpeg4";
  if (spec.videoCodec == "libx264") spec.videoOptions = "preset=ultrafast";
  spec.width = 1920;
  spec.height = 1080;
  spec.frames = 12;
  spec.gopSize = 12;
  std::string files[2];
  for (int turned = 0; turned < 2; ++turned) {
    spec.rotationDegrees = turned == 1 ? degrees : 0;
    const std::string path = std::string(folder) + (turned == 1 ? "/turned.mp4" : "/upright.mp4");
    if (!host::test::WriteTestClip(path, spec)) {
      state.SkipWithError("cannot write the movie");
      return;
    }
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buffer[65536];
      size_t n = 0;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) files[turned].append(buffer, n);
      std::fclose(f);
    }
    std::remove(path.c_str());
  }
  rmdir(folder);
  auto decode = [&](const std::string& bytes) {
    benchmark::DoNotOptimize(host::DecodeMediaInMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                       spec.frames, 1000000, 60000000));
  };
  // The processor time of the whole process (the codec decodes on threads
  // of its own), as a player's cost is counted.
  auto cpuSeconds = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  benchpair::PairedRatios pairs;
  std::vector<double> cpuRatios;
  for (auto _ : state) {
    const double uprightCpu = cpuSeconds();
    const double upright = benchpair::PairedRatios::Time(1, [&] { decode(files[0]); });
    const double turnedCpu = cpuSeconds();
    const double turned = benchpair::PairedRatios::Time(1, [&] { decode(files[1]); });
    const double endCpu = cpuSeconds();
    pairs.Add(turned, upright);
    if (endCpu > turnedCpu) cpuRatios.push_back((turnedCpu - uprightCpu) / (endCpu - turnedCpu));
    state.SetIterationTime(turned);
  }
  pairs.Report(state, "upright_over_turned");
  if (!cpuRatios.empty()) {
    std::sort(cpuRatios.begin(), cpuRatios.end());
    state.counters["upright_over_turned_cpu"] = cpuRatios[cpuRatios.size() / 2];
  }
}
BENCHMARK(BM_DecodeTurnedMovie)->Arg(90)->Arg(270)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A large movie played as the game plays it while the machine is busy: a
// device thread pulls the mixer by the wall clock, the main thread paints at
// 30 frames a second (taking the picture due and asking for the end), and
// every thread of the process (the player's and the codec's) runs on as many
// cores as there are busy loops beside it, one busy loop on each: a
// 4096 x 4096 movie on one core beside one loop, a 3840 x 2160 one on two
// beside two. Args: the picture's width and height, the busy loops (0: the
// free machine, the baseline, in the same run). Counters: the share of the sound heard, the pictures' mean and
// greatest lateness behind the clock (ms), and the seconds from the start to
// the movie's end beside its length.
void BM_MovieFallingBehind(benchmark::State& state) {
  const int32_t width = static_cast<int32_t>(state.range(0));
  const int32_t height = static_cast<int32_t>(state.range(1));
  const int32_t busy = static_cast<int32_t>(state.range(2));
  char folder[] = "/tmp/kq_media_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr || !host::test::HasEncoder("libx264")) {
    state.SkipWithError("no temporary folder or h264 encoder");
    return;
  }
  host::test::TestClipSpec spec;
  spec.container = "mpegts";
  spec.videoCodec = "libx264";
  spec.videoOptions = "preset=ultrafast";
  spec.audioCodec = "mp2";
  spec.width = width;
  spec.height = height;
  spec.frames = 75;  // 3 s
  spec.gopSize = 25;
  spec.audioSeconds = 3.0;
  const double seconds = 3.0;
  const std::string path = std::string(folder) + "/large.ts";
  if (!host::test::WriteTestClip(path, spec)) {
    state.SkipWithError("cannot write the movie");
    return;
  }
  auto manager = host::SoundManager::Open(host::AudioOutput::kManual);
  if (!manager) {
    state.SkipWithError("no mixer");
    return;
  }
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  double heardShare = 0, lateMean = 0, lateMax = 0, endSeconds = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    for (int32_t c = 0, n = 0; c < CPU_SETSIZE && n < busy; ++c) {
      if (CPU_ISSET(c, &before)) {
        CPU_SET(c, &cores);
        ++n;
      }
    }
    if (busy > 0) sched_setaffinity(0, sizeof cores, &cores);
    std::atomic<bool> stop{false};
    std::vector<std::thread> loops;
    for (int32_t i = 0; i < busy; ++i) {
      loops.emplace_back([&] {
        volatile uint64_t x = 0;
        while (!stop.load(std::memory_order_relaxed)) x = x + 1;
      });
    }
    auto player = host::MediaPlayer::OpenFile(path, host::MediaKind::kAudioAndVideo);
    if (player == nullptr) {
      stop = true;
      for (auto& t : loops) t.join();
      sched_setaffinity(0, sizeof before, &before);
      state.SkipWithError("the movie does not open");
      break;
    }
    std::atomic<int64_t> sounding{0};
    std::thread device = WallClockDevice(*manager, stop, [&sounding](const std::vector<int16_t>& left) {
      sounding += std::count_if(left.begin(), left.end(), [](int16_t v) { return v != 0; });
    });
    player->Start();
    const auto start = std::chrono::steady_clock::now();
    double lateTotal = 0, lateWorst = 0;
    int64_t paints = 0;
    double ended = seconds * 4;
    while (true) {
      std::this_thread::sleep_for(std::chrono::microseconds(33333));
      const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const host::MediaFrame* frame = player->CurrentFrame();
      const int64_t position = player->PositionMicroseconds();
      if (frame != nullptr && position < static_cast<int64_t>(seconds * 1000000)) {
        const double late = static_cast<double>(std::max<int64_t>(position - frame->endMicroseconds, 0)) / 1000.0;
        lateTotal += late;
        lateWorst = std::max(lateWorst, late);
        ++paints;
      }
      if (player->IsDone()) {
        ended = elapsed;
        break;
      }
      if (elapsed > seconds * 4) break;
    }
    stop = true;
    device.join();
    for (auto& t : loops) t.join();
    player.reset();
    sched_setaffinity(0, sizeof before, &before);
    heardShare += static_cast<double>(sounding.load()) / (seconds * host::kMixRate);
    lateMean += paints > 0 ? lateTotal / static_cast<double>(paints) : 0.0;
    lateMax = std::max(lateMax, lateWorst);
    endSeconds += ended;
    ++runs;
  }
  if (runs > 0) {
    state.counters["sound_heard_share"] = heardShare / static_cast<double>(runs);
    state.counters["late_ms_mean"] = lateMean / static_cast<double>(runs);
    state.counters["late_ms_max"] = lateMax;
    state.counters["end_s"] = endSeconds / static_cast<double>(runs);
    state.counters["length_s"] = seconds;
  }
  manager.reset();
  std::remove(path.c_str());
  rmdir(folder);
}
BENCHMARK(BM_MovieFallingBehind)
    ->Args({4096, 4096, 0})
    ->Args({4096, 4096, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
