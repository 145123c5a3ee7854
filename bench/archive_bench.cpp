// Mounting a packed data archive of 5000 members and opening each, paired
// with reading the same member bytes from the same file with plain POSIX reads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "core/data/data_archive.h"
#include "core/data/data_files.h"
#include "platform/files/plat_files.h"

namespace {

constexpr int kMembers = 5000;

struct BenchArchive {
  std::string path;
  std::vector<std::string> names;
  std::vector<std::pair<uint64_t, uint32_t>> ranges;  // byte offset, size
};

void Put16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v));
}
void Put32(std::string& s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>(v >> shift));
}

// Writes the archive once: one folder "items" of members of 100 to 2000 bytes.
const BenchArchive& Archive() {
  static BenchArchive archive = [] {
    BenchArchive a;
    char tmpl[] = "/tmp/kqbench-archive-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    a.path = tmpl;
    std::vector<std::string> names = {"items"};
    for (int i = 0; i < kMembers; ++i) names.push_back("member" + std::to_string(i) + ".itm");
    std::string out;
    Put16(out, static_cast<uint32_t>(names.size()));
    for (const std::string& n : names) {
      out.push_back(static_cast<char>(n.size()));
      for (size_t j = 0; j < n.size(); ++j) out.push_back(static_cast<char>(static_cast<uint8_t>(n[j]) - (j + 1)));
    }
    while (out.size() % 4 != 0) out.push_back(0);
    Put16(out, 1);
    Put16(out, 0);
    Put16(out, kMembers);
    const size_t entries = out.size();
    out.append(size_t{kMembers} * 10, '\0');
    for (int i = 0; i < kMembers; ++i) {
      while (out.size() % 4 != 0) out.push_back(0);
      const uint32_t size = 100 + static_cast<uint32_t>(i * 37 % 1900);
      std::string entry;
      Put16(entry, static_cast<uint32_t>(i + 1));
      Put32(entry, static_cast<uint32_t>(out.size() / 4));
      Put32(entry, size);
      out.replace(entries + size_t(i) * 10, 10, entry);
      a.ranges.emplace_back(out.size(), size);
      a.names.push_back("items/" + names[size_t(i) + 1]);
      out.append(size, static_cast<char>('a' + i % 26));
    }
    std::ofstream(a.path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    std::atexit([] { std::remove(Archive().path.c_str()); });
    return a;
  }();
  return archive;
}

// The baseline: the same bytes read with open, pread and close, knowing where
// each member lies. Returns the bytes read, or -1 on a short read.
int64_t PosixReadAll(const BenchArchive& a) {
  int64_t bytes = 0;
  const int fd = open(a.path.c_str(), O_RDONLY);
  for (const auto& [offset, size] : a.ranges) {
    std::vector<char> copy(size);
    if (pread(fd, copy.data(), size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) {
      bytes = -1;
      break;
    }
    bytes += size;
    benchmark::DoNotOptimize(copy.data());
  }
  close(fd);
  return bytes;
}

// Each iteration reads the members with plain POSIX reads, then mounts the
// archive and opens every member, so both sides of a pair see the machine
// alike; the counter posix_over_ours is the median of the pairs' time ratios
// (below 1: ours is slower than the plain reads).
void BM_ArchiveMountAndOpenAll(benchmark::State& state) {
  PlatInitFiles();
  const BenchArchive& a = Archive();
  int64_t bytes = 0;
  benchpair::PairedRatios pairs;
  for (auto _ : state) {
    const double baseline = benchpair::PairedRatios::Time(1, [&] {
      if (PosixReadAll(a) < 0) state.SkipWithError("short read");
    });
    const double ours = benchpair::PairedRatios::Time(1, [&] {
      SetScenarioArchive(std::make_unique<DataArchive>(a.path));
      for (const std::string& name : a.names) {
        DataStream* s = OpenDataFile(name);
        if (s == nullptr) {
          state.SkipWithError("member not found");
          break;
        }
        bytes += s->GetLength();
        benchmark::DoNotOptimize(s->ReadByte());
        CloseDataFile(s);
      }
      RemoveScenarioArchive();
    });
    pairs.Add(ours, baseline);
    state.SetIterationTime(ours);
  }
  pairs.Report(state, "posix_over_ours");
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ArchiveMountAndOpenAll)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PosixReadAllMembers(benchmark::State& state) {
  const BenchArchive& a = Archive();
  int64_t bytes = 0;
  for (auto _ : state) {
    const int64_t n = PosixReadAll(a);
    if (n < 0) {
      state.SkipWithError("short read");
      break;
    }
    bytes += n;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PosixReadAllMembers)->Unit(benchmark::kMillisecond);

}  // namespace
