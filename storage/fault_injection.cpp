/*
 * Parses the text of a fault plan and applies it to a stream of file operations. Each override of
 * FaultInjectingFileSystem first calls enter, which advances the shared counter operations_ and
 * decides whether the plan strikes here. A result of 0 lets the call go on to base_ with its
 * arguments unchanged. Any other result is the errno handed back to the caller, and base_ is not
 * called, except by close. Since enter runs before the operation, a kill, power cut or pause finds
 * the disk as the preceding operations left it.
 */
#include "storage/fault_injection.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace treskavine {

namespace {

struct ErrnoName {
  const char* name;
  int value;
};

// Only these names are accepted in a plan. Where EDQUOT is not defined its name is unknown, so a
// plan that uses it is refused.
constexpr ErrnoName kErrnoNames[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EACCES", EACCES},   {"EROFS", EROFS},
    {"EPERM", EPERM},   {"ENOENT", ENOENT}, {"ENOTDIR", ENOTDIR}, {"EEXIST", EEXIST},
    {"EXDEV", EXDEV},   {"EMFILE", EMFILE}, {"EBUSY", EBUSY},
#ifdef EDQUOT  // Windows has no disk quotas of this kind
    {"EDQUOT", EDQUOT},
#endif
};

// Splits at the first maxFields - 1 colons and leaves later colons in the last field, so a path
// may contain them: "7:/tmp/a:b" with 2 gives "7" and "/tmp/a:b". At least one field comes back,
// possibly empty, and callers must check the count. The fields are views into the caller's text.
std::vector<std::string_view> splitColons(std::string_view text, std::size_t maxFields) {
  std::vector<std::string_view> fields;
  while (fields.size() + 1 < maxFields) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) break;
    fields.push_back(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  fields.push_back(text);
  return fields;
}

bool parseNumber(std::string_view text, std::uint64_t& value) {
  // Eighteen digits stay below 10^18, which fits in 64 bits, so the loop cannot overflow. The
  // check also refuses longer numbers that are merely padded with zeros.
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

}  // namespace

// 0 can mean "unknown" because no errno value is 0.
int errnoFromName(std::string_view name) {
  for (const ErrnoName& e : kErrnoNames) {
    if (name == e.name) return e.value;
  }
  return 0;
}

// The word before the first colon picks the form, and each branch checks the rest by itself. A
// malformed argument refuses the whole plan rather than falling back to a default.
std::optional<FaultPlan> parseFaultPlan(std::string_view text) {
  FaultPlan plan;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view mode = text.substr(0, colon);
  const std::string_view rest = text.substr(colon + 1);
  if (mode == "count") {
    if (rest.empty()) return std::nullopt;
    plan.mode = FaultPlan::Mode::kCount;
    plan.path = std::string(rest);
    return plan;
  }
  // Must come before the numeric form, which would refuse a step name. operation stays 0 here, and
  // enter goes by the step instead.
  if (mode == "kill" && (rest == "staging" || rest == "install")) {
    plan.mode = FaultPlan::Mode::kKill;
    plan.step = rest == "staging" ? FaultPlan::Step::kStaging : FaultPlan::Step::kInstall;
    return plan;
  }
  if (mode == "kill") {
    plan.mode = FaultPlan::Mode::kKill;
    // Operation 0 is refused because enter counts before it compares, so the first operation is
    // already 1 and 0 would never match.
    if (!parseNumber(rest, plan.operation) || plan.operation == 0) return std::nullopt;
    return plan;
  }
  if (mode == "fail" || mode == "failfrom") {
    const std::vector<std::string_view> fields = splitColons(rest, 2);
    if (fields.size() != 2 || !parseNumber(fields[0], plan.operation) || plan.operation == 0) {
      return std::nullopt;
    }
    plan.mode = mode == "fail" ? FaultPlan::Mode::kFail : FaultPlan::Mode::kFailFrom;
    // A surplus field ends up here: "fail:3:EIO:x" leaves "EIO:x", which is no known name, so the
    // plan is refused.
    plan.error = errnoFromName(fields[1]);
    if (plan.error == 0) return std::nullopt;
    return plan;
  }
  if (mode == "pause") {
    const std::vector<std::string_view> fields = splitColons(rest, 2);
    if (fields.size() != 2 || fields[1].empty() || fields[1][0] != '/') return std::nullopt;
    if (fields[0] == "staging") {
      plan.step = FaultPlan::Step::kStaging;
    } else if (fields[0] == "install") {
      plan.step = FaultPlan::Step::kInstall;
    } else {
      return std::nullopt;
    }
    plan.mode = FaultPlan::Mode::kPause;
    plan.path = std::string(fields[1]);
    return plan;
  }
  if (mode == "powercut") {
    // The fields are peeled off two at a time, as their number depends on the variant.
    // "powercut:7:part:42:/tmp/d" gives "7" and "part:42:/tmp/d", then "part" and "42:/tmp/d",
    // then "42" and "/tmp/d".
    std::vector<std::string_view> fields = splitColons(rest, 2);
    if (fields.size() != 2 || !parseNumber(fields[0], plan.operation) || plan.operation == 0) {
      return std::nullopt;
    }
    plan.mode = FaultPlan::Mode::kPowerCut;
    fields = splitColons(fields[1], 2);
    if (fields.size() != 2) return std::nullopt;
    if (fields[0] == "drop") {
      plan.variant = PowerCutVariant::kDropUnsynced;
      plan.path = std::string(fields[1]);
    } else if (fields[0] == "part") {
      plan.variant = PowerCutVariant::kKeepPart;
      fields = splitColons(fields[1], 2);
      // Unlike the operation number, a seed of 0 is allowed.
      if (fields.size() != 2 || !parseNumber(fields[0], plan.seed)) return std::nullopt;
      plan.path = std::string(fields[1]);
    } else {
      return std::nullopt;
    }
    if (plan.path.empty() || plan.path[0] != '/') return std::nullopt;
    return plan;
  }
  return std::nullopt;
}

// Uses the C library directly and not base_, so the marker file adds nothing to the operation
// count and meets no injected fault.
void FaultInjectingFileSystem::pause() {
  // The file holds the process id, for a test that sends a signal. It is
  // written aside and renamed into place, so that a test that sees it never
  // reads it half written.
  const std::string written = plan_.path + ".writing";
  if (std::FILE* marker = std::fopen(written.c_str(), "w"); marker != nullptr) {
#ifdef _WIN32
    std::fprintf(marker, "%d\n", _getpid());
#else
    std::fprintf(marker, "%d\n", static_cast<int>(::getpid()));
#endif
    std::fclose(marker);
    std::rename(written.c_str(), plan_.path.c_str());
  }
  // At most five minutes, so that a test that fails to answer does not
  // leave the program waiting for ever.
  for (int waited = 0; waited < 30'000; ++waited) {
    std::FILE* marker = std::fopen(plan_.path.c_str(), "r");
    // Failure to open the marker is taken as its removal, which also ends the wait at once if it
    // was never created.
    if (marker == nullptr) return;
    std::fclose(marker);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int FaultInjectingFileSystem::enter(FaultPlan::Step step) {
  // Counted before the plan is looked at, so a failed operation has its number too.
  ++operations_;
  switch (plan_.mode) {
    case FaultPlan::Mode::kCount:
      return 0;
    case FaultPlan::Mode::kPause:
      // struck_ makes the pause happen once: later operations of the same step pass straight
      // through.
      if (step != plan_.step || struck_) return 0;
      struck_ = true;
      pause();
      return 0;
    case FaultPlan::Mode::kFail:
      if (operations_ != plan_.operation) return 0;
      struck_ = true;
      return plan_.error;
    case FaultPlan::Mode::kFailFrom:
      if (operations_ < plan_.operation) return 0;
      struck_ = true;
      return plan_.error;
    case FaultPlan::Mode::kKill:
    case FaultPlan::Mode::kPowerCut:
      // A named step takes precedence over the count. For "kill:install" the operation number is
      // ignored and the first operation of that step strikes; for "kill:7" the step is kNone and
      // the seventh operation strikes, whatever it is.
      if (plan_.step != FaultPlan::Step::kNone ? step != plan_.step
                                               : operations_ != plan_.operation) {
        return 0;
      }
      struck_ = true;
      // The tree must be rewritten before the kill, as nothing in this process runs afterwards.
      if (plan_.mode == FaultPlan::Mode::kPowerCut && powerCut_ != nullptr) {
        powerCut_->cutPower(plan_.variant, plan_.seed);
      }
      killThisProcess();
  }
  return 0;
}

Outcome<int> FaultInjectingFileSystem::openDirectory(const std::string& path) {
  if (const int e = enter(); e != 0) return {-1, e};
  return base_.openDirectory(path);
}

Outcome<int> FaultInjectingFileSystem::openAt(int directory, const std::string& name, int flags,
                                              mode_t mode) {
  if (const int e = enter(); e != 0) return {-1, e};
  return base_.openAt(directory, name, flags, mode);
}

int FaultInjectingFileSystem::close(int fd) {
  // close(2) releases the descriptor even when it reports an error.
  const int e = enter();
  const int closed = base_.close(fd);
  // An injected errno hides the result of the real close.
  return e != 0 ? e : closed;
}

Outcome<std::size_t> FaultInjectingFileSystem::readAt(int fd, std::span<std::uint8_t> buffer,
                                                      std::uint64_t offset) {
  if (const int e = enter(); e != 0) return {0, e};
  return base_.readAt(fd, buffer, offset);
}

Outcome<std::size_t> FaultInjectingFileSystem::writeAt(int fd, std::span<const std::uint8_t> data,
                                                       std::uint64_t offset) {
  // An injected failure reports 0 bytes and writes none, so it never stands for a partial write.
  if (const int e = enter(); e != 0) return {0, e};
  return base_.writeAt(fd, data, offset);
}

int FaultInjectingFileSystem::sync(int fd) {
  if (const int e = enter(); e != 0) return e;
  return base_.sync(fd);
}

Outcome<FileStatus> FaultInjectingFileSystem::status(int fd) {
  if (const int e = enter(); e != 0) return {{}, e};
  return base_.status(fd);
}

Outcome<FileStatus> FaultInjectingFileSystem::statusAt(int directory, const std::string& name) {
  if (const int e = enter(); e != 0) return {{}, e};
  return base_.statusAt(directory, name);
}

int FaultInjectingFileSystem::changeMode(int fd, mode_t mode) {
  if (const int e = enter(); e != 0) return e;
  return base_.changeMode(fd, mode);
}

int FaultInjectingFileSystem::changeOwner(int fd, uid_t owner, gid_t group) {
  if (const int e = enter(); e != 0) return e;
  return base_.changeOwner(fd, owner, group);
}

int FaultInjectingFileSystem::renameAt(int fromDirectory, const std::string& from, int toDirectory,
                                       const std::string& to, bool replace) {
  // The replace flag is what identifies the install step. A rename that must not replace its
  // target is counted, but does not trigger a plan that names a step.
  if (const int e = enter(replace ? FaultPlan::Step::kInstall : FaultPlan::Step::kNone); e != 0) {
    return e;
  }
  return base_.renameAt(fromDirectory, from, toDirectory, to, replace);
}

int FaultInjectingFileSystem::linkAt(int fromDirectory, const std::string& existing,
                                     int toDirectory, const std::string& newName) {
  if (const int e = enter(); e != 0) return e;
  return base_.linkAt(fromDirectory, existing, toDirectory, newName);
}

int FaultInjectingFileSystem::unlinkAt(int directory, const std::string& name) {
  if (const int e = enter(); e != 0) return e;
  return base_.unlinkAt(directory, name);
}

int FaultInjectingFileSystem::makeDirectoryAt(int directory, const std::string& name, mode_t mode) {
  // Every directory creation counts as the staging step, so a plan naming it strikes at the first
  // one, before the directory exists.
  if (const int e = enter(FaultPlan::Step::kStaging); e != 0) return e;
  return base_.makeDirectoryAt(directory, name, mode);
}

int FaultInjectingFileSystem::removeDirectoryAt(int directory, const std::string& name) {
  if (const int e = enter(); e != 0) return e;
  return base_.removeDirectoryAt(directory, name);
}

Outcome<std::vector<std::string>> FaultInjectingFileSystem::listDirectory(int directory) {
  if (const int e = enter(); e != 0) return {{}, e};
  return base_.listDirectory(directory);
}

int FaultInjectingFileSystem::lockExclusive(int fd) {
  // When a fault is injected here the lock is not requested from base_ at all.
  if (const int e = enter(); e != 0) return e;
  return base_.lockExclusive(fd);
}

}  // namespace treskavine
