#include "popups/help.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>

#include "input/key_codes.h"
#include "input/screen_scopes.h"
#include "platform/files.h"
#include "popups/help_page.h"
#include "util/cp850.h"

namespace texlista::popups {
namespace {

using input::KeyCode;

// The frame takes rows 4 and ScreenRows - 3; inside it the lines start one blank column in.
constexpr int16_t kViewerTop = 4;
constexpr int kRowsOutsidePage = 8;
constexpr int16_t kLineColumn = 2;

struct Styles {
  bool Emphasis = false;
  bool Input = false;
  bool Reverse = false;
};

struct ControlByte {
  char Byte;
  bool Styles::*Flag;
  std::string_view Colour;  // while on
  bool MutedByInput;        // emphasis does not show over the input style
};
constexpr std::array<ControlByte, 3> kControlBytes = {{
    {kEmphasisByte, &Styles::Emphasis, "h", true},
    {kInputStyleByte, &Styles::Input, "u", false},
    {kReverseByte, &Styles::Reverse, "r", false},
}};

const ControlByte* ControlOf(char c) {
  const auto* found = std::ranges::find(kControlBytes, c, &ControlByte::Byte);
  return found == kControlBytes.end() ? nullptr : found;
}

// Pages one help file; its window is on the screen from its making to its end.
class HelpViewer {
 public:
  HelpViewer(console::Screen& screen, HelpPage page)
      : screen_(screen),
        console_(screen.Console),
        page_(std::move(page)),
        lines_(page_.LineCount()),
        page_size_(console_.ScreenRows() - kRowsOutsidePage),
        colour_(screen.Colours, "+h"),
        window_(screen.Windows, kViewerTop, 1, static_cast<int16_t>(console_.ScreenRows() - 3),
                static_cast<int16_t>(console_.ScreenColumns())) {
    screen_.Windows.DrawFrame(console::kFrameDouble);
    // The frame keeps the emphasis colour; the page's blanks are in the normal one.
    Scroll(page_size_);
    FillFrom(1);
  }

  // Acts on a key; false for Esc.
  bool Act(KeyCode key) {
    const bool more_below = next_ <= lines_;
    const bool more_above = next_ - page_size_ > 1;
    switch (key) {
      case input::kEsc:
        return false;
      case input::kDown:
        if (!more_below) break;
        Scroll(1);
        ShowLine(next_, page_size_);
        ++next_;
        break;
      case input::kUp:
        if (!more_above) break;
        --next_;
        Scroll(-1);
        ShowLine(next_ - page_size_, 1);
        break;
      case input::kPgDn:
        if (!more_below) break;
        Scroll(page_size_);
        FillFrom(next_ + page_size_ - 1 > lines_ ? lines_ - page_size_ + 1 : next_);
        break;
      case input::kPgUp:
        if (!more_above) break;
        Scroll(-page_size_);
        FillFrom(std::max(1, next_ - 2 * page_size_ + 1));
        break;
      case input::kHome:
        if (!more_above) break;
        Scroll(-page_size_);
        FillFrom(1);
        break;
      case input::kEnd:
        if (!more_below) break;
        Scroll(page_size_);
        FillFrom(lines_ - page_size_ + 1);
        break;
      default:
        break;
    }
    return true;
  }

 private:
  // Moves the inside of the frame up (positive) or down; freed rows are blank in "n".
  void Scroll(int lines) {
    screen_.Colours.SelectColour("n");
    console_.ScrollRectangle(kViewerTop + 1, 2, console_.ScreenRows() - 4,
                             console_.ScreenColumns() - 1, lines);
  }

  void FillFrom(int first) {
    for (int row = 1; row <= page_size_; ++row) ShowLine(first + row - 1, row);
    next_ = first + page_size_;
  }

  void ShowLine(int line, int row) {
    screen_.Colours.SelectColour("n");
    screen_.Windows.LocateInWindow(static_cast<int16_t>(row), kLineColumn);
    if (line < 1 || line > lines_) return;
    const std::string_view text = page_.Line(line);
    Styles styles;
    std::string run;  // characters waiting to be printed in the current colour
    int shown = 0;
    for (const char c : text) {
      if (const ControlByte* control = ControlOf(c)) {
        console_.Print(run);
        run.clear();
        bool& flag = styles.*(control->Flag);
        flag = !flag;
        if (!(control->MutedByInput && styles.Input)) {
          screen_.Colours.SelectColour(flag ? control->Colour : "n");
        }
      } else if (shown < kShownColumns) {
        run += c;
        ++shown;
      }
    }
    console_.Print(run);
  }

  console::Screen& screen_;
  console::Console& console_;
  HelpPage page_;
  int lines_;
  int page_size_;
  int next_ = 1;  // the line after the last one shown
  // Made after the fields above and undone before them, the window first.
  const input::ColourScope colour_;
  const input::WindowScope window_;
};

// The next key typed, waiting for it; clicks and key-less events are passed over.
KeyCode WaitViewerKey(console::Console& console) {
  while (true) {
    const console::InputEvent event = console.NextInputEvent();
    if (event.Kind == console::InputEvent::Type::kKey) {
      const KeyCode key = event.Key.Character != 0 ? KeyCode{event.Key.Character}
                                                   : input::Extended(event.Key.ScanCode);
      if (key != 0) return key;
    } else if (event.Kind == console::InputEvent::Type::kNone) {
      console.WaitForInput(-1);
    }
  }
}

}  // namespace

bool IsSafeTopic(std::string_view topic) {
  if (topic.empty() || topic.find("..") != std::string_view::npos) return false;
  return std::ranges::none_of(topic, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '\\' || c == '/' || c == ':';
  });
}

bool IsPlainForInterpreter(std::string_view topic) {
  // The characters the command interpreter gives a meaning: separators, redirections, command
  // chaining, quoting, escapes and variable expansion.
  constexpr std::string_view kInterpreted = " \t,;=&|<>^\"%!()";
  return IsSafeTopic(topic) && topic.find_first_of(kInterpreted) == std::string_view::npos;
}

void HelpLauncher::ShowHelp(std::string_view topic) {
  if (session_.Settings().EnvironmentKind == "WIN" && IsSafeTopic(topic) &&
      StartDocument(topic)) {
    return;
  }
  RunViewer(topic);
}

bool HelpLauncher::StartDocument(std::string_view topic) {
  const std::string page = std::string(topic) + ".HTM";
  const std::string comspec = environment_.Get("COMSPEC");
  if (!comspec.empty()) {
    // The interpreter reads its /C line as a command of its own: a topic it would take apart
    // goes to the viewer instead.
    if (!IsPlainForInterpreter(topic)) return false;
    runner_.Run(util::ToUtf8(comspec),
                {"/C", "DOCRUN", util::ToUtf8(std::string(kHelpFolder) + page)});
    return true;
  }
  constexpr std::string_view kOpener = "xdg-open";
  std::error_code error;
  const std::filesystem::path host =
      std::filesystem::absolute(platform::HostPath(help_folder_ + page), error);
  if (error || !std::filesystem::is_regular_file(host, error)) return false;
  if (!runner_.CanRun(kOpener)) return false;
  return runner_.Run(kOpener, {host.string()}) == 0;
}

void HelpLauncher::RunViewer(std::string_view topic) {
  HelpPage page;
  if (IsSafeTopic(topic)) {
    const std::string path = help_folder_ + std::string(topic) + ".HLP";
    if (util::Result<std::string> bytes = platform::ReadFile(path); bytes.ok()) {
      page = HelpPage(std::move(*bytes), static_cast<std::size_t>(screen_.Console.ScreenColumns()));
    }
  }
  HelpViewer viewer(screen_, std::move(page));
  while (true) {
    const KeyCode key = WaitViewerKey(screen_.Console);
    if (key == input::kF1) {
      if (topic != kMenuHelpTopic) ShowHelp(kMenuHelpTopic);
      continue;
    }
    if (!viewer.Act(key)) break;
  }
}

std::function<void(std::string_view)> MakeHelp(console::Screen& screen,
                                               const session::Session& session,
                                               const platform::Environment& environment,
                                               ProcessRunner& runner, std::string help_folder) {
  auto launcher = std::make_shared<HelpLauncher>(screen, session, environment, runner,
                                                 std::move(help_folder));
  return [launcher](std::string_view topic) { launcher->ShowHelp(topic); };
}

std::function<void(std::string_view)> MakeHelp(console::Screen& screen,
                                               const session::Session& session) {
  struct Owned {
    platform::ProcessEnvironment Environment;
    PosixProcessRunner Runner{Environment};
  };
  auto owned = std::make_shared<Owned>();
  auto launcher = std::make_shared<HelpLauncher>(screen, session, owned->Environment, owned->Runner);
  return [owned, launcher](std::string_view topic) { launcher->ShowHelp(topic); };
}

}  // namespace texlista::popups
