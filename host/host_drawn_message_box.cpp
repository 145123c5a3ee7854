// The drawn message box: a modal loop over the host's events that composes
// the box over a darkened copy of the game view; the view's last picture
// comes back when it closes.
#include "host/host_drawn_message_box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/host_drawn_panel.h"
#include "host/host_state.h"
#include "host/host_text_renderer.h"

namespace host {
namespace {

// At the smallest width Layout still has 200 - 48 = 152 pixels for a line of text.
constexpr int32_t kMinViewWidth = 200;
constexpr int32_t kMinViewHeight = 100;
constexpr uint16_t kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkLeft = 0x25, kVkUp = 0x26,
                   kVkRight = 0x27, kVkDown = 0x28;

struct BoxButton {
  const char* label;
  MessageBoxAnswer answer;
  Rect rect;
};

class DrawnMessageBox {
 public:
  DrawnMessageBox(MessageBoxKind kind, std::string_view title, std::string_view text, detail::WindowState& ws,
                  TextRenderer& renderer)
      : canvas_(ws, renderer), title_(title) {
    if (kind == MessageBoxKind::kOk) {
      // Focus is an index into this list, so its order is also the order on screen. With one
      // button, Escape and a close request answer kOk too.
      buttons_ = {{"OK", MessageBoxAnswer::kOk, {}}};
      cancel_ = MessageBoxAnswer::kOk;
    } else {
      buttons_ = {{"Yes", MessageBoxAnswer::kYes, {}}, {"No", MessageBoxAnswer::kNo, {}}};
      cancel_ = MessageBoxAnswer::kNo;
      // The warning's default is No: Return alone never replaces a file.
      focus_ = kind == MessageBoxKind::kYesNoWarning ? 1 : 0;
    }
    // The buttons have to be in place first: Layout sizes the row by their count and writes their
    // rectangles.
    Layout(text);
  }

  MessageBoxAnswer Run(const std::function<void()>& idle) {
    // The loop holds done_ by reference, so Answer, called from Handle, is what ends it.
    detail::RunPanelLoop(done_, [this] { Draw(); }, [this](const Event& e) { Handle(e); }, idle);
    return answer_;
  }

 private:
  void Layout(std::string_view text) {
    const int32_t w = canvas_.Width(), h = canvas_.Height();
    lineHeight_ = std::max(canvas_.Measure("Ag").height, 8) + 2;
    // The panel keeps 16 pixels of the view free and pads its text by 16 on each side: 16 + 32 =
    // 48.
    const int32_t maxText = w - 48;
    // Lines end at '\n'; a line too wide is wrapped at its last space that fits.
    size_t start = 0;
    // The test is <= so that empty text still gives one empty line, and a final '\n' gives an
    // empty line after it.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string line(text.substr(start, end - start));
      while (canvas_.Measure(line).width > maxText) {
        size_t cut = line.size();
        while (cut > 0 && canvas_.Measure(line.substr(0, cut)).width > maxText) --cut;
        // The search includes position cut itself: if "ab" is all that fits of "ab cd", cut is 2
        // and the space at 2 is found, so the line breaks between the words. A space at 0 is
        // passed over, as it would give an empty line.
        const size_t space = line.rfind(' ', cut);
        if (space != std::string::npos && space > 0) cut = space;
        // Never inside a character.
        while (cut > 0 && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
        // Each pass has to take at least one byte, or a view too narrow for one character would
        // keep the loop running.
        if (cut == 0) cut = 1;
        lines_.push_back(line.substr(0, cut));
        // The space at the break is dropped, so the next line does not start with it.
        line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
      }
      lines_.push_back(line);
      start = end + 1;
    }
    int32_t textWidth = canvas_.Measure(title_).width;
    for (const std::string& line : lines_) textWidth = std::max(textWidth, canvas_.Measure(line).width);
    // Measured on a fixed word and not on the labels, so every button has the same width.
    const int32_t buttonW = std::max(64, canvas_.Measure("Cancel").width + 20);
    const int32_t buttonH = lineHeight_ + 6;
    const auto count = static_cast<int32_t>(buttons_.size());
    const int32_t rowWidth = count * buttonW + (count - 1) * 10;
    // Two buttons 64 wide make a row of 2 * 64 + 10 = 138, so short text gives a panel of 138 + 32
    // = 170.
    const int32_t width = std::min(w - 16, std::max(textWidth, rowWidth) + 32);
    const auto textLines = static_cast<int32_t>(lines_.size());
    // From the top: title bar with its edges, gap, text, gap, buttons, gap. With a line height of
    // 18 and two lines that is 24 + 12 + 36 + 12 + 24 + 12 = 120.
    const int32_t height = std::min(h - 16, lineHeight_ + 6 + 12 + textLines * lineHeight_ + 12 + buttonH + 12);
    panel_ = {(w - width) / 2, (h - height) / 2, width, height};
    titleBar_ = {panel_.x + 2, panel_.y + 2, panel_.width - 4, lineHeight_ + 4};
    body_ = {panel_.x + 16, titleBar_.y + titleBar_.height + 12, panel_.width - 32, textLines * lineHeight_};
    int32_t x = panel_.x + (panel_.width - rowWidth) / 2;
    // Placed from the bottom edge, so the row stays inside the panel when the height was cut to
    // the view.
    const int32_t y = panel_.y + panel_.height - 12 - buttonH;
    for (BoxButton& b : buttons_) {
      b.rect = {x, y, buttonW, buttonH};
      x += buttonW + 10;
    }
  }

  void Answer(MessageBoxAnswer answer) {
    answer_ = answer;
    done_ = true;
  }

  void MoveFocus(int32_t step) {
    const auto n = static_cast<int32_t>(buttons_.size());
    // The remainder of a negative number is negative in C++, hence the added n: from 0, step -1
    // with two buttons gives -1, then 1, the last button.
    focus_ = ((focus_ + step) % n + n) % n;
  }

  void Handle(const Event& e) {
    if (keys_.KeepRelease(e)) return;
    switch (e.kind) {
      case EventKind::kCloseRequest:
        // The game still has to see the request once the box is gone.
        detail::State().pending.push_back(e);
        // The loop has to end in this pass: the request just queued is what WaitEvent would return
        // next, and the box would queue it again.
        Answer(cancel_);
        break;
      case EventKind::kKeyDown: HandleKey(e); break;
      case EventKind::kMouseDown:
      // The second of two quick presses arrives as this kind and not as kMouseDown, so both have
      // to work the buttons.
      case EventKind::kMouseDoubleClick:
        if (!e.inView || e.button != kButtonLeft) break;
        for (const BoxButton& b : buttons_) {
          if (detail::InsideRect(b.rect, e.x, e.y)) Answer(b.answer);
        }
        break;
      default: break;
    }
  }

  void HandleKey(const Event& e) {
    // The focus steps on the press and on each repeat; an answer takes a press.
    switch (e.virtualKey) {
      case kVkTab: MoveFocus((e.modifiers & kModShift) != 0 ? -1 : 1); return;
      case kVkRight:
      case kVkDown: MoveFocus(1); return;
      case kVkLeft:
      case kVkUp: MoveFocus(-1); return;
      default: break;
    }
    // A Return or Escape still held from before the box opened sends repeats, which would
    // otherwise answer it at once.
    if (e.repeat) return;
    if (e.virtualKey == kVkReturn) Answer(buttons_[static_cast<size_t>(focus_)].answer);
    if (e.virtualKey == kVkEscape) Answer(cancel_);
  }

  void Draw() {
    // Each frame is composed from the start, so the old focus frame leaves no trace when the focus
    // moves.
    canvas_.Begin();
    canvas_.Fill(panel_, detail::kPanelFace);
    canvas_.Bevel(panel_, true);
    canvas_.Fill(titleBar_, detail::kPanelNavy);
    canvas_.Text(titleBar_, title_, detail::kPanelWhite, titleBar_.x + 4, titleBar_.y + 2);
    for (size_t i = 0; i < lines_.size(); ++i) {
      canvas_.Text(body_, lines_[i], detail::kPanelBlack, body_.x, body_.y + static_cast<int32_t>(i) * lineHeight_);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
      canvas_.Button(buttons_[i].rect, buttons_[i].label, static_cast<int32_t>(i) == focus_);
    }
    canvas_.Present();
  }

  // Declared before keys_ and so destroyed after it: the kept key-ups are queued first, then the
  // game's picture is put back.
  detail::PanelCanvas canvas_;
  detail::PanelKeys keys_;
  std::string title_;
  std::vector<std::string> lines_;
  std::vector<BoxButton> buttons_;
  MessageBoxAnswer cancel_ = MessageBoxAnswer::kOk;
  int32_t focus_ = 0;
  int32_t lineHeight_ = 0;
  Rect panel_, titleBar_, body_;
  bool done_ = false;
  MessageBoxAnswer answer_ = MessageBoxAnswer::kOk;
};

}  // namespace

bool CanRunDrawnMessageBox() {
  const detail::WindowState* ws = detail::FirstWindow();
  return ws && GetTextRenderer() && ws->viewWidth >= kMinViewWidth && ws->viewHeight >= kMinViewHeight;
}

MessageBoxAnswer RunDrawnMessageBox(MessageBoxKind kind, std::string_view title, std::string_view text,
                                    const std::function<void()>& idle) {
  // Both pointers are dereferenced without a test, so CanRunDrawnMessageBox must hold when this is
  // called.
  DrawnMessageBox box(kind, title, text, *detail::FirstWindow(), *GetTextRenderer());
  return box.Run(idle);
}

}  // namespace host
