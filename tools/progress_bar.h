// A one-line progress bar for long runs of the data utility, redrawn in place with a carriage
// return. Redrawing is limited to ten times a second: a terminal that is written to on every
// record slows the load down more than the load itself.
#ifndef TEXLISTA_TOOLS_PROGRESS_BAR_H_
#define TEXLISTA_TOOLS_PROGRESS_BAR_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>

namespace texlista::tools {

class ProgressBar {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;

  // Draws nothing at all unless `enabled`. `total_bytes` 0: the size is unknown, and the bar
  // shows only the count.
  ProgressBar(std::ostream& out, bool enabled, Now now, uint64_t total_bytes);

  // `bytes` of the input consumed, `records` done. The first call draws at once.
  void Update(uint64_t bytes, uint64_t records);
  // Draws the final state and ends the line, when anything was drawn.
  void Finish(uint64_t bytes, uint64_t records);

 private:
  void Draw(uint64_t bytes, uint64_t records);

  std::ostream& out_;
  bool enabled_;
  Now now_;
  uint64_t total_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace texlista::tools

#endif  // TEXLISTA_TOOLS_PROGRESS_BAR_H_
