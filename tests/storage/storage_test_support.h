// Test support for the file layer (scratch directories are TempDirectory): whole
// directory trees compared byte for byte, and file systems that forward to
// the real one with one behaviour changed.
#ifndef TRESKAVINE_TESTS_STORAGE_STORAGE_TEST_SUPPORT_H_
#define TRESKAVINE_TESTS_STORAGE_STORAGE_TEST_SUPPORT_H_

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "storage/file_system.h"
#include "support/temp_directory.h"

namespace treskavine::testing {

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, mode_t mode = 0644);
std::vector<std::uint8_t> readFile(const std::string& path);
void removeTree(const std::string& path);

// Every entry under a directory, by path relative to it.
struct TreeEntry {
  bool directory = false;
  std::vector<std::uint8_t> bytes;
  mode_t mode = 0;
  bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;
Tree snapshotTree(const std::string& path);
// Writes `tree` into the (empty) directory `path`.
void makeTree(const std::string& path, const Tree& tree);
// A readable account of how `actual` differs from `expected`.
std::string describeDifference(const Tree& expected, const Tree& actual);

// Passes every call to another file system; a test overrides what it changes.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& base) : base_(base) {}
  Outcome<int> openDirectory(const std::string& path) override { return base_.openDirectory(path); }
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
    return base_.openAt(directory, name, flags, mode);
  }
  int close(int fd) override { return base_.close(fd); }
  Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                              std::uint64_t offset) override {
    return base_.readAt(fd, buffer, offset);
  }
  Outcome<std::size_t> writeAt(int fd, std::span<const std::uint8_t> data,
                               std::uint64_t offset) override {
    return base_.writeAt(fd, data, offset);
  }
  int sync(int fd) override { return base_.sync(fd); }
  Outcome<FileStatus> status(int fd) override { return base_.status(fd); }
  Outcome<FileStatus> statusAt(int directory, const std::string& name) override {
    return base_.statusAt(directory, name);
  }
  int changeMode(int fd, mode_t mode) override { return base_.changeMode(fd, mode); }
  int changeOwner(int fd, uid_t owner, gid_t group) override {
    return base_.changeOwner(fd, owner, group);
  }
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               bool replace) override {
    return base_.renameAt(fromDirectory, from, toDirectory, to, replace);
  }
  int linkAt(int fromDirectory, const std::string& existing, int toDirectory,
             const std::string& newName) override {
    return base_.linkAt(fromDirectory, existing, toDirectory, newName);
  }
  int unlinkAt(int directory, const std::string& name) override {
    return base_.unlinkAt(directory, name);
  }
  int makeDirectoryAt(int directory, const std::string& name, mode_t mode) override {
    return base_.makeDirectoryAt(directory, name, mode);
  }
  int removeDirectoryAt(int directory, const std::string& name) override {
    return base_.removeDirectoryAt(directory, name);
  }
  Outcome<std::vector<std::string>> listDirectory(int directory) override {
    return base_.listDirectory(directory);
  }
  int lockExclusive(int fd) override { return base_.lockExclusive(fd); }

 private:
  FileSystem& base_;
};

// A file system without hard links, as FAT: link(2) gives EPERM.
class NoHardLinksFileSystem final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int linkAt(int, const std::string&, int, const std::string&) override { return EPERM; }
};

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_STORAGE_STORAGE_TEST_SUPPORT_H_
