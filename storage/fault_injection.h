// Fault injection at the FileSystem seam: counts every file operation and,
// at the Nth, makes it fail with a chosen errno, kills the process with
// SIGKILL, or cuts the power (storage/power_cut.h) and then kills it. Test
// machinery: the unit tests link it, and so does treskavine-faults, the
// program of the end-to-end fault tests, which takes a plan from the
// environment variable TRESKAVINE_FAULT (storage/fault_plan_file_system.cpp);
// the shipped program holds none of it. The plans:
//
//   fail:N:ERRNO            the Nth operation fails with ERRNO (ENOSPC, EIO,
//                           EACCES, EROFS, EPERM, ENOENT ...); the rest succeed
//   failfrom:N:ERRNO        the Nth and every later operation fail
//   kill:N                  SIGKILL just before the Nth operation
//   kill:STEP               SIGKILL at the named step (see pause)
//   powercut:N:drop:DIR     power cut just before the Nth operation: under
//                           DIR, everything not yet durable is lost
//   powercut:N:part:SEED:DIR  the same, but some of it is kept, as SEED picks
//   count:FILE              no fault; the number of operations is written
//                           to FILE (decimal, a line end) when the program ends
//   pause:STEP:FILE         no fault; at the named step the program writes
//                           its process id into FILE and waits until FILE
//                           is removed, so that a
//                           test can change the world at that moment. STEP:
//                           staging (just before the commit makes its
//                           backup folder: the files are read, the journal
//                           is written) or install (just before the first
//                           new file takes its old one's place, past the
//                           commit point). FILE is an absolute path.
//
// Operations are counted from 1, in the order they are made; the same run on
// the same files always makes the same operations.
#ifndef TRESKAVINE_STORAGE_FAULT_INJECTION_H_
#define TRESKAVINE_STORAGE_FAULT_INJECTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/file_system.h"
#include "storage/power_cut.h"

namespace treskavine {

struct FaultPlan {
  enum class Mode { kCount, kFail, kFailFrom, kKill, kPowerCut, kPause } mode = Mode::kCount;
  // The steps a pause plan names.
  enum class Step { kNone, kStaging, kInstall } step = Step::kNone;
  std::uint64_t operation = 0;  // N, from 1
  int error = 0;
  PowerCutVariant variant = PowerCutVariant::kDropUnsynced;
  std::uint64_t seed = 0;
  std::string path;  // power cut: the directory tracked; count, pause: the file written
};

// nullopt when `text` is not one of the forms above.
std::optional<FaultPlan> parseFaultPlan(std::string_view text);

// The errno value of a name such as "ENOSPC"; 0 for an unknown name.
int errnoFromName(std::string_view name);

class FaultInjectingFileSystem final : public FileSystem {
 public:
  // `powerCut` is the file system whose tree a power cut rewrites; it must
  // be `base` or lie behind it. REQUIRES: set for a power-cut plan.
  FaultInjectingFileSystem(FileSystem& base, FaultPlan plan, PowerCutFileSystem* powerCut = nullptr)
      : base_(base), plan_(std::move(plan)), powerCut_(powerCut) {}

  // Operations made so far, the failed one included.
  std::uint64_t operations() const { return operations_; }
  // Whether the plan's fault has struck.
  bool struck() const { return struck_; }

  Outcome<int> openDirectory(const std::string& path) override;
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override;
  int close(int fd) override;
  Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                              std::uint64_t offset) override;
  Outcome<std::size_t> writeAt(int fd, std::span<const std::uint8_t> data,
                               std::uint64_t offset) override;
  int sync(int fd) override;
  Outcome<FileStatus> status(int fd) override;
  Outcome<FileStatus> statusAt(int directory, const std::string& name) override;
  int changeMode(int fd, mode_t mode) override;
  int changeOwner(int fd, uid_t owner, gid_t group) override;
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               bool replace) override;
  int linkAt(int fromDirectory, const std::string& existing, int toDirectory,
             const std::string& newName) override;
  int unlinkAt(int directory, const std::string& name) override;
  int makeDirectoryAt(int directory, const std::string& name, mode_t mode) override;
  int removeDirectoryAt(int directory, const std::string& name) override;
  Outcome<std::vector<std::string>> listDirectory(int directory) override;
  int lockExclusive(int fd) override;

 private:
  // Counts one operation, of the step `step`; returns the errno it must
  // fail with, or 0. Does not return when the plan kills the process here.
  int enter(FaultPlan::Step step = FaultPlan::Step::kNone);
  // Creates the plan's file and waits until it is gone.
  void pause();

  FileSystem& base_;
  FaultPlan plan_;
  PowerCutFileSystem* powerCut_;
  std::uint64_t operations_ = 0;
  bool struck_ = false;
};

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_FAULT_INJECTION_H_
