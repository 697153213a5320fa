/*
 * Keeps two pictures of one directory tree beside the real one: its entries as they stand now, and
 * the contents and entries that syncs have made durable. A write, truncation, mode change or entry
 * change goes to the base first and, if that succeeds inside the root, is queued as pending;
 * sync() moves what it covers into the durable picture. cutPower() empties the real tree and
 * rebuilds it from that picture, plus a seeded choice of pending changes in the second variant.
 * Nodes are known by their index in nodes_, so contents follow a file through renames, links and
 * removals.
 */
#include "storage/power_cut.h"

#include <fcntl.h>

#include <algorithm>
#include <stdexcept>

#include "storage/file_operations.h"

namespace treskavine {

namespace {

// splitmix64: a small generator whose choices a seed fixes.
class Choices {
 public:
  explicit Choices(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    // The state advances by a fixed odd step and wraps modulo 2^64, which unsigned arithmetic
    // defines, so equal seeds give equal sequences on every platform.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }

 private:
  std::uint64_t state_;
};

// Failures of the model's own work on the tree are thrown, while those of forwarded calls are
// returned as error numbers, so a caller can tell the two apart.
[[noreturn]] void harnessFailure(const std::string& what, int error) {
  throw std::runtime_error("power-cut model: " + what + " failed, errno " + std::to_string(error));
}

}  // namespace

// Trailing slashes are stripped because place() compares paths with root_ as text: "/t//" becomes
// "/t". A root of "/" alone is kept.
PowerCutFileSystem::PowerCutFileSystem(FileSystem& base, std::string root)
    : base_(base), root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  // The first node added gets index 0. place(), nodeAt() and cutPower() rely on the root being
  // node 0.
  snapshot(addNode(true), root_);
}

// Returns the new node's index. Nodes are never removed, so an index stays valid after its last
// name is gone; a reference into nodes_ does not survive this call, as push_back may move the
// elements.
int PowerCutFileSystem::addNode(bool directory) {
  Node node;
  node.directory = directory;
  nodes_.push_back(std::move(node));
  return static_cast<int>(nodes_.size() - 1);
}

// Fills an existing directory node from the real directory at `path`, depth first. Nodes are
// reached by index at each step because the recursion adds more of them.
void PowerCutFileSystem::snapshot(int node, const std::string& path) {
  const Outcome<std::vector<std::string>> listing = listPath(base_, path);
  if (!listing.ok()) harnessFailure("listing " + path, listing.error);
  for (const std::string& name : listing.value) {
    const std::string child = path + "/" + name;
    const Outcome<FileStatus> status = base_.statusAt(kCurrentDirectory, child);
    if (!status.ok()) harnessFailure("stat " + child, status.error);
    const int id = addNode(status.value.directory);
    nodes_[id].mode = status.value.mode;
    // What is there at the start counts as durable, so both maps get the entry and nothing is
    // queued for it.
    nodes_[node].entries[name] = id;
    nodes_[node].durableEntries[name] = id;
    if (status.value.directory) {
      snapshot(id, child);
      continue;
    }
    OpenedFile file = openFile(base_, kCurrentDirectory, child, O_RDONLY);
    if (file.error != 0) harnessFailure("open " + child, file.error);
    std::vector<std::uint8_t> data;
    const int read = readAll(base_, file.descriptor.get(), status.value.size, data);
    if (read != 0) harnessFailure("read " + child, read);
    nodes_[id].data = std::move(data);
  }
}

// Turns a path into a parent node and an entry name. The last part need not exist, since callers
// also ask about names they are about to create; a missing folder on the way gives false. With
// root "/t", "/t/a//b" gives the node of a and the name b, and "/t" itself gives parent -1.
bool PowerCutFileSystem::place(const std::string& path, Place& out) const {
  if (cut_ || path.compare(0, root_.size(), root_) != 0) return false;
  // Without this test "/tmp2" would pass as lying under a root of "/tmp".
  if (path.size() > root_.size() && path[root_.size()] != '/') return false;
  std::vector<std::string> parts;
  std::size_t start = root_.size();
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    const std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  out = Place{};
  if (parts.empty()) return true;
  int directory = 0;
  // Stops one short of the last part, and walks the current entries, not the durable ones, so
  // folders made or renamed since the last sync are found.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const auto found = nodes_[directory].entries.find(parts[i]);
    if (found == nodes_[directory].entries.end() || !nodes_[found->second].directory) return false;
    directory = found->second;
  }
  out.parent = directory;
  out.name = parts.back();
  return true;
}

// With kCurrentDirectory the name is a whole path; otherwise `directory` must be a descriptor
// recorded as a tracked folder, and the name is taken as one entry of it. False means that the
// call is forwarded without being recorded.
bool PowerCutFileSystem::locate(int directory, const std::string& name, Place& out) const {
  if (directory == kCurrentDirectory) return place(name, out);
  if (cut_) return false;
  const auto found = descriptors_.find(directory);
  if (found == descriptors_.end() || !nodes_[found->second].directory) return false;
  out = Place{found->second, name};
  return true;
}

// Gives 0 for the root, which has no parent entry, and -1 when the name is not there now.
int PowerCutFileSystem::nodeAt(const Place& at) const {
  if (at.parent < 0) return 0;
  const auto found = nodes_[at.parent].entries.find(at.name);
  return found == nodes_[at.parent].entries.end() ? -1 : found->second;
}

// Applies the edits to the current entries at once and queues them as one unit for the durable
// ones. `unsynced` is a set, so a rename within one folder waits for one sync and a rename between
// two folders for both.
void PowerCutFileSystem::record(std::vector<EntryEdit> edits) {
  EntryChange change;
  for (const EntryEdit& edit : edits) {
    change.unsynced.insert(edit.directory);
    if (edit.node < 0) {
      nodes_[edit.directory].entries.erase(edit.name);
    } else {
      nodes_[edit.directory].entries[edit.name] = edit.node;
    }
  }
  // Moved only after the loop, which still reads the edits.
  change.edits = std::move(edits);
  pendingEntries_.push_back(std::move(change));
}

Outcome<int> PowerCutFileSystem::openDirectory(const std::string& path) {
  Place at;
  const bool tracked = place(path, at);
  const int existing = tracked ? nodeAt(at) : -1;
  const Outcome<int> opened = base_.openDirectory(path);
  // A folder outside the root, or any folder after the cut, gets no mapping, so later calls
  // through its descriptor are not recorded.
  if (opened.ok() && existing >= 0) descriptors_[opened.value] = existing;
  return opened;
}

Outcome<int> PowerCutFileSystem::openAt(int directory, const std::string& name, int flags,
                                        mode_t mode) {
  Place at;
  const bool tracked = locate(directory, name, at);
  const int existing = tracked ? nodeAt(at) : -1;
  const Outcome<int> opened = base_.openAt(directory, name, flags, mode);
  if (!opened.ok() || !tracked) return opened;
  int node = existing;
  if (node < 0) {
    // The base opened a file that the model does not know and was not asked to create, so the
    // descriptor stays untracked.
    if ((flags & O_CREAT) == 0 || at.parent < 0) return opened;
    node = addNode(false);
    // The mode is read back because the umask may have cleared bits of the one asked for. It
    // belongs to the new node at once, without waiting for a sync.
    const Outcome<FileStatus> status = base_.status(opened.value);
    nodes_[node].mode = status.ok() ? status.value.mode : (mode & 0777);
    // The name waits for a sync of the folder and the contents for a sync of the file. With only
    // the file synced, a cut that drops pending changes loses the file, as no durable entry leads
    // to it.
    record({{at.parent, at.name, node}});
  } else if ((flags & O_TRUNC) != 0 && !nodes_[node].directory) {
    // Truncating an existing file is a pending change like a write: until the file is synced, a
    // cut may bring the old contents back.
    nodes_[node].pending.push_back({FileChange::Kind::kTruncate, 0, {}, 0});
  }
  descriptors_[opened.value] = node;
  return opened;
}

int PowerCutFileSystem::close(int fd) {
  // The mapping must go, as the base may give the same number to another file later, whose writes
  // would then be recorded on this node.
  descriptors_.erase(fd);
  return base_.close(fd);
}

Outcome<std::size_t> PowerCutFileSystem::readAt(int fd, std::span<std::uint8_t> buffer,
                                                std::uint64_t offset) {
  return base_.readAt(fd, buffer, offset);
}

Outcome<std::size_t> PowerCutFileSystem::writeAt(int fd, std::span<const std::uint8_t> data,
                                                 std::uint64_t offset) {
  const Outcome<std::size_t> written = base_.writeAt(fd, data, offset);
  const auto found = descriptors_.find(fd);
  if (written.ok() && written.value > 0 && found != descriptors_.end() && !cut_) {
    FileChange change{FileChange::Kind::kWrite, offset, {}, 0};
    // A short write records just the bytes taken: of 4096 offered and 1000 written, 1000 are
    // queued.
    change.bytes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(written.value));
    nodes_[found->second].pending.push_back(std::move(change));
  }
  return written;
}

// Applies one change to the contents and mode given, which are the durable ones in sync() and a
// copy in cutPower(). `keepBytes` matters for writes only and must not exceed the number of bytes
// held.
void PowerCutFileSystem::applyFileChange(std::vector<std::uint8_t>& data, mode_t& mode,
                                         const FileChange& change, std::size_t keepBytes) {
  switch (change.kind) {
    case FileChange::Kind::kWrite: {
      const std::size_t end = static_cast<std::size_t>(change.offset) + keepBytes;
      // A write past the end fills the gap with zeros, as POSIX does: 10 bytes of data and 4 bytes
      // written at offset 12 give 16, with bytes 10 and 11 zero.
      if (data.size() < end) data.resize(end, 0);
      std::copy(change.bytes.begin(), change.bytes.begin() + static_cast<std::ptrdiff_t>(keepBytes),
                data.begin() + static_cast<std::ptrdiff_t>(change.offset));
      break;
    }
    case FileChange::Kind::kTruncate:
      data.resize(static_cast<std::size_t>(change.offset), 0);
      break;
    case FileChange::Kind::kMode:
      mode = change.mode;
      break;
  }
}

int PowerCutFileSystem::sync(int fd) {
  const int error = base_.sync(fd);
  const auto found = descriptors_.find(fd);
  // A failed sync makes nothing durable, and the changes stay queued.
  if (error != 0 || found == descriptors_.end() || cut_) return error;
  const int id = found->second;
  Node& node = nodes_[id];
  if (!node.directory) {
    // The queue belongs to the node, so one sync covers writes made through other descriptors of
    // the same file. Order matters, as later writes may overlap earlier ones or follow a
    // truncation.
    for (const FileChange& change : node.pending) {
      applyFileChange(node.data, node.mode, change, change.bytes.size());
    }
    node.pending.clear();
    return 0;
  }
  // Changes become durable in the order they were made, once every
  // directory they touch has been synced since.
  std::vector<EntryChange> stillPending;
  for (EntryChange& change : pendingEntries_) {
    // A rename from folder A to B starts with {A, B}. Syncing A leaves {B} and changes nothing
    // durable; syncing B empties the set, and both edits are applied together, so the file is
    // never durably missing from both.
    change.unsynced.erase(id);
    if (!change.unsynced.empty()) {
      stillPending.push_back(std::move(change));
      continue;
    }
    for (const EntryEdit& edit : change.edits) {
      auto& entries = nodes_[edit.directory].durableEntries;
      if (edit.node < 0) {
        entries.erase(edit.name);
      } else {
        entries[edit.name] = edit.node;
      }
    }
  }
  pendingEntries_ = std::move(stillPending);
  return 0;
}

Outcome<FileStatus> PowerCutFileSystem::status(int fd) { return base_.status(fd); }

Outcome<FileStatus> PowerCutFileSystem::statusAt(int directory, const std::string& name) {
  return base_.statusAt(directory, name);
}

int PowerCutFileSystem::changeMode(int fd, mode_t mode) {
  const int error = base_.changeMode(fd, mode);
  const auto found = descriptors_.find(fd);
  if (error == 0 && found != descriptors_.end() && !cut_) {
    // Kept in the same queue as the writes, so a cut keeps or loses it in its place among them.
    nodes_[found->second].pending.push_back(
        {FileChange::Kind::kMode, 0, {}, static_cast<mode_t>(mode & 07777)});
  }
  return error;
}

int PowerCutFileSystem::changeOwner(int fd, uid_t owner, gid_t group) {
  return base_.changeOwner(fd, owner, group);
}

int PowerCutFileSystem::renameAt(int fromDirectory, const std::string& from, int toDirectory,
                                 const std::string& to, bool replace) {
  Place source, target;
  const bool tracked = locate(fromDirectory, from, source) && locate(toDirectory, to, target);
  const int node = tracked ? nodeAt(source) : -1;
  const int error = base_.renameAt(fromDirectory, from, toDirectory, to, replace);
  if (error == 0 && node >= 0 && source.parent >= 0 && target.parent >= 0) {
    // The removal comes before the new name. A renamed folder needs no edits for its contents,
    // which hang on its node and not on its path.
    record({{source.parent, source.name, -1}, {target.parent, target.name, node}});
  }
  return error;
}

int PowerCutFileSystem::linkAt(int fromDirectory, const std::string& existing, int toDirectory,
                               const std::string& newName) {
  Place source, target;
  const bool tracked =
      locate(fromDirectory, existing, source) && locate(toDirectory, newName, target);
  const int node = tracked ? nodeAt(source) : -1;
  const int error = base_.linkAt(fromDirectory, existing, toDirectory, newName);
  // The new name shares the node, so data synced through either name is durable for both. Only the
  // target's folder has to be synced.
  if (error == 0 && node >= 0 && target.parent >= 0) record({{target.parent, target.name, node}});
  return error;
}

int PowerCutFileSystem::unlinkAt(int directory, const std::string& name) {
  Place at;
  const bool tracked = locate(directory, name, at);
  const int error = base_.unlinkAt(directory, name);
  // Only the entry goes. The node stays, so a descriptor still open on the file keeps recording to
  // it.
  if (error == 0 && tracked && at.parent >= 0) record({{at.parent, at.name, -1}});
  return error;
}

int PowerCutFileSystem::makeDirectoryAt(int directory, const std::string& name, mode_t mode) {
  Place at;
  const bool tracked = locate(directory, name, at);
  const int error = base_.makeDirectoryAt(directory, name, mode);
  if (error == 0 && tracked && at.parent >= 0) {
    const int node = addNode(true);
    const Outcome<FileStatus> status = base_.statusAt(directory, name);
    nodes_[node].mode = status.ok() ? status.value.mode : (mode & 0777);
    record({{at.parent, at.name, node}});
  }
  return error;
}

int PowerCutFileSystem::removeDirectoryAt(int directory, const std::string& name) {
  Place at;
  const bool tracked = locate(directory, name, at);
  const int error = base_.removeDirectoryAt(directory, name);
  if (error == 0 && tracked && at.parent >= 0) record({{at.parent, at.name, -1}});
  return error;
}

Outcome<std::vector<std::string>> PowerCutFileSystem::listDirectory(int directory) {
  return base_.listDirectory(directory);
}

int PowerCutFileSystem::lockExclusive(int fd) { return base_.lockExclusive(fd); }

// Empties the directory at `path` but leaves the directory itself, which realize() fills again.
// Children go before their folder, as rmdir needs it empty.
void PowerCutFileSystem::removeTree(const std::string& path) {
  const Outcome<std::vector<std::string>> listing = listPath(base_, path);
  if (!listing.ok()) harnessFailure("listing " + path, listing.error);
  for (const std::string& name : listing.value) {
    const std::string child = path + "/" + name;
    const Outcome<FileStatus> status = base_.statusAt(kCurrentDirectory, child);
    if (status.ok() && status.value.directory) {
      removeTree(child);
      if (const int e = base_.removeDirectoryAt(kCurrentDirectory, child); e != 0) {
        harnessFailure("rmdir " + child, e);
      }
    } else if (const int e = base_.unlinkAt(kCurrentDirectory, child); e != 0) {
      harnessFailure("unlink " + child, e);
    }
  }
}

// Writes the chosen tree out through the base, depth first. `entries` and `files` are indexed by
// node; `written` holds the first path of each file made so far, and `visited` the folders begun.
void PowerCutFileSystem::realize(int directory, const std::string& path,
                                 const std::vector<std::map<std::string, int>>& entries,
                                 const std::vector<Node>& files,
                                 std::map<int, std::string>& written, std::set<int>& visited) {
  if (!visited.insert(directory).second) return;
  for (const auto& [name, id] : entries[directory]) {
    const std::string child = path + "/" + name;
    if (files[id].directory) {
      // Choosing changes singly can leave a folder under two names: with the rename a to b dropped
      // and b to c kept, both a and c lead to it. The first name reached gets it.
      if (visited.count(id) != 0) continue;  // a folder is in one place only
      // The mode was recorded after the umask, which the same umask leaves.
      if (const int e = base_.makeDirectoryAt(kCurrentDirectory, child, files[id].mode); e != 0) {
        harnessFailure("mkdir " + child, e);
      }
      realize(id, child, entries, files, written, visited);
      continue;
    }
    // A second name of a file already written is made as a hard link, so the names share one file
    // again.
    if (const auto again = written.find(id); again != written.end()) {
      if (const int e = base_.linkAt(kCurrentDirectory, again->second, kCurrentDirectory, child);
          e != 0)
        harnessFailure("link " + child, e);
      continue;
    }
    OpenedFile file = openFile(base_, kCurrentDirectory, child, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file.error != 0) harnessFailure("create " + child, file.error);
    if (const int e = writeAll(base_, file.descriptor.get(), files[id].data); e != 0) {
      harnessFailure("write " + child, e);
    }
    // Unlike the mode given at creation, this one is not cut by the umask, so the file gets
    // exactly the recorded bits.
    if (const int e = base_.changeMode(file.descriptor.get(), files[id].mode); e != 0) {
      harnessFailure("chmod " + child, e);
    }
    file.descriptor.close();
    written[id] = child;
  }
}

void PowerCutFileSystem::cutPower(PowerCutVariant variant, std::uint64_t seed) {
  // The cut happens once, and later calls return at once. From here on cut_ stops the recording of
  // further changes.
  if (cut_) return;
  cut_ = true;
  // The draws are taken in a fixed order, entry changes first and then files by node index.
  // Reordering the loops would change the tree that a given seed yields.
  Choices choices(seed);
  std::vector<std::map<std::string, int>> entries;
  for (const Node& node : nodes_) entries.push_back(node.durableEntries);
  std::vector<Node> files = nodes_;
  if (variant == PowerCutVariant::kKeepPart) {
    for (const EntryChange& change : pendingEntries_) {
      // One even draw decides for the whole change, so both halves of a rename survive or neither
      // does. Changes are drawn independently, so a later one can survive an earlier one that is
      // lost.
      if (choices.below(2) == 0) continue;
      for (const EntryEdit& edit : change.edits) {
        if (edit.node < 0) {
          entries[edit.directory].erase(edit.name);
        } else {
          entries[edit.directory][edit.name] = edit.node;
        }
      }
    }
    for (Node& node : files) {
      if (node.pending.empty()) continue;
      // With 3 pending changes this gives 0 to 3: the number of leading changes that survive
      // whole.
      const std::size_t kept = static_cast<std::size_t>(choices.below(node.pending.size() + 1));
      for (std::size_t i = 0; i < kept; ++i) {
        applyFileChange(node.data, node.mode, node.pending[i], node.pending[i].bytes.size());
      }
      // The first change not kept may survive in part if it is a write. Of 4096 bytes, 0 to 4095
      // are kept, never all, as the whole write is already covered by a larger `kept`.
      if (kept < node.pending.size() && node.pending[kept].kind == FileChange::Kind::kWrite &&
          !node.pending[kept].bytes.empty()) {
        const std::size_t part =
            static_cast<std::size_t>(choices.below(node.pending[kept].bytes.size()));
        applyFileChange(node.data, node.mode, node.pending[kept], part);
      }
    }
  }
  // The old tree must be gone first, since realize() creates files with O_EXCL and folders with
  // mkdir, which fail on names that exist.
  removeTree(root_);
  std::map<int, std::string> written;
  std::set<int> visited;
  realize(0, root_, entries, files, written, visited);
}

}  // namespace treskavine
