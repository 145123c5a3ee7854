// The host's drawn chooser in a game window on the dummy driver, driven by
// desktop events pushed from its idle callback.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_drawn_chooser.h"
#include "host/host_test_hooks.h"
#include "presentation/window/game_window.h"
#include "tests/fixtures/test_paths.h"

namespace {

// Desktop key codes of the keys the chooser reads.
constexpr int32_t kKeyReturn = 13, kKeyEscape = 27, kKeyBackspace = 8, kKeyTab = 9, kKeyDown = 0x40000051;

class DrawnChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(host::Init(), host::Status::kOk);
    window = std::make_unique<GameWindow>(320, 240, 24, FullscreenMode::kWindowed, MenuBarMode::kHidden, "kq",
                                          NativeHandles{});
    ASSERT_EQ(window->Create(FullscreenMode::kWindowed), kGameWindowOk);
    ASSERT_TRUE(host::CanRunDrawnChooser());
    for (const char* f : {"alpha.sav", "Beta.sav", ".hidden", "sub/inner.sav"}) {
      ASSERT_TRUE(kqtest::WriteFileBytes(tmp.Join(f), "x")) << f;
    }
  }
  void TearDown() override {
    window.reset();
    host::ClearScriptedMessageBoxAnswers();
    host::Shutdown();
  }

  // Runs the chooser with the steps done one per idle call.
  PlatError Run(PlatChooserMode mode, std::vector<std::function<void()>> steps, std::string* chosen,
                const char* defaultName = "") {
    script = std::move(steps);
    next = 0;
    idleAfterScript = 0;
    PlatChooserRequest r{mode, "Choose", tmp.path().c_str(), defaultName, &Idle, this};
    char path[4096];
    const PlatError err = host::RunDrawnChooser(&r, path, sizeof path);
    *chosen = path;
    return err;
  }
  static void Idle(void* user) {
    auto* self = static_cast<DrawnChooserTest*>(user);
    if (self->next < self->script.size()) {
      self->script[self->next++]();
    } else if (++self->idleAfterScript == 500) {
      // A chooser still open long after the script ended is closed, so that a
      // fault fails the test instead of hanging it.
      ADD_FAILURE() << "the chooser did not close";
      host::test::PushKey(self->window->GetHostWindow(), kKeyEscape, true, false, 0);
    }
  }
  std::function<void()> Key(int32_t key) {
    return [this, key] { host::test::PushKey(window->GetHostWindow(), key, true, false, 0); };
  }
  std::function<void()> Type(std::string text) {
    return [this, text] { host::test::PushText(window->GetHostWindow(), text); };
  }
  std::function<void()> Push(int32_t key, bool down, bool repeat = false, uint8_t modifiers = 0) {
    return [this, key, down, repeat, modifiers] {
      host::test::PushKey(window->GetHostWindow(), key, down, repeat, modifiers);
    };
  }
  // A key held for ms milliseconds as the desktop sends it: the press, a
  // repeat every 33 ms once it has been held half a second, the release.
  void Hold(std::vector<std::function<void()>>& steps, int32_t key, int32_t ms) {
    steps.push_back(Push(key, true));
    for (int32_t at = 500; at < ms; at += 33) steps.push_back(Push(key, true, true));
    steps.push_back(Push(key, false));
  }
  // What the desktop still holds for the game once the chooser has closed.
  std::vector<host::Event> Drain() {
    std::vector<host::Event> events;
    host::Event e;
    while (host::PollEvent(e)) events.push_back(e);
    return events;
  }

  kqtest::TempDir tmp;
  std::unique_ptr<GameWindow> window;
  std::vector<std::function<void()>> script;
  size_t next = 0;
  int idleAfterScript = 0;
};

TEST_F(DrawnChooserTest, KeyboardChoices) {
  struct Case {
    const char* what;
    PlatChooserMode mode;
    std::vector<int32_t> keys;
    std::string text;  // typed after the keys, then Return
    PlatError result;
    std::string chosen;  // relative to the start folder
  };
  const Case cases[] = {
      // The list: "..", "sub/", "alpha.sav", "Beta.sav" (folders first, case ignored, hidden left out).
      {"second file", PlatChooserMode::kOpenFile, {kKeyDown, kKeyDown, kKeyDown, kKeyReturn}, "", kPlatErrNone, "Beta.sav"},
      {"into a folder", PlatChooserMode::kOpenFile, {kKeyDown, kKeyReturn, kKeyDown, kKeyReturn}, "", kPlatErrNone,
       "sub/inner.sav"},
      {"cancelled", PlatChooserMode::kOpenFile, {kKeyDown, kKeyEscape}, "", kPlatErrCancelled, ""},
      {"default name", PlatChooserMode::kSave, {kKeyReturn}, "", kPlatErrNone, "save1"},
      {"typed name", PlatChooserMode::kSave, {kKeyBackspace, kKeyBackspace}, "x y\r", kPlatErrNone, "savx y"},
      {"typed path", PlatChooserMode::kSave, {kKeyBackspace, kKeyBackspace, kKeyBackspace, kKeyBackspace, kKeyBackspace},
       "sub/../sub/new\r", kPlatErrNone, "sub/new"},
      {"typed folder, then a name", PlatChooserMode::kSave, {kKeyBackspace, kKeyBackspace, kKeyBackspace, kKeyBackspace,
       kKeyBackspace}, "sub/\rnew\r", kPlatErrNone, "sub/new"},
      {"entered, then cancelled", PlatChooserMode::kOpenFolder, {kKeyDown, kKeyReturn, kKeyEscape}, "",
       kPlatErrCancelled, ""},
      {"a folder", PlatChooserMode::kOpenFolder, {kKeyDown, kKeyTab, kKeyReturn}, "", kPlatErrNone, "sub"},
  };
  for (const Case& c : cases) {
    std::vector<std::function<void()>> steps;
    for (int32_t k : c.keys) steps.push_back(Key(k));
    // Each line of the text typed ends with Return.
    for (size_t start = 0; start < c.text.size();) {
      const size_t end = c.text.find('\r', start);
      steps.push_back(Type(c.text.substr(start, end - start)));
      steps.push_back(Key(kKeyReturn));
      start = end + 1;
    }
    std::string chosen;
    EXPECT_EQ(Run(c.mode, steps, &chosen, "save1"), c.result) << c.what;
    EXPECT_EQ(chosen, c.result == kPlatErrNone ? tmp.Join(c.chosen) : "") << c.what;
  }
}

TEST_F(DrawnChooserTest, ButtonsAnswerClicks) {
  // In a 320 x 240 view the buttons sit at the panel's bottom right: Cancel
  // ends at x 300, OK left of it, both ending at y 220.
  auto click = [this](int32_t x, int32_t y) {
    return [this, x, y] {
      host::test::PushMouseButton(window->GetHostWindow(), 1, true, 1, x, y);
      host::test::PushMouseButton(window->GetHostWindow(), 1, false, 1, x, y);
    };
  };
  std::string chosen;
  EXPECT_EQ(Run(PlatChooserMode::kSave, {click(190, 212)}, &chosen, "save1"), kPlatErrNone);
  EXPECT_EQ(chosen, tmp.Join("save1"));
  EXPECT_EQ(Run(PlatChooserMode::kSave, {click(280, 212)}, &chosen, "save1"), kPlatErrCancelled);
  EXPECT_EQ(chosen, "");
}

TEST_F(DrawnChooserTest, ReplacingAFileIsAskedFirst) {
  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kNo, host::MessageBoxAnswer::kYes});
  std::string chosen;
  std::vector<std::function<void()>> steps = {Key(kKeyBackspace), Key(kKeyBackspace), Key(kKeyBackspace),
                                              Key(kKeyBackspace), Key(kKeyBackspace), Type("alpha.sav"),
                                              Key(kKeyReturn), Key(kKeyReturn)};
  EXPECT_EQ(Run(PlatChooserMode::kSave, steps, &chosen, "save1"), kPlatErrNone);
  EXPECT_EQ(chosen, tmp.Join("alpha.sav"));
  ASSERT_EQ(host::AskedMessageBoxes().size(), 2u);
  EXPECT_EQ(host::AskedMessageBoxes()[0].kind, host::MessageBoxKind::kYesNoWarning);
  EXPECT_EQ(host::AskedMessageBoxes()[0].text, "\"alpha.sav\" already exists.\nDo you want to replace it?");
}

// A proposed name that is a whole path (the game saved last) is taken as it
// stands; a path into a folder that does not exist is refused with a word,
// and the chooser stays open for another name.
TEST_F(DrawnChooserTest, APathInTheNameFieldIsTakenOrRefusedWithAWord) {
  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kYes});
  const std::string kept = tmp.Join("sub/inner.sav");
  std::string chosen;
  EXPECT_EQ(Run(PlatChooserMode::kSave, {Key(kKeyReturn)}, &chosen, kept.c_str()), kPlatErrNone);
  EXPECT_EQ(chosen, kept);
  ASSERT_EQ(host::AskedMessageBoxes().size(), 1u);
  EXPECT_EQ(host::AskedMessageBoxes()[0].text, "\"inner.sav\" already exists.\nDo you want to replace it?");

  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kOk});
  const std::string nowhere = tmp.Join("gone/new.sav");
  std::vector<std::function<void()>> steps = {Key(kKeyReturn)};
  for (size_t i = 0; i < nowhere.size(); ++i) steps.push_back(Key(kKeyBackspace));
  steps.push_back(Type("sub/new.sav"));
  steps.push_back(Key(kKeyReturn));
  EXPECT_EQ(Run(PlatChooserMode::kSave, steps, &chosen, nowhere.c_str()), kPlatErrNone);
  EXPECT_EQ(chosen, tmp.Join("sub/new.sav"));
  ASSERT_EQ(host::AskedMessageBoxes().size(), 1u);
  EXPECT_EQ(host::AskedMessageBoxes()[0].kind, host::MessageBoxKind::kOk);
  EXPECT_EQ(host::AskedMessageBoxes()[0].text, "\"" + nowhere + "\"\nThis folder does not exist.");

  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kOk});
  EXPECT_EQ(Run(PlatChooserMode::kOpenFile, {Type("missing.sav"), Key(kKeyReturn), Key(kKeyEscape)}, &chosen),
            kPlatErrCancelled);
  ASSERT_EQ(host::AskedMessageBoxes().size(), 1u);
  EXPECT_EQ(host::AskedMessageBoxes()[0].text, "\"" + tmp.Join("missing.sav") + "\"\nThis file does not exist.");
}

TEST_F(DrawnChooserTest, TheViewComesBackAndACloseRequestStillArrives) {
  const host::WindowId id = window->GetHostWindow();
  const std::vector<uint8_t> before = host::test::LastPicture(id);
  std::vector<uint8_t> during;
  std::string chosen;
  std::vector<std::function<void()>> steps = {
      [&] { during = host::test::LastPicture(id); },
      [&] { host::test::PushWindowEvent(id, host::test::WindowEventKind::kClose); }};
  EXPECT_EQ(Run(PlatChooserMode::kOpenFile, steps, &chosen), kPlatErrCancelled);
  EXPECT_NE(during, before) << "the chooser was not drawn";
  EXPECT_EQ(host::test::LastPicture(id), before);
  host::Event e;
  bool closeSeen = false;
  while (host::PollEvent(e)) closeSeen |= e.kind == host::EventKind::kCloseRequest;
  EXPECT_TRUE(closeSeen);
}

TEST_F(DrawnChooserTest, ATooSmallAnswerBufferIsRefused) {
  script = {Key(kKeyReturn)};
  next = 0;
  idleAfterScript = 0;
  PlatChooserRequest r{PlatChooserMode::kSave, "Save", tmp.path().c_str(), "a-rather-long-name", &Idle, this};
  char path[8];
  EXPECT_EQ(host::RunDrawnChooser(&r, path, sizeof path), kPlatErrIO);
  EXPECT_EQ(path[0], '\0');
}

TEST(DrawnChooserWithoutWindow, CannotRun) {
  ASSERT_EQ(host::Init(), host::Status::kOk);
  EXPECT_FALSE(host::CanRunDrawnChooser());
  PlatChooserRequest r{PlatChooserMode::kOpenFile, "Open", "/", "", nullptr, nullptr};
  char path[64] = "junk";
  EXPECT_EQ(host::RunDrawnChooser(&r, path, sizeof path), kPlatErrFailed);
  EXPECT_EQ(path[0], '\0');
  host::Shutdown();
}

// One press, one action: Return held from 100 ms to a second acts once on a
// folder row, a file row and each button; an arrow held steps the list on
// its press and each repeat; repeats of a Return pressed before the chooser
// opened choose nothing.
TEST_F(DrawnChooserTest, HeldKeysActOnThePressAndOnlyTheListFollowsTheRepeats) {
  // The list: "..", "sub/", "alpha.sav", "Beta.sav".
  struct Case {
    const char* what;
    PlatChooserMode mode;
    std::vector<std::pair<int32_t, int32_t>> holds;  // key, milliseconds
    PlatError result;
    std::string chosen;
  };
  const int32_t up = 0x40000052;
  const Case cases[] = {
      {"Return on a folder row enters it once", PlatChooserMode::kOpenFile,
       {{kKeyDown, 100}, {kKeyReturn, 1000}, {kKeyDown, 100}, {kKeyReturn, 100}}, kPlatErrNone, "sub/inner.sav"},
      {"Return on a file row", PlatChooserMode::kOpenFile, {{kKeyDown, 100}, {kKeyDown, 100}, {kKeyReturn, 1000}},
       kPlatErrNone, "alpha.sav"},
      {"Down held steps on each repeat", PlatChooserMode::kOpenFile, {{kKeyDown, 600}, {kKeyReturn, 100}},
       kPlatErrNone, "Beta.sav"},
      {"Up held steps back on each repeat", PlatChooserMode::kOpenFile,
       {{kKeyDown, 600}, {up, 520}, {kKeyReturn, 300}, {kKeyDown, 100}, {kKeyReturn, 100}}, kPlatErrNone,
       "sub/inner.sav"},
      {"Return on Save saves once", PlatChooserMode::kSave, {{kKeyTab, 100}, {kKeyReturn, 1000}}, kPlatErrNone,
       "save1"},
      {"Return on Cancel", PlatChooserMode::kOpenFile,
       {{kKeyTab, 100}, {kKeyTab, 100}, {kKeyTab, 100}, {kKeyReturn, 800}}, kPlatErrCancelled, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::function<void()>> steps;
    for (const auto& [key, ms] : c.holds) Hold(steps, key, ms);
    std::string chosen;
    EXPECT_EQ(Run(c.mode, steps, &chosen, "save1"), c.result) << c.what;
    EXPECT_EQ(chosen, c.result == kPlatErrNone ? tmp.Join(c.chosen) : "") << c.what;
    Drain();
  }
  // Return went down before the chooser opened (it answered the question
  // that opened it): its repeats save nothing over the proposed name.
  std::vector<std::function<void()>> steps;
  for (int32_t i = 0; i < 8; ++i) steps.push_back(Push(kKeyReturn, true, true));
  steps.push_back(Push(kKeyReturn, false));
  steps.push_back(Push(kKeyEscape, true));
  std::string chosen;
  EXPECT_EQ(Run(PlatChooserMode::kSave, steps, &chosen, "save1"), kPlatErrCancelled);
  Drain();
}

// Keys let go inside the chooser are let go in the game: the key-ups come
// after it, in order, and none of its presses does.
TEST_F(DrawnChooserTest, KeysLetGoInsideTheChooserAreHandedBack) {
  const int32_t right = 0x4000004F, ctrl = 0x400000E0;
  std::string chosen;
  EXPECT_EQ(Run(PlatChooserMode::kOpenFile,
                {Push(right, false), Push(ctrl, false), Push(kKeyDown, true), Push(kKeyEscape, true)}, &chosen),
            kPlatErrCancelled);
  std::vector<uint16_t> ups;
  for (const host::Event& e : Drain()) {
    EXPECT_NE(e.kind, host::EventKind::kKeyDown);
    if (e.kind == host::EventKind::kKeyUp) ups.push_back(e.virtualKey);
  }
  EXPECT_EQ(ups, (std::vector<uint16_t>{0x27, 0x11}));
}

// Names as the disk holds them, in four scripts and one that is not UTF-8:
// each shows (a replacement mark for the bytes that are no character), is
// chosen in the list and opens by its bytes, and a typed name is kept whole.
TEST_F(DrawnChooserTest, NamesInEveryScriptAreShownChosenAndTypedAsTheDiskHoldsThem) {
  const std::vector<std::string> names = {"\xC5\xBC\xC3\xB3\xC5\x82w.sav",        // Polish
                                          "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0.sav",  // Cyrillic
                                          "\xE5\xAD\x98\xE6\xA1\xA3.sav",          // CJK
                                          "\xCE\xB1\xCE\xB2.sav",                  // Greek
                                          "caf\xE9.sav"};                          // Latin-1 bytes
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    kqtest::TempDir only;
    ASSERT_TRUE(kqtest::WriteFileBytes(only.Join(name), "x"));
    // The list holds ".." and the one file.
    script = {Key(kKeyDown), Key(kKeyReturn)};
    next = 0;
    idleAfterScript = 0;
    PlatChooserRequest r{PlatChooserMode::kOpenFile, "Open", only.path().c_str(), "", &Idle, this};
    char path[4096];
    EXPECT_EQ(host::RunDrawnChooser(&r, path, sizeof path), kPlatErrNone);
    EXPECT_EQ(std::string(path), only.Join(name));
    Drain();
  }
  // Typed: the letters come as the desktop's text input sends them.
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    std::vector<std::function<void()>> steps(5, Key(kKeyBackspace));
    steps.push_back(Type(names[i].substr(0, names[i].size() - 4)));
    steps.push_back(Key(kKeyReturn));
    std::string chosen;
    EXPECT_EQ(Run(PlatChooserMode::kSave, steps, &chosen, "save1"), kPlatErrNone);
    EXPECT_EQ(chosen, tmp.Join(names[i].substr(0, names[i].size() - 4)));
    Drain();
  }
}

// The replace question is a box drawn in the window: Return answers its
// focused button, No at first, and Tab or an arrow moves to Yes.
TEST_F(DrawnChooserTest, TheReplaceQuestionAnswersItsFocusedButton) {
  const int32_t left = 0x40000050;
  struct Case {
    const char* what;
    std::vector<int32_t> keys;  // in the question, then Return
    PlatError result;
  };
  const Case cases[] = {
      {"Return alone answers No", {}, kPlatErrCancelled},
      {"Tab, then Return, answers Yes", {kKeyTab}, kPlatErrNone},
      {"Left, then Return, answers Yes", {left}, kPlatErrNone},
      {"Tab twice comes back to No", {kKeyTab, kKeyTab}, kPlatErrCancelled},
  };
  // The box drawn in the window answers here, not a scripted answer.
  host::ClearScriptedMessageBoxAnswers();
  for (const Case& c : cases) {
    // The second save: the name proposed is the file saved before.
    std::vector<std::function<void()>> steps;
    Hold(steps, kKeyReturn, 100);
    for (const int32_t key : c.keys) Hold(steps, key, 100);
    Hold(steps, kKeyReturn, 700);
    // After No the chooser is still open.
    steps.push_back(Push(kKeyEscape, true));
    std::string chosen;
    EXPECT_EQ(Run(PlatChooserMode::kSave, steps, &chosen, "alpha.sav"), c.result) << c.what;
    EXPECT_EQ(chosen, c.result == kPlatErrNone ? tmp.Join("alpha.sav") : "") << c.what;
    Drain();
  }
}

// A folder that cannot be read is said and not entered; a name too long
// for the disk is the file layer's to refuse.
TEST_F(DrawnChooserTest, AFolderThatCannotBeReadIsSaid) {
  const std::string locked = tmp.Join("sub");
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  if (DIR* d = ::opendir(locked.c_str())) {
    ::closedir(d);
    ::chmod(locked.c_str(), 0755);
    GTEST_SKIP() << "this user reads every folder";
  }
  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kOk});
  std::string chosen;
  EXPECT_EQ(Run(PlatChooserMode::kOpenFile, {Key(kKeyDown), Key(kKeyReturn), Key(kKeyDown), Key(kKeyReturn)},
                &chosen),
            kPlatErrNone);
  ::chmod(locked.c_str(), 0755);
  EXPECT_EQ(chosen, tmp.Join("alpha.sav")) << "the folder shown stayed";
  ASSERT_EQ(host::AskedMessageBoxes().size(), 1u);
  EXPECT_EQ(host::AskedMessageBoxes()[0].text, "\"" + locked + "\"\nThis folder cannot be read.");
}

}  // namespace
