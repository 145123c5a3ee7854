// File choosers: the platform's side with a scripted chooser, and the host's
// zenity and kdialog runner with fake programs on PATH (no real chooser opens).
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/host_file_chooser.h"
#include "host/host_message_box.h"
#include "tests/fixtures/allow_outside_programs.h"
#include "tests/platform_files/files_test_support.h"

namespace filestest {
namespace {

// Holds both directions of a scripted call: the test sets result and answer before it runs, and
// the chooser fills in the rest from the request for the test to compare.
struct Script {
  PlatError result = kPlatErrNone;
  std::string answer;
  PlatChooserMode mode = PlatChooserMode::kOpenFile;
  std::string title, start, defaultName;
  int calls = 0;
};
// A global because the chooser is installed as a plain function and the request offers no pointer
// for the chooser's own state. SetUp resets it so no test sees an earlier one's values.
Script gScript;

// Plays the user. It copies the request's texts into strings, so a test can compare them after the
// platform call has returned.
PlatError ScriptedChooser(const PlatChooserRequest* r, char* path, size_t size) {
  ++gScript.calls;
  gScript.mode = r->mode;
  gScript.title = r->title;
  gScript.start = r->startFolder;
  gScript.defaultName = r->defaultName;
  // Runs once per call, before the result is looked at. There is no null check, so the platform
  // has to supply a callable idle function even when the test has set none.
  r->idle(r->idleUser);
  // On an error the path buffer stays unwritten, so the caller must not read a choice from it.
  if (gScript.result != kPlatErrNone) return gScript.result;
  std::snprintf(path, size, "%s", gScript.answer.c_str());
  return kPlatErrNone;
}

class FileChooserTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    gScript = Script{};
    PlatSetFileChooser(ScriptedChooser);
  }
  // The idle hook may still point at a counter local to the test body, which is gone by now, so
  // both hooks are removed before the base class cleans up.
  void TearDown() override {
    PlatSetFileChooser(nullptr);
    PlatSetFileChooserIdle(nullptr, nullptr);
    FilesTest::TearDown();
  }
  // Where the platform is expected to keep saves: kq/saves below XDG_DATA_HOME.
  std::string Saves() const { return tmp_.path() + "/data/kq/saves"; }
  // Initialised during construction, so the variable is in place before SetUp runs. It can use
  // tmp_ because base class members are built first.
  ScopedEnv data_{"XDG_DATA_HOME", (tmp_.path() + "/data").c_str()};
};

TEST_F(FileChooserTest, CancellingLeavesEverythingCleared) {
  gScript.result = kPlatErrCancelled;
  struct stat st;
  // The folder has to be missing here, otherwise the check that the platform made it would prove
  // nothing.
  ASSERT_NE(::stat(Saves().c_str(), &st), 0);
  // Starts from values that no cleared result has (99, "junk", 1), so the checks for 0 and "" show
  // that the call really wrote them.
  PlatDirRef ref = 99;
  char name[256] = "junk";
  uint8_t exists = 1;
  EXPECT_EQ(PlatChooseFileToOpen(nullptr, PlatChooseKind::kFile, 0, &ref, name), kPlatErrCancelled);
  EXPECT_EQ(ref, 0);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(PlatChooseFileToSave("", "game.sav", &exists, &ref, name), kPlatErrCancelled);
  EXPECT_EQ(ref, 0);
  EXPECT_EQ(exists, 0);
  // The chooser starts in the saves folder, made when it was missing.
  EXPECT_EQ(gScript.start, Saves());
  ASSERT_EQ(::stat(Saves().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // With no chooser installed, the call ends just as if the user had cancelled.
  PlatSetFileChooser(nullptr);
  EXPECT_EQ(PlatChooseFileToOpen(nullptr, PlatChooseKind::kFile, 0, &ref, name), kPlatErrCancelled);
}

TEST_F(FileChooserTest, OpeningGivesTheFoldersReferenceAndTheName) {
  int idles = 0;
  PlatSetFileChooserIdle([](void* user) { ++*static_cast<int*>(user); }, &idles);
  Write("data/kq/saves/game.sav", "saved");
  gScript.answer = Saves() + "/game.sav";
  PlatDirRef ref = 0;
  char name[256];
  // An empty title is replaced by the default for the kind of choice. The folder choice below
  // passes null and gets its own default.
  ASSERT_EQ(PlatChooseFileToOpen("", PlatChooseKind::kFile, 0, &ref, name), kPlatErrNone);
  EXPECT_EQ(gScript.title, "Select a file");
  EXPECT_EQ(gScript.start, Saves());
  EXPECT_EQ(idles, 1);
  EXPECT_TRUE(PlatIsFileSpec(ref));
  EXPECT_STREQ(name, "game.sav");
  PlatStream* s = nullptr;
  // The reference stands for the folder and the name for the file in it, so the two together must
  // open what was chosen.
  ASSERT_EQ(PlatOpenFile(ref, name, PlatAccess::kRead, &s), kPlatErrNone);
  EXPECT_EQ(ReadAll(s), "saved");
  PlatCloseFile(s);
  PlatCloseDirRef(ref);
  // A folder choice gives no name.
  gScript.answer = Saves();
  strcpy(name, "junk");
  ASSERT_EQ(PlatChooseFileToOpen(nullptr, PlatChooseKind::kFolder, 0, &ref, name), kPlatErrNone);
  EXPECT_EQ(gScript.mode, PlatChooserMode::kOpenFolder);
  EXPECT_EQ(gScript.title, "Select a folder");
  EXPECT_STREQ(name, "");
  char path[kPlatMaxPath + 1];
  // With a null name the call gives the path of the reference itself, here the chosen folder.
  ASSERT_EQ(PlatGetFullPath(ref, nullptr, path, sizeof path), kPlatErrNone);
  EXPECT_EQ(std::string(path), Saves());
  PlatCloseDirRef(ref);
  // A chooser can hand back a file that is not there. Opening then fails, and ref is cleared, so
  // there is nothing to close.
  gScript.answer = Saves() + "/gone.sav";
  EXPECT_EQ(PlatChooseFileToOpen("Load", PlatChooseKind::kFile, 0, &ref, name), kPlatErrNoFile);
  EXPECT_EQ(gScript.title, "Load");
  EXPECT_EQ(ref, 0);
}

std::string Repeated(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

TEST_F(FileChooserTest, SavingSaysWhetherTheFileReallyExists) {
  Write("data/kq/saves/old.sav", "x");
  // In the last row 128 letters of two bytes make 256 bytes on disk, one more than the usual limit
  // of 255 for a file name, although the game would count 128.
  struct Case {
    std::string answer;
    PlatError error;
    uint8_t exists;
  } cases[] = {
      {Saves() + "/old.sav", kPlatErrNone, 1},
      {Saves() + "/new.sav", kPlatErrNone, 0},
      {Saves() + "/missing/new.sav", kPlatErrNoPath, 0},
      // 128 letters that are one byte each to the game and two on disk.
      {Saves() + "/" + Repeated("\xC3\xA9", 128), kPlatErrNameTooLong, 0},
  };
  for (const Case& c : cases) {
    gScript.answer = c.answer;
    PlatDirRef ref = 0;
    char name[256];
    // 9 is neither answer, so both 0 and 1 must have been written by the call, also on the rows
    // that fail.
    uint8_t exists = 9;
    EXPECT_EQ(PlatChooseFileToSave(nullptr, "default.sav", &exists, &ref, name), c.error) << c.answer;
    EXPECT_EQ(exists, c.exists) << c.answer;
    EXPECT_EQ(gScript.title, "Save As");
    EXPECT_EQ(gScript.defaultName, "default.sav");
    EXPECT_EQ(gScript.mode, PlatChooserMode::kSave);
    if (c.error == kPlatErrNone) {
      EXPECT_STREQ(name, c.answer.substr(c.answer.find_last_of('/') + 1).c_str());
      PlatCloseDirRef(ref);
    }
  }
}

// The host's runner, with fake chooser programs that record their arguments.
class HostChooserTest : public ::testing::Test {
 protected:
  // Each test starts with a chooser that has handed back nothing yet.
  void SetUp() override { host::RemoveFileChooser(); }
  void TearDown() override { host::RemoveFileChooser(); }
  // Writes an executable shell script into the folder that PATH names. Using the same name again
  // replaces the program, which lets a test change the answer between runs.
  void Program(const std::string& name, const std::string& body) {
    std::string path = bin_.Join(name);
    ASSERT_TRUE(kqtest::WriteFileBytes(path, "#!/bin/sh\n" + body));
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }
  // Gives one entry per line. Text after the last newline would be dropped, but Record ends each
  // argument with one. Several runs come back as one list, in order.
  std::vector<std::string> Args() const {
    std::string text = kqtest::ReadFileBytes(bin_.Join("args"));
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      out.push_back(text.substr(start, end - start));
    }
    return out;
  }
  // printf repeats its format for each argument, giving one line apiece. The file is appended to,
  // so a second run inside one call shows up too, and tests unlink it to start afresh.
  std::string Record() const { return "printf '%s\\n' \"$@\" >> " + bin_.Join("args") + "\n"; }
  // Runs one request with a title in the game's single-byte letters: \xE9 must reach the program
  // as \xC3\xA9. The path starts as "junk", so an empty result after a cancel shows that the
  // runner cleared it.
  PlatError Run(PlatChooserMode mode, const char* defaultName, std::string* chosen) {
    idles_ = 0;
    PlatChooserRequest r{mode, "Save \xE9", "/start", defaultName, [](void* u) { ++*static_cast<int*>(u); }, &idles_};
    char path[kPlatMaxPath + 1] = "junk";
    PlatError err = host::RunFileChooser(&r, path, sizeof path);
    *chosen = path;
    return err;
  }
  kqtest::TempDir bin_;
  kqtest::AllowOutsidePrograms allow_;
  // Must be declared after bin_, since members are built in that order. PATH holds this folder
  // alone, so an installed chooser is not found by name.
  ScopedEnv path_{"PATH", bin_.path().c_str()};
  int idles_ = 0;
};

TEST_F(HostChooserTest, ZenityGetsAnArgumentVectorAndItsAnswerIsUsed) {
  // The answer has spaces, a semicolon and $(x) to show that it comes back untouched; the single
  // quotes keep the fake's own shell from expanding it. The sleep leaves time for idle calls, and
  // has a full path because PATH has no system folders.
  Program("zenity", Record() + "/bin/sleep 0.05; echo '/chosen/it has spaces;$(x).sav'\n");
  std::string chosen;
  ASSERT_EQ(Run(PlatChooserMode::kSave, "my game.sav", &chosen), kPlatErrNone);
  EXPECT_EQ(chosen, "/chosen/it has spaces;$(x).sav");
  EXPECT_GE(idles_, 2);  // the idle callback kept running while the chooser was open
  EXPECT_EQ(Args(), (std::vector<std::string>{"--file-selection", "--title=Save \xC3\xA9", "--save",
                                              "--confirm-overwrite", "--filename=/start/my game.sav"}));
  ::unlink(bin_.Join("args").c_str());
  // An empty default name leaves the start folder with its trailing slash.
  ASSERT_EQ(Run(PlatChooserMode::kOpenFolder, "", &chosen), kPlatErrNone);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--file-selection", "--title=Save \xC3\xA9", "--directory",
                                              "--filename=/start/"}));
  Program("zenity", "exit 1\n");
  EXPECT_EQ(Run(PlatChooserMode::kOpenFile, "", &chosen), kPlatErrCancelled);
  EXPECT_EQ(chosen, "");
}

// zenity is told to confirm overwriting itself; with kdialog the question comes from the host's
// message box.
TEST_F(HostChooserTest, KdialogAsksBeforeReplacingAFile) {
  kqtest::TempDir saves;
  ASSERT_TRUE(kqtest::WriteFileBytes(saves.Join("old.sav"), "x"));
  Program("kdialog", Record() + "echo " + saves.Join("old.sav") + "\n");
  // The host's Yes/No box is answered No, then Yes: the user chooses again in between.
  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kNo, host::MessageBoxAnswer::kYes});
  std::string chosen;
  // The fake gives old.sav both times: the first is answered No, so the program runs again, and
  // the second is answered Yes and returned. That makes two runs of four arguments in the record.
  ASSERT_EQ(Run(PlatChooserMode::kSave, "old.sav", &chosen), kPlatErrNone);
  EXPECT_EQ(chosen, saves.Join("old.sav"));
  EXPECT_EQ(Args(), (std::vector<std::string>{"--title", "Save \xC3\xA9", "--getsavefilename", "/start/old.sav",
                                              "--title", "Save \xC3\xA9", "--getsavefilename",
                                              saves.Join("old.sav")}));  // again, from the folder chosen
  ASSERT_EQ(host::AskedMessageBoxes().size(), 2u);
  EXPECT_EQ(host::AskedMessageBoxes()[0].kind, host::MessageBoxKind::kYesNoWarning);
  EXPECT_NE(host::AskedMessageBoxes()[0].text.find("\"old.sav\" already exists"), std::string::npos);
  // A new name is not asked about; opening starts on the file chosen last,
  // or in the start folder when that file's folder is gone.
  host::SetScriptedMessageBoxAnswers({});
  ::unlink(bin_.Join("args").c_str());
  Program("kdialog", Record() + "echo " + saves.Join("new.sav") + "\n");
  ASSERT_EQ(Run(PlatChooserMode::kSave, "new.sav", &chosen), kPlatErrNone);
  EXPECT_EQ(chosen, saves.Join("new.sav"));
  // Setting a new script also emptied the record of boxes, so the two from the first part do not
  // count here.
  EXPECT_TRUE(host::AskedMessageBoxes().empty());
  ::unlink(bin_.Join("args").c_str());
  ASSERT_EQ(Run(PlatChooserMode::kOpenFile, "", &chosen), kPlatErrNone);
  // The fake never created new.sav, so starting there depends on its folder existing, not on the
  // file.
  EXPECT_EQ(Args(), (std::vector<std::string>{"--title", "Save \xC3\xA9", "--getopenfilename", saves.Join("new.sav")}));
  ::unlink(bin_.Join("args").c_str());
  Program("kdialog", Record() + "echo /gone/new.sav\n");
  // This run makes /gone/new.sav the last choice. Its arguments are thrown away; the next run
  // shows the fallback to the start folder.
  ASSERT_EQ(Run(PlatChooserMode::kOpenFile, "", &chosen), kPlatErrNone);
  ::unlink(bin_.Join("args").c_str());
  ASSERT_EQ(Run(PlatChooserMode::kOpenFile, "", &chosen), kPlatErrNone);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--title", "Save \xC3\xA9", "--getopenfilename", "/start/"}));
  ::unlink(bin_.Join("args").c_str());
  ASSERT_EQ(Run(PlatChooserMode::kOpenFolder, "", &chosen), kPlatErrNone);
  EXPECT_EQ(Args(), (std::vector<std::string>{"--title", "Save \xC3\xA9", "--getexistingdirectory", "/start"}));
  host::ClearScriptedMessageBoxAnswers();
}

// The name proposed goes to the program as the disk would hold it, and the
// question before a file is replaced names it so: a name in another script
// is UTF-8 already, one of the game's own letters is made UTF-8.
TEST_F(HostChooserTest, NamesGoToTheProgramAndTheQuestionAsTheDiskHoldsThem) {
  kqtest::TempDir saves;
  struct Row {
    const char* proposed;  // the game's name
    std::string disk;      // the same name on disk
  };
  // In the second row \xE9 followed by a dot is not valid UTF-8, so it is converted to \xC3\xA9.
  // The first row's byte pairs are valid and pass unchanged.
  const Row rows[] = {
      {"\xD0\x94\xD0\xBE\xD0\xBC.sav", "\xD0\x94\xD0\xBE\xD0\xBC.sav"},  // Cyrillic
      {"Caf\xE9.sav", "Caf\xC3\xA9.sav"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.disk);
    // The file has to exist, or the kdialog run would not ask about replacing it.
    ASSERT_TRUE(kqtest::WriteFileBytes(saves.Join(row.disk), "x"));
    // One program at a time is in the folder, so the test does not depend on which of the two the
    // runner prefers.
    Program("zenity", Record() + "exit 1\n");
    std::string chosen;
    ::unlink(bin_.Join("args").c_str());
    EXPECT_EQ(Run(PlatChooserMode::kSave, row.proposed, &chosen), kPlatErrCancelled);
    EXPECT_EQ(Args().back(), "--filename=/start/" + row.disk);
    ::unlink(bin_.Join("zenity").c_str());
    ::unlink(bin_.Join("args").c_str());
    Program("kdialog", Record() + "echo '" + saves.Join(row.disk) + "'\n");
    host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kYes});
    ASSERT_EQ(Run(PlatChooserMode::kSave, row.proposed, &chosen), kPlatErrNone);
    EXPECT_EQ(chosen, saves.Join(row.disk));
    // By the second row a file in saves has already been chosen, yet saving still starts at /start
    // with the proposed name. The last choice moves the start for opening, not for a new save.
    EXPECT_EQ(Args(), (std::vector<std::string>{"--title", "Save \xC3\xA9", "--getsavefilename", "/start/" + row.disk}));
    ASSERT_EQ(host::AskedMessageBoxes().size(), 1u);
    EXPECT_EQ(host::AskedMessageBoxes()[0].shown, "\"" + row.disk + "\" already exists.\nDo you want to replace it?");
    ::unlink(bin_.Join("kdialog").c_str());
  }
  host::ClearScriptedMessageBoxAnswers();
}

TEST_F(HostChooserTest, ScriptedAnswersOpenNoChooserAndAskBeforeReplacing) {
  // A zenity on PATH that would record a call: a script must never reach it.
  Program("zenity", Record() + "echo /never\n");
  kqtest::TempDir saves;
  ASSERT_TRUE(kqtest::WriteFileBytes(saves.Join("old.sav"), "x"));
  host::SetScriptedMessageBoxAnswers({host::MessageBoxAnswer::kNo, host::MessageBoxAnswer::kYes});
  // Four answers serve three runs: new.sav, the empty one, then old.sav twice because the first is
  // refused with No. The fourth run finds none left.
  host::SetScriptedChooserAnswers({saves.Join("new.sav"), "", saves.Join("old.sav"), saves.Join("old.sav")});
  struct Row {
    PlatChooserMode mode;
    PlatError error;
    std::string chosen;
  } rows[] = {
      {PlatChooserMode::kSave, kPlatErrNone, saves.Join("new.sav")},  // a new name is not asked about
      {PlatChooserMode::kOpenFile, kPlatErrCancelled, ""},            // an empty answer cancels
      {PlatChooserMode::kSave, kPlatErrNone, saves.Join("old.sav")},  // No, then the next answer and Yes
      {PlatChooserMode::kOpenFile, kPlatErrCancelled, ""},            // the answers are used up
  };
  for (const Row& row : rows) {
    std::string chosen;
    EXPECT_EQ(Run(row.mode, "game.sav", &chosen), row.error);
    EXPECT_EQ(chosen, row.chosen);
  }
  EXPECT_FALSE(std::filesystem::exists(bin_.Join("args")));
  // One record per request: the second round after No adds none, and the run without an answer is
  // still recorded.
  ASSERT_EQ(host::AskedChoosers().size(), 4u);
  EXPECT_EQ(host::AskedChoosers()[0].mode, PlatChooserMode::kSave);
  // The record keeps the title as the game passed it, not converted to UTF-8.
  EXPECT_EQ(host::AskedChoosers()[0].title, "Save \xE9");
  EXPECT_EQ(host::AskedChoosers()[0].startFolder, "/start");
  EXPECT_EQ(host::AskedChoosers()[0].defaultName, "game.sav");
  // Both questions come from the third run, the one that picks an existing file.
  ASSERT_EQ(host::AskedMessageBoxes().size(), 2u);
  EXPECT_NE(host::AskedMessageBoxes()[0].text.find("\"old.sav\" already exists"), std::string::npos);
  host::ClearScriptedChooserAnswers();
  host::ClearScriptedMessageBoxAnswers();
  EXPECT_TRUE(host::AskedChoosers().empty());
}

// PATH names an empty folder here. Both runs end as cancelled, but the message naming zenity
// appears for the first alone.
TEST_F(HostChooserTest, WithoutAChooserProgramTheUserIsToldOnce) {
  host::SetScriptedMessageBoxAnswers({});
  std::string chosen;
  EXPECT_EQ(Run(PlatChooserMode::kOpenFile, "", &chosen), kPlatErrCancelled);
  EXPECT_EQ(Run(PlatChooserMode::kSave, "a.sav", &chosen), kPlatErrCancelled);
  ASSERT_EQ(host::AskedMessageBoxes().size(), 1u);
  EXPECT_NE(host::AskedMessageBoxes()[0].text.find("zenity"), std::string::npos);
  host::ClearScriptedMessageBoxAnswers();
}

}  // namespace
}  // namespace filestest
