/*
 * Turns a CalculatorState into comma-separated CR LF text and back, and keeps that text in a file
 * under a terminal directory. ParseCalculatorState walks the fields in the order
 * FormatCalculatorState writes them, through FieldReader. FieldReader consumes one field per call
 * and overwrites a target only when the field passes its check, so every unusable field keeps the
 * state's default. LoadCalculatorState reads and parses the file, and SaveCalculatorState writes
 * the formatted text back in one replacement.
 */
#include "calculator/state_file.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "platform/files.h"
#include "util/items.h"
#include "util/text.h"

namespace texlista::calculator {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Without a precision, to_chars gives the shortest fixed text that reads back as the same double,
// so 0.1 stays 0.1 and 1e22 becomes a 1 and 22 zeros, never an exponent.
std::string Number(double value) {
  if (value == 0) return "0";  // also for -0
  // Wide enough for the longest fixed form of a double (a subnormal: 0. and 340 digits).
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                          std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::string Number(int value) { return std::to_string(value); }
std::string Flag(bool on) { return on ? "-1" : "0"; }
std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted += '"';
  return quoted;
}


// Reads the fields one by one, leaving the target alone when the field cannot be used.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : items_(text) {}

  // The field is consumed even when rejected, so the next call reads the field after it. After
  // trimming, the field must parse in full and be finite, so 12x, inf and 1e999 (out of range for
  // from_chars) all leave target as it was.
  void ReadNumber(double& target) {
    if (const auto text = Next()) {
      const std::string_view field = util::TrimBlanks(*text);
      double value = 0;
      const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
      if (error == std::errc() && end == field.data() + field.size() && std::isfinite(value)) {
        target = value;
      }
    }
  }

  // The start value low - 1 fails the range test when the field is unusable. The range is checked
  // before the cast, so 3.5 or 1e30 never reaches static_cast<int>.
  void ReadInteger(int& target, int low, int high) {
    double value = low - 1.0;
    ReadNumber(value);
    if (value >= low && value <= high && value == std::trunc(value)) {
      target = static_cast<int>(value);
    }
  }

  // 0.5 is neither accepted value, so only a field reading exactly 0 or -1 changes target, and 1
  // is rejected.
  void ReadFlag(bool& target) {
    double value = 0.5;
    ReadNumber(value);
    if (value == 0 || value == -1) target = value != 0;
  }

  void ReadText(std::string& target) {
    if (const auto text = Next()) target = *text;
  }

 private:
  std::optional<std::string> Next() {
    if (items_.AtEnd()) return std::nullopt;
    return items_.ReadText();
  }

  util::ItemReader items_;
};

// An empty text is accepted and stands for no pending operator.
bool IsOperator(std::string_view text) {
  return text.empty() || text == "+" || text == "-" || text == "*" || text == "/";
}

}  // namespace

std::string FormatCalculatorState(const CalculatorState& state) {
  std::string out;
  out += Number(state.LeftColumn) + "," + Number(state.TopLine) + "," + Number(state.Entry) +
         "," + Number(state.Accumulator);
  out += kLineEnd;
  out += Flag(state.Cleared) + "," + Flag(state.Typing) + "," + Flag(state.Point) + "," +
         Number(state.Decimals);
  out += kLineEnd;
  out += Quoted(state.CurrentKey) + "," + Quoted(state.PendingOperator);
  out += kLineEnd;
  for (const TapeLine& line : state.Tape) {
    out += Number(line.Value) + "," + Flag(line.Point) + "," + Number(line.Decimals) + "," +
           Quoted(std::string_view(&line.Operator, 1));
    out += kLineEnd;
  }
  return out;
}

CalculatorState ParseCalculatorState(std::string_view text) {
  CalculatorState state;
  FieldReader fields(text);
  // Each range rejects a value the calculator cannot show, and the field then keeps its default.
  fields.ReadInteger(state.LeftColumn, 1, kRightmostLeftColumn);
  fields.ReadInteger(state.TopLine, kFirstTapeLine, kEmptyTape);
  fields.ReadNumber(state.Entry);
  fields.ReadNumber(state.Accumulator);
  fields.ReadFlag(state.Cleared);
  fields.ReadFlag(state.Typing);
  fields.ReadFlag(state.Point);
  fields.ReadInteger(state.Decimals, 0, kMaxDecimals);
  std::string current_key;
  fields.ReadText(current_key);
  // Only its first character ever reaches the tape.
  state.CurrentKey = current_key.substr(0, 1);
  std::string pending;
  fields.ReadText(pending);
  if (IsOperator(pending)) state.PendingOperator = pending;
  // Every tape line takes four fields. Once the text ends, Next yields nothing and the remaining
  // lines keep their defaults.
  for (TapeLine& line : state.Tape) {
    fields.ReadNumber(line.Value);
    fields.ReadFlag(line.Point);
    fields.ReadInteger(line.Decimals, 0, kMaxDecimals);
    std::string op;
    fields.ReadText(op);
    // A control character would draw as something else on every terminal.
    if (!op.empty() && static_cast<unsigned char>(op[0]) >= 32) line.Operator = op[0];
  }
  return state;
}

CalculatorState LoadCalculatorState(const std::string& terminal_dir) {
  const std::string path = terminal_dir + std::string(kStateFileName);
  // No state is a page of text; a bigger file is not ours to parse.
  const util::Result<std::string> text = platform::ReadFile(path, 64 * 1024);
  // Any failed read gives the defaults. The file is created only when it does not exist, and a
  // failure to create it is ignored.
  if (!text.ok()) {
    // The empty file a new terminal starts from; without it the tape simply starts empty.
    if (!platform::FileExists(path)) (void)platform::TouchFile(path);
    return {};
  }
  return ParseCalculatorState(*text);
}

util::Status SaveCalculatorState(const std::string& terminal_dir, const CalculatorState& state) {
  return platform::ReplaceFile(terminal_dir + std::string(kStateFileName),
                               FormatCalculatorState(state));
}

}  // namespace texlista::calculator
