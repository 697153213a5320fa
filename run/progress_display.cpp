/*
 * Shows how far the two passes have come and then words the result. The calls go in the order of a
 * run: begin, the individual records, marriagePassBegins, the marriage records, finish, then one
 * of the two reports, which continues from where the cursor was left. Record numbers arrive far
 * more often than they need drawing, so report keeps the latest one as pending and draws at
 * intervals; the start of the marriage pass and finish draw what is still pending.
 */
#include "run/progress_display.h"

#include "run/preview_file.h"
#include "text/text.h"

namespace treskavine {

namespace {
// Clear of both labels, which end in columns 44 and 43.
constexpr int kCounterColumn = 47;
constexpr auto kDrawInterval = std::chrono::milliseconds(40);
// Reading the clock for each record would cost time in the passes, so calls are counted first and
// the clock is asked once in 512 of them; the interval then allows at most 25 draws a second.
constexpr std::uint32_t kRecordsPerClockCheck = 512;
}  // namespace

void ProgressDisplay::begin() {
  console_.clearScreen();
  console_.moveTo(25, 2);
  console_.write("***    STANDBY   ***");
  console_.lineEnd();
  console_.moveTo(25, 4);
  console_.write("Processing names in ");
  console_.lineEnd();
  console_.moveTo(20, 5);
  console_.write("Individual record  RIN # ");
  console_.lineEnd();
  console_.flush();
}

void ProgressDisplay::report(Counter& counter, std::uint32_t value) {
  counter.value = value;
  counter.pending = true;
  // Record 1 passes regardless of the count, so a new pass can show a number early. With
  // consecutive numbers the next clock check comes at record 513.
  if (++sinceClockCheck_ < kRecordsPerClockCheck && value != 1) return;
  sinceClockCheck_ = 0;
  const auto now = std::chrono::steady_clock::now();
  // The count is already back at zero, so a check that comes too soon puts off the next one by
  // another 512 calls. The value stays pending meanwhile. Both counters share the count and the
  // time of the last draw.
  if (now - lastDraw_ < kDrawInterval) return;
  lastDraw_ = now;
  draw(counter);
  console_.flush();
}

void ProgressDisplay::draw(Counter& counter) {
  console_.moveTo(kCounterColumn, counter.row);
  console_.write(numberText(counter.value));
  console_.lineEnd();
  counter.pending = false;
}

void ProgressDisplay::individualRecord(std::uint32_t rin) { report(individual_, rin); }

void ProgressDisplay::marriagePassBegins() {
  // Without this the individual counter could stand at an older number during the whole marriage
  // pass. The flush is left to the next drawn counter or to finish.
  if (individual_.pending) draw(individual_);
  console_.moveTo(25, 8);
  console_.write("Processing names in ");
  console_.lineEnd();
  console_.moveTo(21, 9);
  console_.write("Marriage record MRIN # ");
  console_.lineEnd();
}

void ProgressDisplay::marriageRecord(std::uint32_t mrin) { report(marriage_, mrin); }

void ProgressDisplay::finish() {
  if (individual_.pending) draw(individual_);
  // Drawn after the individual counter so that the cursor ends at the marriage row, from which the
  // report goes on.
  if (marriage_.pending) draw(marriage_);
  console_.flush();
}

namespace {

// "FINISHED" and the "You ..." line, from where the cursor stands after the
// progress display; `would` words them for a dry run.
void writeFinishedAndCounts(Console& console, std::size_t oldCount, std::size_t newCount,
                            bool would) {
  // Cast before subtracting, since the unsigned counts would wrap round when names were added.
  // From 120 to 118 gives 2 and "deleted"; from 100 to 103 gives -3, shown as 3 and "added". Equal
  // counts read as 0 added.
  long long difference = static_cast<long long>(oldCount) - static_cast<long long>(newCount);
  const bool deleted = difference >= 1;
  if (!deleted) difference = -difference;

  console.lineEnd();
  console.lineEnd();
  console.write(rightAligned("FINISHED", 38));
  console.lineEnd();
  console.lineEnd();
  const char* verb =
      would ? (deleted ? "would delete" : "would add") : (deleted ? "deleted" : "added");
  console.write(std::string("          You ") + verb + " " +
                rightAligned(numberText(difference), 4) + "  records " + (deleted ? "from" : "to") +
                " your NAME2.DAT file.");
  console.lineEnd();
}

}  // namespace

void writeClosingReport(Console& console, std::size_t oldCount, std::size_t newCount,
                        const std::string& backupFolder) {
  writeFinishedAndCounts(console, oldCount, newCount, false);
  console.lineEnd();
  console.write(rightAligned("Your new files are now ready to use", 50));
  console.lineEnd();
  console.write("Run FRCHK.EXE to insure they are good before deleting your old files.");
  console.lineEnd();
  console.write("Your old files are saved in " + backupFolder);
  console.lineEnd();
  // No line end: the exit prompt keeps its row below.
  console.write("The list of changes is in its changes.txt.");
}

void writeDryRunReport(Console& console, std::size_t oldCount, std::size_t newCount,
                       const std::string& previewPath) {
  writeFinishedAndCounts(console, oldCount, newCount, true);
  console.lineEnd();
  console.write("Nothing was changed: this was a dry run.");
  console.lineEnd();
  console.write("The changes a run would make are listed in");
  console.lineEnd();
  // One column less than the screen, so that a full row does not reach the last column. The end of
  // the path, with the file name, is what remains.
  console.write(cutAtFront(previewPath, kScreenColumns - 1));
  // Unlike the closing report this one ends its last line, so the line end that opens the exit
  // prompt leaves a blank row between them.
  console.lineEnd();
}

}  // namespace treskavine
