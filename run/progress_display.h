// The progress display of the two passes and the closing report.
//
// The record counters are coalesced: a value is drawn at most every few
// milliseconds, and the last value of each pass is always drawn, so the
// terminal never bounds the speed of a run and the final screen is the same.
#ifndef TRESKAVINE_RUN_PROGRESS_DISPLAY_H_
#define TRESKAVINE_RUN_PROGRESS_DISPLAY_H_

#include <chrono>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "run/rebuild.h"

namespace treskavine {

class ProgressDisplay : public PassProgress {
 public:
  explicit ProgressDisplay(Console& console) : console_(console) {}

  // Clears the screen and writes the headings of the individual pass.
  void begin();
  void individualRecord(std::uint32_t rin) override;
  void marriagePassBegins() override;
  void marriageRecord(std::uint32_t mrin) override;
  // Draws the last values; the cursor is then at column 1 below the last
  // counter.
  void finish();

 private:
  struct Counter {
    int row;
    std::uint32_t value = 0;
    bool pending = false;
  };
  void report(Counter& counter, std::uint32_t value);
  void draw(Counter& counter);

  Console& console_;
  Counter individual_{5};
  Counter marriage_{9};
  std::chrono::steady_clock::time_point lastDraw_{};
  std::uint32_t sinceClockCheck_ = 0;
};

// The closing report, from where the cursor stands after the progress
// display, the line that names the backup folder and, with no line end, the
// line that points to its change report.
void writeClosingReport(Console& console, std::size_t oldCount, std::size_t newCount,
                        const std::string& backupFolder);

// The closing report of a dry run: the "You would ..." line, that nothing
// was changed, and the preview's path, cut at the front to fit one row.
void writeDryRunReport(Console& console, std::size_t oldCount, std::size_t newCount,
                       const std::string& previewPath);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_PROGRESS_DISPLAY_H_
