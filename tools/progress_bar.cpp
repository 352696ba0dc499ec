/*
 * Draws a one-line progress display on the given stream. Update consults the injected clock and
 * calls Draw at most once per 100 ms. Draw writes a carriage return, a 30-column bar with a
 * percentage when the total is known, and the record count. Finish redraws the final state and
 * ends the line. The drawn_ flag, shared by all three, makes the first Update draw at once and
 * makes Finish do nothing when nothing was ever drawn.
 */
#include "tools/progress_bar.h"

#include <algorithm>
#include <string>
#include <utility>

namespace texlista::tools {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, bool enabled, Now now, uint64_t total_bytes)
    : out_(out), enabled_(enabled), now_(std::move(now)), total_(total_bytes) {}

void ProgressBar::Update(uint64_t bytes, uint64_t records) {
  if (!enabled_) return;
  const auto now = now_();
  // Once something is drawn, calls closer than kRedrawInterval to the last drawing are dropped;
  // last_ moves only when a drawing happens.
  if (drawn_ && now - last_ < kRedrawInterval) return;
  last_ = now;
  Draw(bytes, records);
}

void ProgressBar::Finish(uint64_t bytes, uint64_t records) {
  if (!drawn_) return;
  Draw(bytes, records);
  out_ << '\n' << std::flush;
}

void ProgressBar::Draw(uint64_t bytes, uint64_t records) {
  std::string line = "\r";
  if (total_ > 0) {
    // Bytes past the total are clamped, so the bar never overfills and the percentage stays at
    // most 100. For example, 500 of 1000 bytes gives 15 '#', 15 '.' and " 50%", padded to three
    // characters.
    const uint64_t done = std::min(bytes, total_);
    const int filled = static_cast<int>(done * kBarWidth / total_);
    line += '[' + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] ";
    const std::string percent = std::to_string(done * 100 / total_);
    line += std::string(3 - percent.size(), ' ') + percent + "%  ";
  }
  line += std::to_string(records) + " records";
  out_ << line << std::flush;
  drawn_ = true;
}

}  // namespace texlista::tools
