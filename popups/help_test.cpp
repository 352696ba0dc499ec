/*
 * Drives the F1 help through PopupRig's memory console, with help files written into the rig's
 * scratch folder and a FakeRunner in place of real processes. The viewer tests check paging, the
 * frame, style colours, the 76-column limit, the nested menu help and which topics open a file.
 * The launcher tests check which command, if any, each combination of environment kind, COMSPEC,
 * opener and page produces, and that the screen afterwards equals the screen before.
 */
#include "popups/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "popups/help_page.h"
#include "popups/popup_test_rig.h"
#include "util/cp850.h"

namespace texlista::popups {
namespace {

using input::KeyCode;

// Records each Run as the program and its arguments joined by blanks; CanRun answers true just for
// programs in Runnable, and Run returns ExitCode.
class FakeRunner final : public ProcessRunner {
 public:
  bool CanRun(std::string_view program) const override {
    return Runnable.contains(std::string(program));
  }
  int Run(std::string_view program, const std::vector<std::string>& arguments) override {
    std::string line(program);
    for (const std::string& argument : arguments) line.append(" ").append(argument);
    Calls.push_back(line);
    return ExitCode;
  }

  std::set<std::string> Runnable;
  std::vector<std::string> Calls;
  int ExitCode = 0;
};

struct HelpRig : PopupRig {
  explicit HelpRig(const TerminalSettings& settings = {}) : PopupRig(settings) {}

  // A help file of 80-byte records, one a line.
  void WriteHelp(std::string_view topic, const std::vector<std::string>& lines) {
    // Each line is padded or cut to exactly one record; the file name is the topic converted from
    // code page 850 to UTF-8, the host's form.
    std::string bytes;
    for (std::string line : lines) {
      line.resize(kHelpRecordLength, ' ');
      bytes += line;
    }
    dir.Write("AJUDA/" + util::ToUtf8(topic) + ".HLP", bytes);
  }

  std::vector<std::string> Show(std::string_view topic,
                                const std::vector<std::vector<KeyCode>>& steps) {
    return Script([&] { help(topic); }, steps);
  }

  FakeRunner runner;
  // The help folder is the scratch folder's AJUDA with a trailing backslash, as kHelpFolder ends.
  std::function<void(std::string_view)> help =
      MakeHelp(screen, session, env, runner, dir.Prefix() + "AJUDA\\");
};

// The page inside the viewer's frame (screen rows 5-21, from column 3), one line a row.
std::string Page(const std::string& screen) { return PopupRig::Area(screen, 5, 3, 21, 78); }

std::string NumberedLine(int line) { return std::string("Linia ").append(std::to_string(line)); }

// The page text when lines first..first+16 of a file of `count` numbered lines are shown.
std::string PageFrom(int first, int count) {
  // Lines past count become blank rows, each padded to the 76 columns of Page's area and ended by
  // a newline.
  std::string page;
  for (int line = first; line < first + 17; ++line) {
    std::string row = line <= count ? NumberedLine(line) : "";
    row.resize(76, ' ');
    page += row + "\n";
  }
  return page;
}

TEST(HelpViewerTest, PagesThroughTheFileByTheKeys) {
  struct Case {
    std::vector<KeyCode> Keys;
    int first;  // the first line shown afterwards
  };
  const KeyCode down = input::kDown, up = input::kUp, pgdn = input::kPgDn, pgup = input::kPgUp;
  const Case cases[] = {
      {{}, 1},
      {{pgdn}, 18},
      {{pgdn, pgdn}, 24},
      {{pgdn, pgdn, pgdn}, 24},
      {{pgdn, pgdn, down}, 24},
      {{pgdn, pgdn, input::kHome}, 1},
      {{pgdn, pgup}, 2},
      {{pgdn, pgdn, pgup}, 8},
      {{down, down, down, down, pgup}, 1},
      {{down}, 2},
      {{pgdn, up}, 17},
      {{up}, 1},
      {{input::kHome}, 1},
      {{input::kEnd}, 24},
      {{input::kEnd, input::kEnd, up}, 23},
      {{'x', input::kEnter, input::kRight}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Keys.size() << " keys, first line " << c.first);
    HelpRig rig;
    std::vector<std::string> lines;
    for (int line = 1; line <= 40; ++line) lines.push_back(NumberedLine(line));
    rig.WriteHelp("TEXLISTA", lines);
    // The case's keys form one step and Esc a second, and exactly one screen is expected, the page
    // as the keys left it.
    const auto screens = rig.Show("TEXLISTA", {c.Keys, {input::kEsc}});
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(Page(screens[0]), PageFrom(c.first, 40));
  }
}

TEST(HelpViewerTest, DrawsItsFrameOverTheScreenAndRestoresItOnEsc) {
  HelpRig rig;
  rig.WriteHelp("TEXLISTA", {"Primera", "Segona"});
  // Text under the help lets the test see that Esc restores what the frame covered.
  rig.console.Print("under the help");
  const std::string before = rig.console.ScreenText();
  const auto screens = rig.Show("TEXLISTA", {{}, {input::kEsc}});

  // Builds one expected row: edge holds two box characters of equal byte length, split in half for
  // the left and right ends, and a non-empty fill replaces every blank of the 78 inner columns,
  // which draws the top and bottom borders.
  auto row = [](std::string_view edge, std::string_view fill, std::string_view text = "") {
    std::string inside(text);
    inside.resize(78, ' ');
    std::string line(edge.substr(0, edge.size() / 2));
    for (char c : inside) line += c == ' ' && !fill.empty() ? std::string(fill) : std::string(1, c);
    return line + std::string(edge.substr(edge.size() / 2)) + "\n";
  };
  // Frame rows 4 to 22: top, the two lines after one blank column, 15 blank rows, bottom.
  std::string expected = row("╔╗", "═") + row("║║", "", " Primera") + row("║║", "", " Segona");
  for (int r = 0; r < 15; ++r) expected += row("║║", "");
  expected += row("╚╝", "═");
  EXPECT_EQ(PopupRig::Area(screens[0], 4, 1, 22, 80), expected);
  // After Esc the screen text, the window stack and the colour stack are all as before.
  EXPECT_EQ(rig.console.ScreenText(), before);
  EXPECT_EQ(rig.screen.Windows.Depth(), 0);
  EXPECT_EQ(rig.screen.Colours.StackDepth(), 0u);
}

TEST(HelpViewerTest, StyleBytesColourTheLineAndTakeNoColumn) {
  HelpRig rig;
  rig.WriteHelp("TEXLISTA", {"\x1F" "ABC\x1F" "DEF\x1E" "GH\x1E\x10" "IJ\x10\x1F" "K\x1E" "L\x1E" "M\x1F" "N",
                             "\x10" "XY",  // reverse left on at the end of the line
                             "Z"});
  std::vector<uint8_t> attributes;
  std::string shown;
  // Runs when the viewer waits for a key: it samples the rows' text and attributes, then presses
  // Esc so that help returns.
  rig.console.SetIdleHandler([&] {
    shown = util::ToUtf8(rig.console.RowText(5));
    for (int column = 3; column <= 16; ++column) {
      attributes.push_back(rig.console.AttributeAt(5, column));
    }
    // Row 6 column 4 is Y, reverse from the byte before X; row 7 column 3 is Z; row 4 column 1 is
    // the frame's corner.
    attributes.push_back(rig.console.AttributeAt(6, 4));
    attributes.push_back(rig.console.AttributeAt(7, 3));
    attributes.push_back(rig.console.AttributeAt(4, 1));
    rig.Press(input::kEsc);
  });
  rig.help("TEXLISTA");

  EXPECT_EQ(shown, "║ ABCDEFGHIJKLMN                                                               ║");
  const uint8_t u = kAttributeU, n = kAttributeN, h = kAttributeH, r = kAttributeR;
  // A-C input, D-F normal, G-H emphasis, I-J reverse, K-M input (emphasis does not show over
  // it), N normal; Y reverse; Z on the next line normal again; the frame in emphasis.
  EXPECT_EQ(attributes, (std::vector<uint8_t>{u, u, u, n, n, n, h, h, r, r, u, u, u, n, r, n, h}));
}

TEST(HelpViewerTest, ShowsAtMostSeventySixCharactersOfALine) {
  HelpRig rig;
  std::string digits;
  for (int i = 0; i < 8; ++i) digits += "0123456789";
  // 80 digits, and one emphasis byte before 79 digits: each row must show only its first 76
  // digits.
  rig.WriteHelp("TEXLISTA", {digits.substr(0, 80), std::string("\x1E").append(digits, 0, 79)});
  const auto screens = rig.Show("TEXLISTA", {{}, {input::kEsc}});
  // The area from column 2 holds the inner blank, 76 digits, the right blank and then the frame's
  // edge.
  EXPECT_EQ(PopupRig::Area(screens[0], 5, 2, 6, 80),
            std::string(2, ' ').replace(1, 0, digits, 0, 76).append("║\n").append(" ").append(digits, 0, 76).append(" ║\n"));
}

TEST(HelpViewerTest, F1OpensTheMenuHelpOverThePageOnce) {
  HelpRig rig;
  rig.WriteHelp("TEXLISTA", {"Ajuda del llistat"});
  rig.WriteHelp("QORDALIN", {"Ajuda del menu"});
  // Steps: the page, F1 into the menu's help, F1 again inside it, Esc back to the first page, Esc
  // out; four screens are expected.
  const auto screens = rig.Show(
      "TEXLISTA", {{}, {input::kF1}, {input::kF1}, {input::kEsc}, {input::kEsc}});
  ASSERT_EQ(screens.size(), 4u);
  EXPECT_EQ(PopupRig::Area(screens[0], 5, 3, 5, 30), "Ajuda del llistat           \n");
  EXPECT_EQ(PopupRig::Area(screens[1], 5, 3, 5, 30), "Ajuda del menu              \n");
  EXPECT_EQ(screens[2], screens[1]);  // F1 inside the menu's help does nothing
  EXPECT_EQ(screens[3], screens[0]);  // Esc there leaves the first page as it was
  // Both viewers have popped their windows.
  EXPECT_EQ(rig.screen.Windows.Depth(), 0);
}

TEST(HelpViewerTest, ATopicOfAnyLegalNameOpensItsPage) {
  // "\x80" is C cedilla in code page 850.
  for (std::string_view topic : {"MENU$1", "\x80" "AIXA", "A B", "x & calc", "$(X)", "A.B", "~1"}) {
    SCOPED_TRACE(topic);
    HelpRig rig;
    // Blanks, "&", "$" and parentheses may appear in file names, and each such topic opens its own
    // page in the viewer under the rig's default settings.
    rig.WriteHelp(topic, {"Pagina propia"});
    const auto screens = rig.Show(topic, {{}, {input::kEsc}});
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(Page(screens[0]).substr(0, 14), "Pagina propia ");
  }
}

TEST(HelpViewerTest, AMissingFileOrAnUnsafeTopicOpensAnEmptyViewer) {
  // A file the unsafe topics would reach if they were made into paths.
  for (std::string_view topic : {"NOHIHA", "../SECRET", "..", "..SECRET", "AJUDA\\..\\SECRET",
                                 "A/B", "A\\B", "C:SECRET", "SECRET\n", "\x1B[2J", ""}) {
    SCOPED_TRACE(topic);
    HelpRig rig;
    // Files where "../SECRET" or "A/B" would lead if made into paths; the viewer must show
    // neither.
    rig.dir.Write("SECRET.HLP", "secret");
    rig.dir.Write("AJUDA/A/B.HLP", "secret");
    // Down and PgDn on an empty page leave 17 blank rows.
    const auto screens = rig.Show(topic, {{input::kDown, input::kPgDn}, {input::kEsc}});
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(Page(screens[0]), PageFrom(1, 0));
  }
}

TEST(HelpLauncherTest, WindowsHandsThePageToTheDocumentStarterOrTheOpener) {
  struct Case {
    std::string_view Name;
    bool Windows;
    std::string_view Comspec;
    bool Opener;
    bool Page;
    int ExitCode;
    std::string_view Call;  // "%s" stands for the page's host path
    bool Viewer;
  };
  // Only the WIN kind takes routes 1 and 2. With a COMSPEC the interpreter runs whatever the
  // opener, the page or the exit code; without one the opener gets the page when both exist, and
  // the viewer follows when it exits non-zero, here 3.
  const Case cases[] = {
      {"interpreter", true, "C:\\WINDOWS\\COMMAND.COM", true, true, 0,
       "C:\\WINDOWS\\COMMAND.COM /C DOCRUN AJUDA\\TEXLISTA.HTM", false},
      {"interpreter, whatever it answers", true, "CMD.EXE", false, false, 1,
       "CMD.EXE /C DOCRUN AJUDA\\TEXLISTA.HTM", false},
      {"opener", true, "", true, true, 0, "xdg-open %s", false},
      {"opener fails", true, "", true, true, 3, "xdg-open %s", true},
      {"no opener", true, "", false, true, 0, "", true},
      {"no page", true, "", true, false, 0, "", true},
      {"not windows", false, "C:\\WINDOWS\\COMMAND.COM", true, true, 0, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TerminalSettings settings;
    settings.Windows = c.Windows;
    settings.Comspec = c.Comspec;
    HelpRig rig(settings);
    rig.runner.ExitCode = c.ExitCode;
    if (c.Opener) rig.runner.Runnable.insert("xdg-open");
    rig.WriteHelp("TEXLISTA", {"Ajuda"});
    std::string call(c.Call);
    if (c.Page) {
      const auto page = rig.dir.Write("AJUDA/TEXLISTA.HTM", "<html></html>");
      // The "%s" of the expected call becomes the absolute path of the page just written.
      if (const std::size_t at = call.find("%s"); at != std::string::npos) {
        call.replace(at, 2, std::filesystem::absolute(page).string());
      }
    }
    const std::string before = rig.console.ScreenText();
    // Viewer cases add Esc as a second step and expect one screen; the others take one empty step
    // and expect none.
    const auto screens =
        rig.Show("TEXLISTA", c.Viewer ? std::vector<std::vector<KeyCode>>{{}, {input::kEsc}}
                                      : std::vector<std::vector<KeyCode>>{{}});
    EXPECT_EQ(rig.runner.Calls,
              call.empty() ? std::vector<std::string>{} : std::vector<std::string>{call});
    EXPECT_EQ(screens.size(), c.Viewer ? 1u : 0u);
    if (c.Viewer && !screens.empty()) {
      EXPECT_EQ(Page(screens[0]).substr(0, 6), "Ajuda ");
    }
    // Whichever route was taken, the screen is left as it was.
    EXPECT_EQ(rig.console.ScreenText(), before);
  }
}

TEST(HelpLauncherTest, TheInterpreterGetsOnlyATopicItTakesAsItStands) {
  struct Case {
    std::string_view Topic;
    std::string_view Call;  // empty: the viewer shows the text page instead
  };
  // MENU$1 reaches the interpreter as it stands and the code page 850 C cedilla reaches it as
  // UTF-8; a topic with &, |, >, %, ^ or a double quote makes no call and the viewer shows the
  // text page.
  const Case cases[] = {
      {"MENU$1", "CMD.EXE /C DOCRUN AJUDA\\MENU$1.HTM"},
      {"\x80" "AIXA", "CMD.EXE /C DOCRUN AJUDA\\\xC3\x87" "AIXA.HTM"},  // as UTF-8 on the host
      {"x & calc", ""}, {"A|B", ""}, {"A>B", ""}, {"%PATH%", ""}, {"A^B", ""}, {"A\"B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Topic);
    TerminalSettings settings;
    settings.Windows = true;
    settings.Comspec = "CMD.EXE";
    HelpRig rig(settings);
    rig.WriteHelp(c.Topic, {"Ajuda"});
    const auto screens = rig.Show(
        c.Topic, c.Call.empty() ? std::vector<std::vector<KeyCode>>{{}, {input::kEsc}}
                                : std::vector<std::vector<KeyCode>>{{}});
    const std::vector<std::string> calls =
        c.Call.empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(c.Call)};
    EXPECT_EQ(rig.runner.Calls, calls);
    ASSERT_EQ(screens.size(), c.Call.empty() ? 1u : 0u);
    if (!screens.empty()) {
      EXPECT_EQ(Page(screens[0]).substr(0, 6), "Ajuda ");
    }
  }
}

TEST(HelpLauncherTest, TheOpenerGetsThePageOfAnyLegalTopicAsOneArgument) {
  TerminalSettings settings;
  settings.Windows = true;
  HelpRig rig(settings);
  rig.runner.Runnable.insert("xdg-open");
  // A topic that route 1 would not take still reaches the opener, whose call carries the page's
  // absolute host path, blanks included, and no viewer opens.
  const auto page = rig.dir.Write("AJUDA/x & calc.HTM", "<html></html>");
  const auto screens = rig.Show("x & calc", {{}});
  EXPECT_TRUE(screens.empty());
  EXPECT_EQ(rig.runner.Calls,
            std::vector<std::string>{"xdg-open " + std::filesystem::absolute(page).string()});
}

TEST(HelpLauncherTest, ASafeTopicCannotNameAFileOutsideTheHelpFolder) {
  // Dots, blanks, semicolons and a leading dot are allowed, since none of these is a separator,
  // "..", or a control character.
  for (std::string_view topic : {"TEXLISTA", "qordalin", "AJ_2-B", "MENU$1", "\x80" "AIXA", "A.B",
                                 "A B", "A;B", ".HIDDEN"}) {
    EXPECT_TRUE(IsSafeTopic(topic)) << topic;
  }
  // The NUL case needs the explicit length 3, as a string_view built from the bare literal would
  // stop at the NUL; "A..B" holds "..", and 0x7F counts as a control character.
  for (std::string_view topic :
       {std::string_view(""), std::string_view(".."), std::string_view("A..B"),
        std::string_view("A\\B"), std::string_view("A/B"), std::string_view("C:B"),
        std::string_view("A\tB"), std::string_view("A\x7F" "B"), std::string_view("A\0B", 3)}) {
    EXPECT_FALSE(IsSafeTopic(topic)) << topic;
  }
}

}  // namespace
}  // namespace texlista::popups
