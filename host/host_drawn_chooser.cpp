// The drawn chooser: a modal loop over the host's events that composes its
// panel over a darkened copy of the game view and presents it; the view's
// last picture comes back when it closes.
#include "host/host_drawn_chooser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_state.h"
#include "host/host_text.h"
#include "host/host_text_renderer.h"

namespace host {
namespace {

constexpr int32_t kMinViewWidth = 240;
constexpr int32_t kMinViewHeight = 180;
// The name field holds a file's name or a path to one.
constexpr size_t kMaxTyped = 1024;

// Windows virtual keys the chooser reads.
constexpr uint16_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkPrior = 0x21,
                   kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkUp = 0x26, kVkDown = 0x28;

// Colours as 0xRRGGBB.
constexpr uint32_t kFace = 0xD4D0C8, kDark = 0x404040, kShadow = 0x808080, kWhite = 0xFFFFFF, kBlack = 0x000000,
                   kNavy = 0x0A246A;

struct Entry {
  std::string name;  // as on disk (UTF-8)
  bool folder = false;
};

struct Layout {
  Rect panel, title, folderLine, list, nameLabel, nameField, ok, cancel;
  int32_t lineHeight = 0;
  int32_t visibleRows = 0;
};

bool Inside(const Rect& r, int32_t x, int32_t y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

int CompareNames(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int ca = (a[i] >= 'A' && a[i] <= 'Z') ? a[i] + 32 : static_cast<unsigned char>(a[i]);
    const int cb = (b[i] >= 'A' && b[i] <= 'Z') ? b[i] + 32 : static_cast<unsigned char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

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

class DrawnChooser {
 public:
  DrawnChooser(const PlatChooserRequest& request, detail::WindowState& ws, TextRenderer& text)
      : request_(request), ws_(ws), text_(text) {
    folder_ = request.startFolder && *request.startFolder ? request.startFolder : "/";
    if (!IsFolder(folder_)) folder_ = "/";
    // Saving starts in the name field, opening in the list.
    if (request.mode == PlatChooserMode::kSave) {
      if (request.defaultName) name_ = request.defaultName;
      nameFocus_ = true;
    }
    saved_ = ws.picture;
    frame_.resize(saved_.size());
    ComputeLayout();
    ReadFolder();
    // The proposed file, when it lies here, is the entry shown chosen.
    if (request.mode == PlatChooserMode::kSave) SelectNamed(Windows1252ToUtf8(name_));
  }

  // Runs the loop; the chosen path (UTF-8) or empty after a cancel.
  std::string Run() {
    bool changed = true;
    while (!done_) {
      if (changed) Draw();
      Event e;
      changed = WaitEvent(e, 10);
      if (changed) Handle(e);
      if (request_.idle) request_.idle(request_.idleUser);
    }
    const Rect all{0, 0, ws_.viewWidth, ws_.viewHeight};
    Present(ws_.id, saved_.data(), {&all, 1});
    return chosen_;
  }

 private:
  void ComputeLayout() {
    const int32_t w = ws_.viewWidth, h = ws_.viewHeight;
    l_.lineHeight = std::max(text_.Measure("Ag").height, 8) + 4;
    const int32_t margin = std::max(8, std::min(w, h) / 20);
    l_.panel = {margin, margin, w - 2 * margin, h - 2 * margin};
    const int32_t inner = l_.panel.x + 8, innerW = l_.panel.width - 16;
    l_.title = {l_.panel.x + 2, l_.panel.y + 2, l_.panel.width - 4, l_.lineHeight + 2};
    l_.folderLine = {inner, l_.title.y + l_.title.height + 4, innerW, l_.lineHeight};
    const int32_t buttonH = l_.lineHeight + 6;
    const int32_t buttonW = std::max(70, text_.Measure("Cancel").width + 24);
    const int32_t bottom = l_.panel.y + l_.panel.height - 8;
    l_.cancel = {inner + innerW - buttonW, bottom - buttonH, buttonW, buttonH};
    l_.ok = {l_.cancel.x - 8 - buttonW, l_.cancel.y, buttonW, buttonH};
    const int32_t labelW = text_.Measure("Name:").width + 8;
    const int32_t fieldY = l_.cancel.y - 8 - l_.lineHeight - 2;
    l_.nameLabel = {inner, fieldY, labelW, l_.lineHeight + 2};
    l_.nameField = {inner + labelW, fieldY, innerW - labelW, l_.lineHeight + 2};
    const int32_t listY = l_.folderLine.y + l_.folderLine.height + 4;
    l_.visibleRows = std::max(1, (fieldY - 8 - listY - 4) / l_.lineHeight);
    l_.list = {inner, listY, innerW, l_.visibleRows * l_.lineHeight + 4};
  }

  void ReadFolder() {
    entries_.clear();
    if (folder_ != "/") entries_.push_back({"..", true});
    if (DIR* d = ::opendir(folder_.c_str())) {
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
        return CompareNames(a.name, b.name) < 0;
      });
      entries_.insert(entries_.end(), found.begin(), found.end());
    }
    selected_ = entries_.empty() ? -1 : 0;
    top_ = 0;
  }

  void Select(int32_t index) {
    if (entries_.empty()) return;
    selected_ = std::clamp(index, 0, static_cast<int32_t>(entries_.size()) - 1);
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + l_.visibleRows) top_ = selected_ - l_.visibleRows + 1;
    const Entry& e = entries_[static_cast<size_t>(selected_)];
    if (!e.folder && request_.mode != PlatChooserMode::kOpenFolder) name_ = Utf8ToWindows1252(e.name);
  }

  void SelectNamed(const std::string& name) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].folder && entries_[i].name == name) Select(static_cast<int32_t>(i));
    }
  }

  void Enter(const std::string& folder) {
    folder_ = folder;
    ReadFolder();
  }

  // Return, a double click or OK.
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
    const std::string typed = Windows1252ToUtf8(name_);
    const std::string path = ResolveTyped(folder_, typed);
    if (IsFolder(path)) {
      Enter(path);
      name_.clear();
      return;
    }
    const char* title = request_.title ? request_.title : "";
    const std::string shown = Utf8ToWindows1252(path);
    if (!NamesAFile(typed) || !IsFolder(ParentOf(path))) {
      ShowMessageBox(MessageBoxKind::kOk, title, "\"" + shown + "\"\nThis folder does not exist.");
      return;
    }
    if (request_.mode == PlatChooserMode::kOpenFile) {
      if (Exists(path)) {
        Finish(path);
      } else {
        ShowMessageBox(MessageBoxKind::kOk, title, "\"" + shown + "\"\nThis file does not exist.");
      }
      return;
    }
    if (Exists(path)) {
      const std::string name = Utf8ToWindows1252(path.substr(path.find_last_of('/') + 1));
      const std::string question = "\"" + name + "\" already exists.\nDo you want to replace it?";
      if (ShowMessageBox(MessageBoxKind::kYesNoWarning, title, question) != MessageBoxAnswer::kYes) return;
    }
    Finish(path);
  }

  void Finish(const std::string& path) {
    chosen_ = path;
    done_ = true;
  }

  void Handle(const Event& e) {
    switch (e.kind) {
      case EventKind::kCloseRequest:
        // The game still has to see the request once the chooser is gone.
        detail::State().pending.push_back(e);
        done_ = true;
        break;
      case EventKind::kKeyDown: HandleKey(e.virtualKey); break;
      case EventKind::kChar:
        // A path may be typed: '/' separates its folders.
        if (e.character >= 32 && e.character != 127 && name_.size() < kMaxTyped) {
          name_.push_back(static_cast<char>(e.character));
          nameFocus_ = true;
        }
        break;
      case EventKind::kMouseDown:
      case EventKind::kMouseDoubleClick: HandleClick(e); break;
      default: break;
    }
  }

  void HandleKey(uint16_t vk) {
    switch (vk) {
      case kVkEscape: done_ = true; break;
      case kVkReturn: Activate(!nameFocus_); break;
      case kVkTab: nameFocus_ = !nameFocus_; break;
      case kVkBack:
        if (!name_.empty()) name_.pop_back();
        nameFocus_ = true;
        break;
      case kVkUp: nameFocus_ = false; Select(selected_ - 1); break;
      case kVkDown: nameFocus_ = false; Select(selected_ + 1); break;
      case kVkPrior: nameFocus_ = false; Select(selected_ - l_.visibleRows); break;
      case kVkNext: nameFocus_ = false; Select(selected_ + l_.visibleRows); break;
      case kVkHome: nameFocus_ = false; Select(0); break;
      case kVkEnd: nameFocus_ = false; Select(static_cast<int32_t>(entries_.size()) - 1); break;
      default: break;
    }
  }

  void HandleClick(const Event& e) {
    if (!e.inView || e.button != kButtonLeft) return;
    if (Inside(l_.ok, e.x, e.y)) {
      Accept();
    } else if (Inside(l_.cancel, e.x, e.y)) {
      done_ = true;
    } else if (Inside(l_.nameField, e.x, e.y)) {
      nameFocus_ = true;
    } else if (Inside(l_.list, e.x, e.y)) {
      nameFocus_ = false;
      const int32_t row = top_ + (e.y - l_.list.y - 2) / l_.lineHeight;
      if (row >= 0 && row < static_cast<int32_t>(entries_.size())) {
        Select(row);
        if (e.kind == EventKind::kMouseDoubleClick) Activate(true);
      }
    }
  }

  // Drawing into frame_ (the view's size, blue first).
  void Fill(const Rect& r, uint32_t rgb) {
    const int32_t x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int32_t x1 = std::min(r.x + r.width, ws_.viewWidth), y1 = std::min(r.y + r.height, ws_.viewHeight);
    for (int32_t y = y0; y < y1; ++y) {
      uint8_t* p = frame_.data() + (static_cast<size_t>(y) * ws_.viewWidth + x0) * 3;
      for (int32_t x = x0; x < x1; ++x, p += 3) {
        p[0] = static_cast<uint8_t>(rgb);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb >> 16);
      }
    }
  }

  void Bevel(const Rect& r, bool raised) {
    Fill({r.x, r.y, r.width, 1}, raised ? kWhite : kShadow);
    Fill({r.x, r.y, 1, r.height}, raised ? kWhite : kShadow);
    Fill({r.x, r.y + r.height - 1, r.width, 1}, raised ? kDark : kWhite);
    Fill({r.x + r.width - 1, r.y, 1, r.height}, raised ? kDark : kWhite);
  }

  // Text clipped to the rectangle.
  void Text(const Rect& clip, const std::string& text, uint32_t rgb, int32_t x, int32_t y) {
    const int32_t x0 = std::max(clip.x, 0), y0 = std::max(clip.y, 0);
    const int32_t x1 = std::min(clip.x + clip.width, ws_.viewWidth), y1 = std::min(clip.y + clip.height, ws_.viewHeight);
    if (x0 >= x1 || y0 >= y1) return;
    BgrSurface s;
    s.pixels = frame_.data() + (static_cast<size_t>(y0) * ws_.viewWidth + x0) * 3;
    s.width = x1 - x0;
    s.height = y1 - y0;
    s.rowBytes = ws_.viewWidth * 3;
    text_.Draw(text, rgb, s, x - x0, y - y0);
  }

  void Button(const Rect& r, const char* label) {
    Fill(r, kFace);
    Bevel(r, true);
    const TextSize t = text_.Measure(label);
    Text(r, label, kBlack, r.x + (r.width - t.width) / 2, r.y + (r.height - t.height) / 2);
  }

  void Draw() {
    for (size_t i = 0; i < saved_.size(); ++i) frame_[i] = static_cast<uint8_t>(saved_[i] / 2);
    Fill(l_.panel, kFace);
    Bevel(l_.panel, true);
    Fill(l_.title, kNavy);
    Text(l_.title, request_.title ? request_.title : "", kWhite, l_.title.x + 4, l_.title.y + 3);
    // The end of a long folder path matters most: it is kept in view.
    std::string shown = Utf8ToWindows1252(folder_);
    while (shown.size() > 1 && text_.Measure(shown).width > l_.folderLine.width) shown.erase(0, 1);
    Text(l_.folderLine, shown, kBlack, l_.folderLine.x, l_.folderLine.y + 2);

    Fill(l_.list, kWhite);
    Bevel(l_.list, false);
    const Rect rows{l_.list.x + 2, l_.list.y + 2, l_.list.width - 4, l_.list.height - 4};
    for (int32_t i = 0; i < l_.visibleRows; ++i) {
      const int32_t index = top_ + i;
      if (index >= static_cast<int32_t>(entries_.size())) break;
      const Entry& e = entries_[static_cast<size_t>(index)];
      const Rect row{rows.x, rows.y + i * l_.lineHeight, rows.width, l_.lineHeight};
      const bool sel = index == selected_;
      if (sel) Fill(row, nameFocus_ ? kShadow : kNavy);
      const std::string label = Utf8ToWindows1252(e.name) + (e.folder ? "/" : "");
      Text(row, label, sel ? kWhite : kBlack, row.x + 4, row.y + 2);
    }

    if (request_.mode != PlatChooserMode::kOpenFolder) {
      Text(l_.nameLabel, "Name:", kBlack, l_.nameLabel.x, l_.nameLabel.y + 3);
      Fill(l_.nameField, kWhite);
      Bevel(l_.nameField, false);
      // A long path typed keeps its end, where the caret is, in view.
      std::string typed = name_;
      while (typed.size() > 1 && text_.Measure(typed).width > l_.nameField.width - 10) typed.erase(0, 1);
      Text(l_.nameField, typed, kBlack, l_.nameField.x + 4, l_.nameField.y + 3);
      if (nameFocus_) {
        const int32_t caret = l_.nameField.x + 4 + text_.Measure(typed).width;
        Fill({std::min(caret, l_.nameField.x + l_.nameField.width - 3), l_.nameField.y + 3, 1, l_.lineHeight - 4},
             kBlack);
      }
    }
    Button(l_.ok, request_.mode == PlatChooserMode::kSave ? "Save" : "OK");
    Button(l_.cancel, "Cancel");
    const Rect all{0, 0, ws_.viewWidth, ws_.viewHeight};
    Present(ws_.id, frame_.data(), {&all, 1});
  }

  const PlatChooserRequest& request_;
  detail::WindowState& ws_;
  TextRenderer& text_;
  Layout l_;
  std::string folder_;
  std::vector<Entry> entries_;
  int32_t selected_ = -1;
  int32_t top_ = 0;
  std::string name_;  // Windows-1252
  bool nameFocus_ = false;
  bool done_ = false;
  std::string chosen_;
  std::vector<uint8_t> saved_;
  std::vector<uint8_t> frame_;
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
