// Desktop libraries (SDL, X11, FFmpeg, GTK) are reached only through host/;
// everything else in the engine must stay free of their headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/fixtures/test_paths.h"

namespace fs = std::filesystem;

namespace {

// Walks the engine's source folders line by line and reports each line that includes a desktop
// library header. One test runs this search over the real source tree and prints every hit. The
// other runs it over a small made-up tree with planted offenders, so a pattern or a walk that
// stopped finding anything could not pass as a good result.
bool IsSourceFile(const fs::path& p) {
  const std::string ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c";
}

std::vector<std::string> ForbiddenIncludes(const fs::path& root) {
  // The match starts at the line's beginning and allows blanks around the "#", so an include
  // behind "//" is not a hit. Most names are prefixes: "libav" also covers libavcodec and
  // libavformat.
  static const std::regex kForbidden(
      R"(^\s*#\s*include\s*[<"](SDL2?/|SDL[_.]|X11/|libav|libsw|gtk/|gdk/|glib))");
  std::vector<std::string> hits;
  // The host's own tests drive SDL directly; every other test, benchmark and
  // fuzz target goes through the host like the engine does.
  const fs::path hostTests = root / "tests" / "host";
  // Only these folders are searched, so a new top folder goes unchecked until it is added here.
  // Missing ones are skipped, which lets the second test build just a few.
  for (const char* top : {"core", "world", "presentation", "platform", "app", "tests", "bench", "fuzz"}) {
    const fs::path dir = root / top;
    if (!fs::exists(dir)) continue;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
      const fs::directory_entry& entry = *it;
      if (entry.is_directory() && entry.path() == hostTests) {
        // This must come before the iterator moves on, or the walk has already gone into the
        // folder.
        it.disable_recursion_pending();
        continue;
      }
      if (!entry.is_regular_file() || !IsSourceFile(entry.path())) continue;
      std::ifstream in(entry.path());
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        if (std::regex_search(line, kForbidden)) {
          hits.push_back(entry.path().string() + ":" + std::to_string(number) + ": " + line);
        }
      }
    }
  }
  return hits;
}

}  // namespace

TEST(IncludeHygiene, DesktopHeadersOnlyInHost) {
  const std::vector<std::string> hits = ForbiddenIncludes(kqtest::SourceDir());
  std::string report;
  for (const auto& h : hits) report += h + "\n";
  EXPECT_TRUE(hits.empty()) << "desktop headers outside host/:\n" << report;
}

TEST(IncludeHygiene, CheckerSeesAForbiddenInclude) {
  kqtest::TempDir tmp;
  ASSERT_TRUE(kqtest::WriteFileBytes(tmp.Join("core/app/bad.cpp"), "#include <SDL2/SDL.h>\n"));
  ASSERT_TRUE(kqtest::WriteFileBytes(tmp.Join("bench/bad_bench.cpp"), "  # include \"X11/Xlib.h\"\n"));
  ASSERT_TRUE(kqtest::WriteFileBytes(tmp.Join("tests/scene/bad_test.cpp"), "#include <gtk/gtk.h>\n"));
  ASSERT_TRUE(kqtest::WriteFileBytes(tmp.Join("fuzz/bad_fuzz.cpp"), "#include <libavcodec/avcodec.h>\n"));
  ASSERT_TRUE(kqtest::WriteFileBytes(tmp.Join("host/fine.cpp"), "#include <SDL.h>\n"));
  ASSERT_TRUE(kqtest::WriteFileBytes(tmp.Join("tests/host/fine_test.cpp"), "#include <SDL.h>\n"));
  ASSERT_TRUE(kqtest::WriteFileBytes(tmp.Join("core/app/fine.cpp"), "// #include <SDL.h> in a comment\n"));
  auto hits = ForbiddenIncludes(tmp.path());
  std::sort(hits.begin(), hits.end());
  // The walk's order is unspecified, hence the sort. All paths share the temporary root, so they
  // come out as bench, core, fuzz, tests.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_NE(hits[0].find("bench/bad_bench.cpp"), std::string::npos);
  EXPECT_NE(hits[1].find("core/app/bad.cpp"), std::string::npos);
  EXPECT_NE(hits[2].find("fuzz/bad_fuzz.cpp"), std::string::npos);
  EXPECT_NE(hits[3].find("tests/scene/bad_test.cpp"), std::string::npos);
}
