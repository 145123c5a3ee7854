// The drawn chooser: a modal loop over the host's events that composes its
// panel over a darkened copy of the game view and presents it; the view's
// last picture comes back when it closes. Names are shown, typed and chosen
// as the disk holds them.
#include "host/host_drawn_chooser.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_drawn_panel.h"
#include "host/host_message_box.h"
#include "host/host_state.h"
#include "host/host_text.h"
#include "host/host_text_renderer.h"
#include "platform/files/plat_file_names.h"

namespace host {
namespace {

constexpr int32_t kMinViewWidth = 240;
constexpr int32_t kMinViewHeight = 180;
// The name field holds a file's name or a path to one.
constexpr size_t kMaxTyped = 1024;

// Windows virtual keys the chooser reads.
constexpr uint16_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkPrior = 0x21,
                   kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkUp = 0x26, kVkDown = 0x28;

struct Entry {
  std::string name;  // as on disk (UTF-8, or bytes that are not)
  bool folder = false;
};

struct Layout {
  Rect panel, title, folderLine, list, nameLabel, nameField, ok, cancel;
  int32_t lineHeight = 0;
  int32_t visibleRows = 0;
};

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A name typed in the field may be a path: from the root when it starts
// with '/', else from the folder shown. "." and ".." parts are taken as
// they read, so that the folder shown stays a plain path.
std::string ResolveTyped(const std::string& folder, const std::string& typed) {
  std::vector<std::string> parts;
  const std::string whole = typed[0] == '/' ? typed : JoinPath(folder, typed);
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string path;
  for (const std::string& part : parts) path += "/" + part;
  return path.empty() ? "/" : path;
}

// Whether a typed name names the file itself rather than a folder to enter:
// its last part is a name ("a/b", not "a/", "a/.." or "..").
bool NamesAFile(const std::string& typed) {
  const std::string last = typed.substr(typed.find_last_of('/') + 1);
  return !last.empty() && last != "." && last != "..";
}

// What a stat of a path found.
enum class Found : uint8_t { kFile, kFolder, kMissing, kUnreadable };

Found Probe(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? Found::kFolder : Found::kFile;
  return errno == EACCES || errno == EPERM ? Found::kUnreadable : Found::kMissing;
}

// The name on disk of a name the game proposes: the game's names are
// Windows-1252, save those it took from the disk as they were (a name in
// another script, bytes that are not UTF-8), which are kept as they are.
std::string DiskNameOf(const std::string& folder, const std::string& name) {
  if (name.empty() || Exists(ResolveTyped(folder, name))) return name;
  if (PlatIsValidUtf8(name) && PlatDiskNameToData(name) == name) return name;
  return PlatWindows1252ToUtf8(name);
}

// Removes the last character of UTF-8 text (a stray byte counts as one).
void PopCharacter(std::string& text) {
  if (text.empty()) return;
  size_t start = text.size() - 1;
  while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80 && text.size() - start < 4) --start;
  size_t i = start;
  NextUtf8(text, i);
  text.erase(i == text.size() ? start : text.size() - 1);
}

// Where the keys go: Tab moves on through these in order.
enum class Focus : uint8_t { kList, kName, kOk, kCancel };

class DrawnChooser {
 public:
  DrawnChooser(const PlatChooserRequest& request, detail::WindowState& ws, TextRenderer& text)
      : request_(request), canvas_(ws, text), title_(Windows1252ToUtf8(request.title ? request.title : "")) {
    folder_ = request.startFolder && *request.startFolder ? request.startFolder : "/";
    if (!IsFolder(folder_)) folder_ = "/";
    // Saving starts in the name field, opening in the list.
    if (request.mode == PlatChooserMode::kSave) {
      if (request.defaultName) name_ = DiskNameOf(folder_, request.defaultName);
      focus_ = Focus::kName;
    }
    ComputeLayout();
    ReadFolder();
    // The proposed file, when it lies here, is the entry shown chosen.
    if (request.mode == PlatChooserMode::kSave) SelectNamed(name_);
  }

  // Runs the loop; the chosen path (as the disk names it) or empty after a
  // cancel. The keys let go meanwhile are let go in the game after it.
  std::string Run() {
    detail::RunPanelLoop(done_, [this] { Draw(); }, [this](const Event& e) { Handle(e); }, [this] { Idle(); });
    return chosen_;
  }

 private:
  TextSize Measure(std::string_view text) { return canvas_.Measure(text); }

  void ComputeLayout() {
    const int32_t w = canvas_.Width(), h = canvas_.Height();
    l_.lineHeight = std::max(Measure("Ag").height, 8) + 4;
    const int32_t margin = std::max(8, std::min(w, h) / 20);
    l_.panel = {margin, margin, w - 2 * margin, h - 2 * margin};
    const int32_t inner = l_.panel.x + 8, innerW = l_.panel.width - 16;
    l_.title = {l_.panel.x + 2, l_.panel.y + 2, l_.panel.width - 4, l_.lineHeight + 2};
    l_.folderLine = {inner, l_.title.y + l_.title.height + 4, innerW, l_.lineHeight};
    const int32_t buttonH = l_.lineHeight + 6;
    const int32_t buttonW = std::max(70, Measure("Cancel").width + 24);
    const int32_t bottom = l_.panel.y + l_.panel.height - 8;
    l_.cancel = {inner + innerW - buttonW, bottom - buttonH, buttonW, buttonH};
    l_.ok = {l_.cancel.x - 8 - buttonW, l_.cancel.y, buttonW, buttonH};
    const int32_t labelW = Measure("Name:").width + 8;
    const int32_t fieldY = l_.cancel.y - 8 - l_.lineHeight - 2;
    l_.nameLabel = {inner, fieldY, labelW, l_.lineHeight + 2};
    l_.nameField = {inner + labelW, fieldY, innerW - labelW, l_.lineHeight + 2};
    const int32_t listY = l_.folderLine.y + l_.folderLine.height + 4;
    l_.visibleRows = std::max(1, (fieldY - 8 - listY - 4) / l_.lineHeight);
    l_.list = {inner, listY, innerW, l_.visibleRows * l_.lineHeight + 4};
  }

  // Lists the folder shown; false when it cannot be read (the list then
  // holds ".." only, and says so).
  bool ReadFolder() {
    entries_.clear();
    if (folder_ != "/") entries_.push_back({"..", true});
    DIR* d = ::opendir(folder_.c_str());
    unreadable_ = d == nullptr;
    if (d != nullptr) {
      std::vector<Entry> found;
      while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden entries, "." and ".."
        const bool folder = IsFolder(JoinPath(folder_, name));
        if (!folder && request_.mode == PlatChooserMode::kOpenFolder) continue;
        found.push_back({name, folder});
      }
      ::closedir(d);
      std::sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) return a.folder;
        return PlatNameLess(a.name, b.name);
      });
      entries_.insert(entries_.end(), found.begin(), found.end());
    }
    selected_ = entries_.empty() ? -1 : 0;
    top_ = 0;
    return !unreadable_;
  }

  void Select(int32_t index) {
    if (entries_.empty()) return;
    selected_ = std::clamp(index, 0, static_cast<int32_t>(entries_.size()) - 1);
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + l_.visibleRows) top_ = selected_ - l_.visibleRows + 1;
    const Entry& e = entries_[static_cast<size_t>(selected_)];
    if (!e.folder && request_.mode != PlatChooserMode::kOpenFolder) name_ = e.name;
  }

  void SelectNamed(const std::string& name) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].folder && entries_[i].name == name) Select(static_cast<int32_t>(i));
    }
  }

  void Say(const std::string& path, const char* what) {
    ShowMessageBoxUtf8(MessageBoxKind::kOk, title_, "\"" + path + "\"\n" + what, [this] { Idle(); });
  }

  void Idle() {
    if (request_.idle) request_.idle(request_.idleUser);
  }

  // A folder that cannot be read is not entered: the player is told, and
  // the folder shown stays.
  void Enter(const std::string& folder) {
    const std::string before = folder_;
    const int32_t selected = selected_, top = top_;
    folder_ = folder;
    if (ReadFolder()) return;
    Say(folder, "This folder cannot be read.");
    folder_ = before;
    ReadFolder();
    selected_ = std::min(selected, static_cast<int32_t>(entries_.size()) - 1);
    top_ = std::min(top, std::max(selected_, 0));
  }

  // Return in the list or the name field, or a double click.
  void Activate(bool fromList) {
    // Choosing a folder: Return in the list enters it, Return elsewhere takes it.
    if (request_.mode == PlatChooserMode::kOpenFolder && !fromList) {
      Accept();
      return;
    }
    const Entry* e = selected_ >= 0 ? &entries_[static_cast<size_t>(selected_)] : nullptr;
    if (e && e->folder && (fromList || name_.empty())) {
      Enter(e->name == ".." ? ParentOf(folder_) : JoinPath(folder_, e->name));
      return;
    }
    Accept();
  }

  void Accept() {
    if (request_.mode == PlatChooserMode::kOpenFolder) {
      const Entry* e = selected_ >= 0 ? &entries_[static_cast<size_t>(selected_)] : nullptr;
      Finish(e && e->name != ".." ? JoinPath(folder_, e->name) : folder_);
      return;
    }
    if (name_.empty()) return;
    // The name is a file of the folder shown, or a path typed to a file or
    // a folder elsewhere; a folder is entered.
    const std::string path = ResolveTyped(folder_, name_);
    const Found found = Probe(path);
    if (found == Found::kFolder) {
      Enter(path);
      if (folder_ == path) name_.clear();
      return;
    }
    const Found parent = Probe(ParentOf(path));
    if (found == Found::kUnreadable || parent == Found::kUnreadable) {
      Say(ParentOf(path), "This folder cannot be read.");
      return;
    }
    if (!NamesAFile(name_) || parent != Found::kFolder) {
      Say(path, "This folder does not exist.");
      return;
    }
    if (request_.mode == PlatChooserMode::kOpenFile) {
      if (found == Found::kFile) {
        Finish(path);
      } else {
        Say(path, "This file does not exist.");
      }
      return;
    }
    if (found == Found::kFile) {
      const std::string name = path.substr(path.find_last_of('/') + 1);
      const std::string question = "\"" + name + "\" already exists.\nDo you want to replace it?";
      if (ShowMessageBoxUtf8(MessageBoxKind::kYesNoWarning, title_, question, [this] { Idle(); }) !=
          MessageBoxAnswer::kYes) {
        return;
      }
    }
    Finish(path);
  }

  void Finish(const std::string& path) {
    chosen_ = path;
    done_ = true;
  }

  bool HasNameField() const { return request_.mode != PlatChooserMode::kOpenFolder; }

  void MoveFocus(int32_t step) {
    constexpr Focus kOrder[] = {Focus::kList, Focus::kName, Focus::kOk, Focus::kCancel};
    size_t at = 0;
    while (kOrder[at] != focus_) ++at;
    do {
      at = (at + 4 + static_cast<size_t>(step + 4)) % 4;
    } while (kOrder[at] == Focus::kName && !HasNameField());
    focus_ = kOrder[at];
  }

  void Handle(const Event& e) {
    if (keys_.KeepRelease(e)) return;
    switch (e.kind) {
      case EventKind::kCloseRequest:
        // The game still has to see the request once the chooser is gone.
        detail::State().pending.push_back(e);
        done_ = true;
        break;
      case EventKind::kKeyDown: HandleKey(e); break;
      case EventKind::kChar:
        // A path may be typed: '/' separates its folders. The name is kept
        // as typed, in UTF-8.
        if (HasNameField() && e.text[0] != '\0' && name_.size() < kMaxTyped) {
          name_ += e.text;
          focus_ = Focus::kName;
        }
        break;
      case EventKind::kMouseDown:
      case EventKind::kMouseDoubleClick: HandleClick(e); break;
      default: break;
    }
  }

  void HandleKey(const Event& e) {
    // A list steps on the press and on each of the desktop's repeats, and a
    // held Backspace goes on deleting, as typing does; everything else acts
    // on the press alone.
    switch (e.virtualKey) {
      case kVkUp: StepList(selected_ - 1); return;
      case kVkDown: StepList(selected_ + 1); return;
      case kVkPrior: StepList(selected_ - l_.visibleRows); return;
      case kVkNext: StepList(selected_ + l_.visibleRows); return;
      case kVkHome: StepList(0); return;
      case kVkEnd: StepList(static_cast<int32_t>(entries_.size()) - 1); return;
      case kVkBack:
        if (!HasNameField()) return;
        PopCharacter(name_);
        focus_ = Focus::kName;
        return;
      default: break;
    }
    if (e.repeat) return;
    switch (e.virtualKey) {
      case kVkEscape: done_ = true; break;
      case kVkTab: MoveFocus((e.modifiers & kModShift) != 0 ? -1 : 1); break;
      case kVkReturn:
        if (focus_ == Focus::kCancel) {
          done_ = true;
        } else if (focus_ == Focus::kOk) {
          Accept();
        } else {
          Activate(focus_ == Focus::kList);
        }
        break;
      default: break;
    }
  }

  void StepList(int32_t index) {
    focus_ = Focus::kList;
    Select(index);
  }

  void HandleClick(const Event& e) {
    if (!e.inView || e.button != kButtonLeft) return;
    if (detail::InsideRect(l_.ok, e.x, e.y)) {
      focus_ = Focus::kOk;
      Accept();
    } else if (detail::InsideRect(l_.cancel, e.x, e.y)) {
      done_ = true;
    } else if (HasNameField() && detail::InsideRect(l_.nameField, e.x, e.y)) {
      focus_ = Focus::kName;
    } else if (detail::InsideRect(l_.list, e.x, e.y)) {
      focus_ = Focus::kList;
      const int32_t row = top_ + (e.y - l_.list.y - 2) / l_.lineHeight;
      if (row >= 0 && row < static_cast<int32_t>(entries_.size())) {
        Select(row);
        if (e.kind == EventKind::kMouseDoubleClick) Activate(true);
      }
    }
  }

  // Drops leading characters (whole ones) until the text fits the width.
  std::string FitFromEnd(std::string text, int32_t width) {
    while (text.size() > 1 && Measure(text).width > width) {
      size_t cut = 1;
      while (cut < text.size() && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) ++cut;
      text.erase(0, cut);
    }
    return text;
  }

  void Draw() {
    canvas_.Begin();
    canvas_.Fill(l_.panel, detail::kPanelFace);
    canvas_.Bevel(l_.panel, true);
    canvas_.Fill(l_.title, detail::kPanelNavy);
    canvas_.Text(l_.title, title_, detail::kPanelWhite, l_.title.x + 4, l_.title.y + 3);
    // The end of a long folder path matters most: it is kept in view.
    canvas_.Text(l_.folderLine, FitFromEnd(folder_, l_.folderLine.width), detail::kPanelBlack, l_.folderLine.x,
                 l_.folderLine.y + 2);

    canvas_.Fill(l_.list, detail::kPanelWhite);
    canvas_.Bevel(l_.list, false);
    const Rect rows{l_.list.x + 2, l_.list.y + 2, l_.list.width - 4, l_.list.height - 4};
    for (int32_t i = 0; i < l_.visibleRows; ++i) {
      const int32_t index = top_ + i;
      if (index >= static_cast<int32_t>(entries_.size())) break;
      const Entry& e = entries_[static_cast<size_t>(index)];
      const Rect row{rows.x, rows.y + i * l_.lineHeight, rows.width, l_.lineHeight};
      const bool sel = index == selected_;
      if (sel) canvas_.Fill(row, focus_ == Focus::kList ? detail::kPanelNavy : detail::kPanelShadow);
      canvas_.Text(row, e.name + (e.folder ? "/" : ""), sel ? detail::kPanelWhite : detail::kPanelBlack, row.x + 4,
                   row.y + 2);
    }
    if (unreadable_) {
      const int32_t at = static_cast<int32_t>(entries_.size());
      if (at < l_.visibleRows) {
        canvas_.Text(rows, "This folder cannot be read.", detail::kPanelShadow, rows.x + 4,
                     rows.y + at * l_.lineHeight + 2);
      }
    }

    if (HasNameField()) {
      canvas_.Text(l_.nameLabel, "Name:", detail::kPanelBlack, l_.nameLabel.x, l_.nameLabel.y + 3);
      canvas_.Fill(l_.nameField, detail::kPanelWhite);
      canvas_.Bevel(l_.nameField, false);
      // A long path typed keeps its end, where the caret is, in view.
      const std::string typed = FitFromEnd(name_, l_.nameField.width - 10);
      canvas_.Text(l_.nameField, typed, detail::kPanelBlack, l_.nameField.x + 4, l_.nameField.y + 3);
      if (focus_ == Focus::kName) {
        const int32_t caret = l_.nameField.x + 4 + Measure(typed).width;
        canvas_.Fill({std::min(caret, l_.nameField.x + l_.nameField.width - 3), l_.nameField.y + 3, 1,
                      l_.lineHeight - 4},
                     detail::kPanelBlack);
      }
    }
    canvas_.Button(l_.ok, request_.mode == PlatChooserMode::kSave ? "Save" : "OK", focus_ == Focus::kOk);
    canvas_.Button(l_.cancel, "Cancel", focus_ == Focus::kCancel);
    canvas_.Present();
  }

  const PlatChooserRequest& request_;
  // The canvas outlives the keys: the key-ups are handed back, then the
  // game's picture comes back.
  detail::PanelCanvas canvas_;
  detail::PanelKeys keys_;
  std::string title_;  // UTF-8
  Layout l_;
  std::string folder_;
  std::vector<Entry> entries_;
  bool unreadable_ = false;
  int32_t selected_ = -1;
  int32_t top_ = 0;
  std::string name_;  // as the disk names it (UTF-8, or bytes that are not)
  Focus focus_ = Focus::kList;
  bool done_ = false;
  std::string chosen_;
};

}  // namespace

bool CanRunDrawnChooser() {
  const detail::WindowState* ws = detail::FirstWindow();
  return ws && GetTextRenderer() && ws->viewWidth >= kMinViewWidth && ws->viewHeight >= kMinViewHeight;
}

PlatError RunDrawnChooser(const PlatChooserRequest* request, char* path, size_t size) {
  if (path && size > 0) path[0] = '\0';
  if (!request || !path || size == 0 || !CanRunDrawnChooser()) return kPlatErrFailed;
  DrawnChooser chooser(*request, *detail::FirstWindow(), *GetTextRenderer());
  const std::string chosen = chooser.Run();
  if (chosen.empty()) return kPlatErrCancelled;
  if (chosen.size() + 1 > size) return kPlatErrIO;
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return kPlatErrNone;
}

}  // namespace host
