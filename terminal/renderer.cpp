#include "terminal/renderer.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "terminal/glyphs.h"

namespace texlista::terminal {
namespace {

void AppendNumber(std::string& out, int value) {
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// CSI <n> <final>, with n left out when it is 1 (the default of every move).
std::string Move(int n, char final_byte) {
  std::string s = "\x1b[";
  if (n != 1) AppendNumber(s, n);
  s += final_byte;
  return s;
}

std::string AbsoluteMove(int row, int column) {
  std::string s = "\x1b[";
  if (row != 1 || column != 1) AppendNumber(s, row);
  if (column != 1) {
    s += ';';
    AppendNumber(s, column);
  }
  s += 'H';
  return s;
}

int ForegroundCode(int colour, bool bright_by_attribute) {
  const int ansi = kAnsiOfPcColour[colour & 7];
  return ((colour & 8) != 0 && !bright_by_attribute ? 90 : 30) + ansi;
}

int BackgroundCode(int colour, bool bright_by_attribute) {
  const int ansi = kAnsiOfPcColour[colour & 7];
  return ((colour & 8) != 0 && !bright_by_attribute ? 100 : 40) + ansi;
}

}  // namespace

int ChooseViewTop(const ViewFocus& focus, int view_rows) {
  const int hidden = kScreenRows - view_rows;
  if (hidden <= 0) return 0;
  const bool open = focus.WindowTop > 0;
  const bool window = open && focus.WindowBottom - focus.WindowTop < view_rows;
  const int cursor = focus.CursorShown || (open && !window) ? focus.CursorRow : 0;
  const bool needs_first =
      (cursor >= 1 && cursor <= hidden) || (window && focus.WindowTop <= hidden);
  const bool needs_last = cursor > view_rows || (window && focus.WindowBottom > view_rows);
  if (needs_last && !needs_first) return hidden;
  // Both ends wanted (the cursor at one, the window at the other): the cursor's end.
  if (needs_last && needs_first && cursor > view_rows) return hidden;
  return 0;
}

Renderer::Renderer(const Dialect& dialect, Charset charset) : dialect_(dialect), charset_(charset) {}

void Renderer::SetView(int rows, int top) {
  rows = std::clamp(rows, 1, kScreenRows);
  if (rows != view_rows_) Invalidate();
  view_rows_ = rows;
  view_top_ = std::clamp(top, 0, kScreenRows - rows);
}

void Renderer::Invalidate() {
  shown_valid_ = false;
  row_unknown_.fill(false);
  attribute_ = -1;
  row_ = 0;
  column_ = 0;
  cursor_visible_ = Known::kUnknown;
  cursor_style_ = CursorStyle::kUnknown;
}

void Renderer::Render(const ScreenImage& image, std::string& out) {
  std::string body;
  if (!shown_valid_) {
    // Clearing also blanks whatever lies beyond the 80 by 25 cells on a larger terminal.
    body += kClearAll;
    attribute_ = -1;
    row_ = 1;
    column_ = 1;
  } else if (view_top_ != shown_top_) {
    ScrollView(view_top_ - shown_top_, body);
  }
  const bool whole_view = !body.empty();  // repainted or scrolled
  shown_top_ = view_top_;
  int rows_changed = 0;
  for (int row = 1; row <= view_rows_; ++row) {
    const std::size_t before = body.size();
    RenderRow(image, row, body);
    if (body.size() != before) ++rows_changed;
  }
  shown_valid_ = true;
  row_unknown_.fill(false);
  RenderCursor(image, body);
  out += body;
  // A change confined to one row (a typed letter, the cursor moving on) cannot be seen half
  // drawn, and the brackets would cost 16 bytes on every key; anything larger is bracketed.
  if (whole_view || rows_changed > 1) Synchronise(out);
}

void Renderer::Synchronise(std::string& frame) const {
  if (frame.empty() || !dialect_.SynchronisedOutput) return;
  frame.insert(0, kSyncBegin);
  frame += kSyncEnd;
}

void Renderer::ScrollView(int lines, std::string& out) {
  // Index at the bottom row scrolls up, reverse index at the top row down; the line brought in
  // is blank in a colour that terminals choose differently, so it is written whole.
  for (; lines > 0; --lines) {
    MoveTo(view_rows_, 1, out);
    out += "\x1b" "D";
    std::copy(shown_.begin() + kScreenColumns, shown_.begin() + view_rows_ * kScreenColumns,
              shown_.begin());
    std::copy(row_unknown_.begin() + 1, row_unknown_.begin() + view_rows_, row_unknown_.begin());
    row_unknown_[view_rows_ - 1] = true;
  }
  for (; lines < 0; ++lines) {
    MoveTo(1, 1, out);
    out += "\x1b" "M";
    std::copy_backward(shown_.begin(), shown_.begin() + (view_rows_ - 1) * kScreenColumns,
                       shown_.begin() + view_rows_ * kScreenColumns);
    std::copy_backward(row_unknown_.begin(), row_unknown_.begin() + view_rows_ - 1,
                       row_unknown_.begin() + view_rows_);
    row_unknown_[0] = true;
  }
}

void Renderer::RenderRow(const ScreenImage& image, int row, std::string& out) {
  const Cell* wanted = &image.Cells[(row + view_top_ - 1) * kScreenColumns];
  const Cell* shown = &shown_[(row - 1) * kScreenColumns];
  const bool known = shown_valid_ && !row_unknown_[row - 1];
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell cell = wanted[column - 1];
    if (known && shown[column - 1] == cell) continue;
    // A short run of unchanged cells is cheaper to write again than to jump over.
    const int rewrite = RewriteCost(image, row, column);
    if (rewrite >= 0 && rewrite < static_cast<int>(MoveSequence(row, column).size())) {
      for (int c = column_; c < column; ++c) PutCell(row, c, wanted[c - 1], out);
    }
    MoveTo(row, column, out);
    PutCell(row, column, cell, out);
  }
}

int Renderer::RewriteCost(const ScreenImage& image, int row, int column) const {
  if (row_ != row || column_ < 1 || column_ >= column) return -1;
  int cost = 0;
  for (int c = column_; c < column; ++c) {
    const Cell cell = image.Cells[(row + view_top_ - 1) * kScreenColumns + (c - 1)];
    if (cell.Attribute != attribute_) return -1;
    cost += static_cast<int>(GlyphOf(cell.Character, charset_).size());
  }
  return cost;
}

void Renderer::PutCell(int row, int column, Cell cell, std::string& out) {
  SetAttribute(cell.Attribute, out);
  out += GlyphOf(cell.Character, charset_);
  shown_[(row - 1) * kScreenColumns + (column - 1)] = cell;
  // Without auto-wrap the cursor stays on the last column, but terminals differ in whether the
  // next character goes there; the next move is made absolute instead of trusting either.
  column_ = column < kScreenColumns ? column + 1 : 0;
}

std::string Renderer::MoveSequence(int row, int column) const {
  if (row == row_ && column == column_) return {};
  std::string best = AbsoluteMove(row, column);
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (row == row_) {
    consider(Move(column, 'G'));
    if (column_ > 0) {
      consider(column > column_ ? Move(column - column_, 'C') : Move(column_ - column, 'D'));
    }
  } else if (column == column_) {
    consider(Move(row, 'd'));
    if (row_ > 0) consider(row > row_ ? Move(row - row_, 'B') : Move(row_ - row, 'A'));
  }
  return best;
}

void Renderer::MoveTo(int row, int column, std::string& out) {
  out += MoveSequence(row, column);
  row_ = row;
  column_ = column;
}

void Renderer::SetAttribute(uint8_t attribute, std::string& out) {
  if (attribute == attribute_) return;
  if (!dialect_.Colour) {
    SetPlainAttribute(attribute, out);
    return;
  }
  const int fore = attribute & 0x0F;
  const int back = attribute >> 4;
  const bool by_attribute = dialect_.BrightByAttribute;
  out += "\x1b[";
  const int changed = attribute_ < 0 ? 0xFF : (attribute ^ attribute_);
  // Bold and blink can only be switched off by a full reset, so a change of brightness on the
  // Linux console starts from scratch.
  const bool from_scratch = attribute_ < 0 || (by_attribute && (changed & 0x88) != 0);
  if (from_scratch) {
    out += '0';
    if (by_attribute && (fore & 8) != 0) out += ";1";
    if (by_attribute && (back & 8) != 0) out += ";5";
    out += ';';
  }
  if (from_scratch || (changed & 0x0F) != 0) AppendNumber(out, ForegroundCode(fore, by_attribute));
  if (from_scratch || (changed & 0xF0) != 0) {
    if (out.back() != '[' && out.back() != ';') out += ';';
    AppendNumber(out, BackgroundCode(back, by_attribute));
  }
  out += 'm';
  attribute_ = attribute;
}

void Renderer::SetPlainAttribute(uint8_t attribute, std::string& out) {
  const PlainStyle style = PlainStyleOf(attribute);
  const bool same = attribute_ >= 0 && PlainStyleOf(static_cast<uint8_t>(attribute_)) == style;
  attribute_ = attribute;
  if (same) return;
  // Always from scratch: bold and reverse are switched off only by a full reset everywhere.
  out += "\x1b[0";
  if (style.Bold) out += ";1";
  if (style.Reverse) out += ";7";
  out += 'm';
}

void Renderer::RenderCursor(const ScreenImage& image, std::string& out) {
  const int row = image.CursorRow - view_top_;
  if (image.CursorShape == 0 || row < 1 || row > view_rows_) {
    if (cursor_visible_ != Known::kNo) out += kHideCursor;
    cursor_visible_ = Known::kNo;
    return;
  }
  MoveTo(row, image.CursorColumn, out);
  const CursorStyle style =
      image.CursorShape <= kLargestInsertCursor ? CursorStyle::kInsert : CursorStyle::kFound;
  if (style != cursor_style_) {
    if (style == CursorStyle::kInsert) {
      out += InsertCursorLook(dialect_, found_cursor_style_);
      changed_cursor_style_ = true;
    } else if (changed_cursor_style_) {
      out += FoundCursorLook(dialect_, found_cursor_style_);
    }
    cursor_style_ = style;
  }
  if (cursor_visible_ != Known::kYes) out += kShowCursor;
  cursor_visible_ = Known::kYes;
}

void Renderer::RenderNotice(int rows, int columns, std::string_view text, std::string& out) {
  text = text.substr(0, static_cast<std::size_t>(std::max(columns, 0)));
  out += kClearAll;
  out += kHideCursor;
  out +=
      AbsoluteMove(std::max((rows + 1) / 2, 1), (columns - static_cast<int>(text.size())) / 2 + 1);
  for (const char byte : text) out += GlyphOf(static_cast<uint8_t>(byte), charset_);
  Synchronise(out);
  Invalidate();
}

}  // namespace texlista::terminal
