#include "startup/program.h"

#include <cstdio>

#include "browse/browse_lists.h"
#include "browse/browse_scratch.h"
#include "calculator/calculator_popup.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/window_stack.h"
#include "criteria/criteria.h"
#include "forms/dialogue.h"
#include "forms/form_loader.h"
#include "input/active_keys.h"
#include "input/key_reader.h"
#include "platform/exit_message.h"
#include "platform/files.h"
#include "recordmanager/choice/engine_choice.h"
#include "terminal/terminal_console.h"
#include "terminal/tty_guard.h"
#include "popups/calendar_popup.h"
#include "popups/help.h"
#include "records/record_files.h"
#include "records/record_variables.h"
#include "util/cp850.h"
#include "util/language.h"
#include "util/text.h"

namespace texlista::startup {
namespace {

constexpr int16_t kCriteriaScreen = 1;
constexpr int16_t kConfirmationScreen = 2;


constexpr int16_t kMessageRow = 12;

// Screen 1 was left through an accepted confirmation. The answer stored decides, not the key
// that left screen 2: an "S" stored by a click and screen 2 then left with Esc is accepted by the
// criteria check too. The answer is cleared before every attempt and before every run of screen
// 2, so an "S" found here was given in this attempt.
bool Confirmed(const forms::FormDefinition& form) {
  if (form.ScreenCount() < kConfirmationScreen) return false;
  if (form.GetScreen(kConfirmationScreen).FieldCount < 1) return false;
  return criteria::ValueIs(form.GetField(kConfirmationScreen, 1).Value, "S");
}

int ExitCodeOf(HandOff outcome) {
  switch (outcome) {
    case HandOff::kNotWritten: return kExitCriteriaNotWritten;
    case HandOff::kNotStarted: return kExitListingNotStarted;
    case HandOff::kListingFailed: return kExitListingFailed;
    case HandOff::kListed:
    case HandOff::kLeftForSuite: break;
  }
  return kExitNormal;
}

// How a listing program that failed ended, after its name.
std::string ListingEnd(util::Language language, const platform::ChildEnd& end) {
  const std::string_view how =
      end.Exited() ? util::InLanguage(language, " HA ACABAT AMB EL CODI ",
                                      " HA TERMINADO CON EL CÓDIGO ", " REMATOU CO CÓDIGO ",
                                      " A ACABAT DAMB ETH CÒDI ")
                   : util::InLanguage(language, " HA ACABAT PEL SENYAL ",
                                      " HA TERMINADO POR LA SEÑAL ", " REMATOU POLO SINAL ",
                                      " A ACABAT PER ETH SENHAU ");
  return util::FromUtf8(how) + std::to_string(end.Exited() ? end.ExitCode : end.Signal);
}

// The operator's message for a hand-off that failed: what could not be done, to which file or
// program, and the system's reason or how the program ended.
std::string HandOffMessage(util::Language language, const HandOffResult& handed) {
  if (handed.Outcome == HandOff::kListingFailed) {
    return util::FromUtf8(util::InLanguage(language, "EL PROGRAMA ", "EL PROGRAMA ", "O PROGRAMA ",
                                           "ETH PROGRAMA ")) +
           handed.Status.Subject + ListingEnd(language, handed.Failure.End);
  }
  const std::string_view text =
      handed.Outcome == HandOff::kNotWritten
          ? util::CannotWriteFileText(language)
          : util::InLanguage(language, "NO ES POT EXECUTAR EL PROGRAMA ",
                             "NO SE PUEDE EJECUTAR EL PROGRAMA ", "NOM SE PODE EXECUTAR O PROGRAMA ",
                             "NON SE PÒT EXECUTAR ETH PROGRAMA ");
  return util::FromUtf8(text) + handed.Status.Subject + " (" + handed.Status.Reason + ")";
}

// The message box wraps one text to its width; each part given here starts a line of its own.
// Every part is wrapped one narrower than the box and each of its lines ends in a blank, so the
// box breaks there and nowhere else.
std::string OneLineEach(const std::vector<std::string>& parts) {
  constexpr int16_t kBoxWidth = 76;
  std::string text;
  for (std::string part : parts) {
    console::WrapText(part, 0, kBoxWidth - 1, "I");
    for (std::size_t at = 0; at < part.size(); at += kBoxWidth - 1) {
      text += part.substr(at, kBoxWidth - 1) + " ";
    }
  }
  return text;
}

void TellHandOffFailure(console::Screen& screen, input::KeyReader& keys, util::Language language,
                        const HandOffResult& handed) {
  std::vector<std::string> parts{HandOffMessage(language, handed)};
  // What the listing program said last is most often why it failed.
  for (const std::string& line : handed.Failure.LastErrorLines) parts.push_back(line);
  std::string message = OneLineEach(parts);
  console::MessageBox(screen, kMessageRow, message);
  screen.Console.Beep();
  // Keys typed ahead were meant for the screen, not to dismiss a message not yet read.
  keys.FlushKeys();
  keys.WaitKey();
  screen.Windows.PopWindow();
}

// A run that ends without unwinding (a signal, std::exit) leaves the session's scratch files as
// the next program of the session expects them: the windows still open are taken off the shared
// window stack, so later programs do not stack above them, and an open pick list's Browse.tmp
// goes. Async-signal-safe.
void CleanUpSharedFilesNow() {
  console::UnwindWindowStackFileNow();
  browse::RemoveOpenBrowseFileNow();
}

// The listing program of the suite, run as a child with the terminal lent to it.
class ChildListingProgram final : public ListingProgram {
 public:
  ChildListingProgram(std::string exe_dir, terminal::TerminalConsole& console)
      : exe_dir_(std::move(exe_dir)), console_(console) {}

  ListingResult Run() override {
    auto program = FindListingProgram(exe_dir_);
    if (!program) return {ListingOutcome::kMissing, HandOffStatus::Done(), {}};
    console_.HandOver();
    ListingResult run = RunListingProgram(*program);
    console_.TakeBack();
    return run;
  }

 private:
  std::string exe_dir_;
  terminal::TerminalConsole& console_;
};

}  // namespace

util::Result<forms::FormDefinition> LoadProgramForm(session::Session& session) {
  const std::string form_path =
      session.Settings().RootDir + "FORMS\\" + session.ProgramId() + ".PNL";
  util::Result<forms::FormDefinition> loaded = forms::LoadFormDefinition(
      form_path, [&session](std::string_view text) { return session.Translate(text); },
      session.DateToEditText(session.Settings().WorkingDate));
  if (loaded.ok()) return loaded;
  // The form is the first file read under the root: when it is missing, the root is the likelier
  // fault, so say which root was used.
  const std::string& root = session.Settings().RootDir;
  return util::Status::Failure(
      loaded.status().reason() +
      (root.empty() ? std::string(" (KIVROOT is not set)") : " (KIVROOT=" + root + ")"));
}

int RunDialogue(session::Session& session, forms::FormDefinition& form, console::Console& console,
                recordmanager::RecordManager& record_manager, ListingProgram& listing) {
  const session::SessionSettings& settings = session.Settings();
  console.SetCursorShape(0);  // the field editor shows it while a field is edited
  console::Screen screen(console, settings);
  input::KeyReader keys(console);
  input::ActiveKeys active_keys;

  records::RecordFiles files(record_manager, screen, settings);
  records::RecordVariables variables;
  files.OpenRecordFile(records::kPropertiesFile, settings.RootDir + "DADES\\FinquesV",
                       variables.Property);
  files.OpenRecordFile(records::kDepartmentsFile, settings.RootDir + "DADES\\DepartaV",
                       variables.Department);
  files.OpenRecordFile(records::kTextsFile, settings.RootDir + "DADES\\Textos", variables.Text);

  // Alt+X and Alt+C open their pop-ups from any input; F1 shows the help of the menu's topic.
  keys.SetCalculator(calculator::MakeCalculatorPopup(screen, keys, active_keys, session));
  keys.SetCalendar(popups::MakeCalendarPopup(screen, keys, active_keys, session));

  criteria::Criteria criteria(form, screen, keys, session, files, variables);
  criteria.SetHelpRunner(popups::MakeHelp(screen, session));
  forms::DialogueContext dialogue{form, screen, keys, active_keys, criteria,
                                  std::string(util::TrimTrailingBlanks(settings.MenuName))};
  criteria.SetScreenRunner([&dialogue](int16_t& s, input::KeyCode& key) {
    forms::ScreenDialogue(dialogue, s, key);
  });
  browse::BrowseLists lists(form, screen, keys, active_keys, files, variables, settings);
  lists.SetScreenRunner([&dialogue](int16_t& s, input::KeyCode& key) {
    forms::ScreenDialogue(dialogue, s, key);
  });
  criteria.SetBrowseRunner([&lists](int16_t list) {
    return lists.RunBrowseList(list) == 0;
  });

  screen.Colours.SelectColour("n");
  console.ClearScreen();
  int exit_code = kExitNormal;
  while (true) {
    // A confirmation belongs to one attempt; the values of screen 1 are kept between attempts.
    if (form.ScreenCount() >= kConfirmationScreen) form.SetValue(kConfirmationScreen, 1, "");
    int16_t s = kCriteriaScreen;
    input::KeyCode key = 0;
    forms::ScreenDialogue(dialogue, s, key);
    if (!Confirmed(form)) break;
    const HandOffResult handed = HandOverCriteria(form, settings.TmpDir, listing);
    exit_code = ExitCodeOf(handed.Outcome);
    // What the exit code says is also said on standard error once the screen is given back.
    platform::SetExitMessage(
        handed.Status.Ok ? ""
                         : "texlista: " + util::ToUtf8(HandOffMessage(settings.Language(), handed)));
    // Without a listing program the criteria stay in pent.tmp for the suite, and the run ends.
    if (handed.Outcome == HandOff::kLeftForSuite) break;
    if (!handed.Status.Ok) TellHandOffFailure(screen, keys, settings.Language(), handed);
    screen.Colours.SelectColour("n");
  }
  files.CloseAllRecordFiles();
  return exit_code;
}

int RunProgram() {
  platform::ProcessEnvironment environment;
  util::SystemClock clock;
  session::Session session(environment, clock);
  // The settings files were found through the folders as given; from here on the root is the
  // current folder as well as the prefix of every path the program builds.
  // A root that cannot be entered shows next, as a form that cannot be read.
  if (!session.Settings().RootDir.empty()) {
    (void)platform::ChangeDirectory(session.Settings().RootDir);
  }

  util::Result<forms::FormDefinition> loaded = LoadProgramForm(session);
  if (!loaded.ok()) {
    std::fprintf(stderr, "texlista: %s\n", util::ToUtf8(loaded.status().reason()).c_str());
    return kExitBadForm;
  }

  // Before the terminal is opened, so that a message that ends the program is written after the
  // terminal's restore (std::exit runs its hooks last registered first).
  platform::PrepareExitMessage();
  auto opened = terminal::TerminalConsole::Open(util::ToUtf8(environment.Get("TERM")),
                                                 session.Settings().Language());
  if (!opened.ok()) {
    std::fprintf(stderr, "texlista: %s\n", opened.status().reason().c_str());
    return kExitBadForm;
  }
  terminal::SetEndingCleanup(&CleanUpSharedFilesNow);
  // The record files are the record server's when the installation names one.
  const auto record_manager =
      recordmanager::choice::ChooseRecordManager(environment, session.Settings().RootDir);
  ChildListingProgram listing(session.Settings().ExeDir, **opened);
  return RunDialogue(session, *loaded, **opened, *record_manager, listing);
}

}  // namespace texlista::startup
