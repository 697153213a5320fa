// A file system that passes every call on to another and records, for one
// directory tree, what an fsync has made durable, so that cutPower() can
// leave that tree as a power cut at this moment could: file data that no
// fsync of the file has covered, and creates, links, renames and removals
// of entries that no fsync of their directory (of both directories, for a
// rename between two) has covered, are dropped, or in the second variant
// kept only in part: each such change of an entry kept or not, each file
// keeping a random prefix of its unsynced writes, the last perhaps cut.
// This is what proves that a commit syncs the right things in the right
// order. Only the test harness and fault injection use it.
#ifndef TRESKAVINE_STORAGE_POWER_CUT_H_
#define TRESKAVINE_STORAGE_POWER_CUT_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "storage/file_system.h"

namespace treskavine {

enum class PowerCutVariant {
  kDropUnsynced,  // everything not yet durable is lost
  kKeepPart,      // some of it survives, chosen by a seed
};

class PowerCutFileSystem final : public FileSystem {
 public:
  // Takes `root` (a directory, no trailing '/') and everything in it as
  // durable, reading it whole through `base`.
  PowerCutFileSystem(FileSystem& base, std::string root);

  // Rewrites the tree under the root, through the base, to what a power cut
  // now would leave. Calls made afterwards are not recorded.
  void cutPower(PowerCutVariant variant, std::uint64_t seed);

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
  // One change of a file's data or mode that no fsync has covered yet.
  struct FileChange {
    enum class Kind { kWrite, kTruncate, kMode } kind;
    std::uint64_t offset = 0;  // write: where; truncate: the new size
    std::vector<std::uint8_t> bytes;
    mode_t mode = 0;
  };
  struct Node {
    bool directory = false;
    std::vector<std::uint8_t> data;  // durable contents (files)
    mode_t mode = 0644;              // durable permission bits
    std::vector<FileChange> pending;
    std::map<std::string, int> entries;         // directories: as they are now
    std::map<std::string, int> durableEntries;  // as an fsync left them
  };
  // One entry of one directory set to a node, or removed (node -1).
  struct EntryEdit {
    int directory;
    std::string name;
    int node;
  };
  // The edits of one call, durable once every directory in `unsynced` has
  // been synced after it.
  struct EntryChange {
    std::vector<EntryEdit> edits;
    std::set<int> unsynced;
  };
  struct Place {
    int parent = -1;  // -1: the root itself
    std::string name;
  };

  bool place(const std::string& path, Place& out) const;
  // Where the entry `name` of `directory` is, when the tree holds it.
  bool locate(int directory, const std::string& name, Place& out) const;
  int nodeAt(const Place& place) const;
  int addNode(bool directory);
  void snapshot(int node, const std::string& path);
  void record(std::vector<EntryEdit> edits);
  static void applyFileChange(std::vector<std::uint8_t>& data, mode_t& mode,
                              const FileChange& change, std::size_t keepBytes);
  void removeTree(const std::string& path);
  void realize(int directory, const std::string& path,
               const std::vector<std::map<std::string, int>>& entries,
               const std::vector<Node>& files, std::map<int, std::string>& written,
               std::set<int>& visited);

  FileSystem& base_;
  std::string root_;
  std::vector<Node> nodes_;
  std::vector<EntryChange> pendingEntries_;
  std::map<int, int> descriptors_;  // fd -> node
  bool cut_ = false;
};

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_POWER_CUT_H_
