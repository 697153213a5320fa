/*
 * These tests drive two file systems that wrap a real one: one injects an error or SIGKILL at a
 * counted operation, the other models what a power cut leaves on disk. The plan tests only parse
 * text; the rest run calls against a scratch directory, then check the returned errors or the tree
 * left behind. Before cutPower, the order of writes, file syncs and directory syncs is what is
 * under test, because it decides what survives.
 */
#include "storage/fault_injection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "storage/file_operations.h"
#include "storage/power_cut.h"
#include "storage/storage_test_support.h"

namespace treskavine {
namespace {

using testing::readFile;
using testing::snapshotTree;
using testing::TempDirectory;
using testing::Tree;
using testing::writeFile;

TEST(FaultPlan, ReadsEveryForm) {
  static const struct {
    const char* text;
    FaultPlan::Mode mode;
    std::uint64_t operation;
    int error;
    PowerCutVariant variant;
    std::uint64_t seed;
    // Empty for the forms without a path. The path runs to the end of the text, so the colon in
    // "/tmp/a:b" belongs to it and does not start another field.
    const char* path;
  } cases[] = {
      {"fail:7:ENOSPC", FaultPlan::Mode::kFail, 7, ENOSPC, PowerCutVariant::kDropUnsynced, 0, ""},
      {"fail:1:EIO", FaultPlan::Mode::kFail, 1, EIO, PowerCutVariant::kDropUnsynced, 0, ""},
      {"failfrom:30:EROFS", FaultPlan::Mode::kFailFrom, 30, EROFS, PowerCutVariant::kDropUnsynced,
       0, ""},
      {"kill:12", FaultPlan::Mode::kKill, 12, 0, PowerCutVariant::kDropUnsynced, 0, ""},
      {"powercut:5:drop:/tmp/a:b", FaultPlan::Mode::kPowerCut, 5, 0, PowerCutVariant::kDropUnsynced,
       0, "/tmp/a:b"},
      {"powercut:9:part:3:/data", FaultPlan::Mode::kPowerCut, 9, 0, PowerCutVariant::kKeepPart, 3,
       "/data"},
      {"count:/tmp/ops", FaultPlan::Mode::kCount, 0, 0, PowerCutVariant::kDropUnsynced, 0,
       "/tmp/ops"},
  };
  for (const auto& c : cases) {
    const std::optional<FaultPlan> plan = parseFaultPlan(c.text);
    ASSERT_TRUE(plan) << c.text;
    EXPECT_EQ(plan->mode, c.mode) << c.text;
    EXPECT_EQ(plan->operation, c.operation) << c.text;
    EXPECT_EQ(plan->error, c.error) << c.text;
    EXPECT_EQ(plan->variant, c.variant) << c.text;
    EXPECT_EQ(plan->seed, c.seed) << c.text;
    EXPECT_EQ(plan->path, c.path) << c.text;
  }
}

TEST(FaultPlan, RefusesMalformedPlans) {
  // Operations count from 1, so 0 is refused for both fail and kill. "powercut:3:part:/tmp" fails
  // because the part form needs a seed before its path, and "kill:3:4" because it has a field too
  // many.
  for (const char* text : {"", "fail", "fail:0:EIO", "fail:3", "fail:3:EWHAT", "fail:x:EIO",
                           "kill:", "kill:0", "kill:3:4", "powercut:3:drop:relative",
                           "powercut:3:some:/tmp", "powercut:3:part:/tmp", "count:", "boom:1"}) {
    EXPECT_FALSE(parseFaultPlan(text)) << '"' << text << '"';
  }
}

// Creates `name` in `directory`, writes `text`, syncs as asked, closes it.
void writeThrough(FileSystem& fs, const std::string& path, const std::string& text, bool syncFile) {
  // O_EXCL makes a second use of the same path fail, so each successful call adds a new directory
  // entry.
  OpenedFile file = openFile(fs, kCurrentDirectory, path, O_WRONLY | O_CREAT | O_EXCL, 0644);
  // A failed ASSERT returns from this helper only; the calling test carries on.
  ASSERT_EQ(file.error, 0);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  ASSERT_EQ(writeAll(fs, file.descriptor.get(), bytes), 0);
  if (syncFile) {
    ASSERT_EQ(fs.sync(file.descriptor.get()), 0);
  }
  ASSERT_EQ(file.descriptor.close(), 0);
}

// Syncing a file does not cover its name. This syncs the folder itself, which is what makes
// entries created, renamed or removed in it durable.
void syncDirectory(FileSystem& fs, const std::string& path) {
  OpenedFile directory = openDirectoryPath(fs, path);
  ASSERT_EQ(directory.error, 0);
  ASSERT_EQ(fs.sync(directory.descriptor.get()), 0);
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(FaultInjection, FailsOnlyTheNthOperationOrEveryOneFromIt) {
  TempDirectory scratch;
  PosixFileSystem posix;
  FaultPlan plan;
  plan.mode = FaultPlan::Mode::kFail;
  plan.operation = 2;
  plan.error = EROFS;
  FaultInjectingFileSystem once(posix, plan);
  const Outcome<int> directory = once.openDirectory(scratch.path());
  ASSERT_TRUE(directory.ok());
  // Opening the directory was operation 1, so this is operation 2 and fails. The same call then
  // succeeds as operation 3, which also shows that the failed one made nothing: an existing "a"
  // would give EEXIST. The failed call is counted too, hence the total of 3.
  EXPECT_EQ(once.makeDirectoryAt(directory.value, "a", 0755), EROFS);
  EXPECT_EQ(once.makeDirectoryAt(directory.value, "a", 0755), 0);
  EXPECT_EQ(once.operations(), 3u);
  EXPECT_TRUE(once.struck());
  posix.close(directory.value);

  plan.mode = FaultPlan::Mode::kFailFrom;
  // A new wrapper starts its own count: removing "a" is operation 1 and passes, then operations 2
  // and 3 both fail. The empty tree at the end shows that "b" never reached the disk.
  FaultInjectingFileSystem from(posix, plan);
  EXPECT_EQ(from.removeDirectoryAt(kCurrentDirectory, scratch.path() + "a"), 0);
  EXPECT_EQ(from.makeDirectoryAt(kCurrentDirectory, scratch.path() + "b", 0755), EROFS);
  EXPECT_EQ(from.openDirectory(scratch.path()).error, EROFS);
  EXPECT_TRUE(snapshotTree(scratch.path()).empty());
}

TEST(FaultInjection, AFailedCloseStillReleasesTheDescriptor) {
  TempDirectory scratch;
  PosixFileSystem posix;
  FaultPlan plan;
  plan.mode = FaultPlan::Mode::kFail;
  // The open is operation 1, so the fault lands on the close.
  plan.operation = 2;
  plan.error = EIO;
  FaultInjectingFileSystem fs(posix, plan);
  const Outcome<int> opened =
      fs.openAt(kCurrentDirectory, scratch.path() + "f", O_WRONLY | O_CREAT, 0644);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(fs.close(opened.value), EIO);
  // fcntl gives -1 for a number that is no longer open, so the real close took place although EIO
  // was reported. Nothing may open a file between the two lines, or the number could be in use
  // again.
  EXPECT_EQ(::fcntl(opened.value, F_GETFD), -1);
}

TEST(FaultInjection, KillsTheProcessAtTheNthOperation) {
  TempDirectory scratch;
  // SIGKILL cannot be caught, so the plan runs in a child and the parent reads how it ended.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixFileSystem posix;
    FaultPlan plan;
    plan.mode = FaultPlan::Mode::kKill;
    plan.operation = 3;
    FaultInjectingFileSystem fs(posix, plan);
    // "a" and "b" are operations 1 and 2; the kill strikes at 3, before "c" is made. Should the
    // loop run to its end, _exit gives a normal exit status, which the parent rejects, and skips
    // the destructors, so the child does not remove the parent's scratch directory.
    for (const char* name : {"a", "b", "c", "d"})
      fs.makeDirectoryAt(kCurrentDirectory, scratch.path() + name, 0755);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  const Tree tree = snapshotTree(scratch.path());
  EXPECT_EQ(tree.size(), 2u);
  EXPECT_TRUE(tree.count("a") && tree.count("b"));
}

TEST(PowerCut, LosesWhatNoFsyncCovered) {
  TempDirectory scratch;
  writeFile(scratch.path() + "old", bytesOf("old contents"));
  PosixFileSystem posix;
  // "old" was written directly, before this wrapper existed, so it counts as already durable.
  PowerCutFileSystem fs(posix, scratch.root());
  // Entry synced, data not: an empty file.
  writeThrough(fs, scratch.path() + "synced-entry", "data", false);
  syncDirectory(fs, scratch.path());
  // Both synced: all there.
  writeThrough(fs, scratch.path() + "durable", "kept", true);
  syncDirectory(fs, scratch.path());
  // A rename over a durable file, its directory not synced: undone.
  writeThrough(fs, scratch.path() + "new", "new contents", true);
  syncDirectory(fs, scratch.path());
  ASSERT_EQ(fs.renameAt(kCurrentDirectory, scratch.path() + "new", kCurrentDirectory,
                        scratch.path() + "old", true),
            0);
  // Data synced, entry not: the file is gone.
  writeThrough(fs, scratch.path() + "synced-file", "data", true);

  // No directory sync may come between the rename and this cut: it would make both the rename and
  // the entry of "synced-file" durable, and the expectations below would no longer hold.
  fs.cutPower(PowerCutVariant::kDropUnsynced, 0);
  const Tree tree = snapshotTree(scratch.path());
  EXPECT_EQ(tree.count("synced-file"), 0u);
  ASSERT_EQ(tree.count("synced-entry"), 1u);
  EXPECT_TRUE(tree.at("synced-entry").bytes.empty());
  ASSERT_EQ(tree.count("durable"), 1u);
  EXPECT_EQ(tree.at("durable").bytes, bytesOf("kept"));
  // The rename is undone at both ends: "old" has its first contents again and "new" is back under
  // its own name, where the directory sync before the rename had fixed it.
  EXPECT_EQ(readFile(scratch.path() + "old"), bytesOf("old contents"));
  EXPECT_EQ(readFile(scratch.path() + "new"), bytesOf("new contents"));
}

TEST(PowerCut, ARenameBetweenFoldersNeedsBothSynced) {
  TempDirectory scratch;
  writeFile(scratch.path() + "file", bytesOf("x"));
  PosixFileSystem posix;
  PowerCutFileSystem fs(posix, scratch.root());
  ASSERT_EQ(fs.makeDirectoryAt(kCurrentDirectory, scratch.path() + "folder", 0755), 0);
  // The folder's own entry is made durable first, so that its survival does not depend on the
  // rename.
  syncDirectory(fs, scratch.path());
  ASSERT_EQ(fs.renameAt(kCurrentDirectory, scratch.path() + "file", kCurrentDirectory,
                        scratch.path() + "folder/file", false),
            0);
  // Only the destination is synced. The source still durably lists "file", so after the cut it
  // must stand there and not in the folder.
  syncDirectory(fs, scratch.path() + "folder");

  fs.cutPower(PowerCutVariant::kDropUnsynced, 0);
  const Tree tree = snapshotTree(scratch.path());
  EXPECT_EQ(tree.count("file"), 1u);
  EXPECT_EQ(tree.count("folder/file"), 0u);
  EXPECT_EQ(tree.count("folder"), 1u);
}

TEST(PowerCut, KeepingPartLeavesAPrefixOfUnsyncedData) {
  const std::string text = "0123456789abcdefghij";
  bool sawWhole = false, sawPart = false;
  // The seed settles how much survives, so many seeds are tried and the two flags gather what
  // turned up. Of the 20 bytes, a kept "0123456" sets sawPart and all 20 set sawWhole; an empty
  // file sets neither.
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    TempDirectory scratch;
    PosixFileSystem posix;
    PowerCutFileSystem fs(posix, scratch.root());
    writeThrough(fs, scratch.path() + "f", text, false);
    // Makes the entry durable, so that only the data is in doubt and the file is there to be read.
    syncDirectory(fs, scratch.path());
    fs.cutPower(PowerCutVariant::kKeepPart, seed);
    const std::vector<std::uint8_t> kept = readFile(scratch.path() + "f");
    ASSERT_LE(kept.size(), text.size()) << seed;
    EXPECT_EQ(std::string(kept.begin(), kept.end()), text.substr(0, kept.size())) << seed;
    sawWhole = sawWhole || kept.size() == text.size();
    sawPart = sawPart || (!kept.empty() && kept.size() < text.size());
  }
  EXPECT_TRUE(sawWhole);
  EXPECT_TRUE(sawPart);
}

}  // namespace
}  // namespace treskavine
