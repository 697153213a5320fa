/*
 * Builds, reads, compares and removes directory trees for the tests with direct POSIX calls, not
 * through the FileSystem interface, so a wrapper under test cannot distort what is observed.
 * snapshotTree flattens a folder into a map keyed by relative path, makeTree writes such a map
 * back, and describeDifference puts a mismatch between two maps into words. Most failed calls
 * throw with the errno text, so a broken set-up is not mistaken for a result.
 */
#include "storage/storage_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace treskavine::testing {

namespace {

// Reads errno itself, so call it straight after the failed call.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::vector<std::string> entriesOf(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) fail("opendir " + path);
  // Names are gathered in full before anything is done with them, so removeTree does not delete
  // entries from a folder while it is being read.
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    // Following "." or ".." would make the recursion in snapshotInto and removeTree leave the tree
    // or never end.
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

void snapshotInto(const std::string& path, const std::string& prefix, Tree& tree) {
  for (const std::string& name : entriesOf(path)) {
    const std::string full = path + "/" + name;
    struct stat s;
    // lstat reports a link as a link, where stat would describe its target.
    if (::lstat(full.c_str(), &s) != 0) fail("lstat " + full);
    TreeEntry entry;
    // Drops the file type bits and keeps the permissions with setuid, setgid and sticky.
    entry.mode = s.st_mode & 07777;
    entry.directory = S_ISDIR(s.st_mode);
    if (entry.directory) {
      snapshotInto(full, prefix + name + "/", tree);
    } else if (S_ISLNK(s.st_mode)) {
      // A link is not followed: it stands as the text of its target.
      char target[4096];
      const ssize_t length = ::readlink(full.c_str(), target, sizeof target);
      if (length < 0) fail("readlink " + full);
      // readlink adds no terminating zero, so the length must come from its result.
      const std::string text = "link to " + std::string(target, static_cast<std::size_t>(length));
      entry.bytes.assign(text.begin(), text.end());
    } else if (!S_ISREG(s.st_mode)) {
      // A FIFO or a device is never opened (a FIFO's open would wait).
      const std::string text = "special file";
      entry.bytes.assign(text.begin(), text.end());
    } else {
      entry.bytes = readFile(full);
    }
    tree[prefix + name] = entry;
  }
}

std::string describe(const TreeEntry& entry) {
  std::ostringstream text;
  text << (entry.directory ? "folder" : "file") << " mode " << std::oct << entry.mode << std::dec;
  if (!entry.directory) text << ", " << entry.bytes.size() << " bytes";
  return text.str();
}

}  // namespace

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, mode_t mode) {
  // The mode given to open is cut by the umask and ignored for an existing file; the fchmod after
  // the writes sets the exact one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("create " + path);
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) fail("write " + path);
    done += static_cast<std::size_t>(n);
  }
  if (::fchmod(fd, mode) != 0) fail("chmod " + path);
  ::close(fd);
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open " + path);
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) fail("read " + path);
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

void removeTree(const std::string& path) {
  struct stat s;
  // A path that is not there counts as already removed.
  if (::lstat(path.c_str(), &s) != 0) return;
  if (S_ISDIR(s.st_mode)) {
    ::chmod(path.c_str(), 0700);
    // The folder was just made mode 0700, so that one without read or write permission can still
    // be listed and emptied. rmdir then needs it empty. A link to a folder is unlinked, and its
    // target left alone.
    for (const std::string& name : entriesOf(path)) removeTree(path + "/" + name);
    if (::rmdir(path.c_str()) != 0) fail("rmdir " + path);
  } else if (::unlink(path.c_str()) != 0) {
    fail("unlink " + path);
  }
}

Tree snapshotTree(const std::string& path) {
  Tree tree;
  // snapshotInto adds its own slash, so a trailing one is dropped. The path must not be empty,
  // because back() needs a character.
  snapshotInto(path.back() == '/' ? path.substr(0, path.size() - 1) : path, "", tree);
  return tree;
}

void makeTree(const std::string& path, const Tree& tree) {
  const std::string root = path.back() == '/' ? path : path + "/";
  // A map orders a folder before the entries in it.
  for (const auto& [name, entry] : tree) {
    if (entry.directory) {
      // Created with 0700 whatever the entry says, so that files can be put into a folder whose
      // final mode forbids it.
      if (::mkdir((root + name).c_str(), 0700) != 0) fail("mkdir " + name);
    } else {
      writeFile(root + name, entry.bytes, entry.mode);
    }
  }
  // Final modes go on in reverse order, "a/b" before "a": once a parent loses search permission,
  // its children can no longer be reached.
  for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
    if (it->second.directory) ::chmod((root + it->first).c_str(), it->second.mode);
  }
}

std::string describeDifference(const Tree& expected, const Tree& actual) {
  std::ostringstream text;
  for (const auto& [name, entry] : expected) {
    const auto found = actual.find(name);
    if (found == actual.end()) {
      text << "  missing " << name << " (" << describe(entry) << ")\n";
    } else if (!(found->second == entry)) {
      // Contents are not shown, so two files of equal mode and size but different bytes read the
      // same on both sides.
      text << "  differs " << name << ": expected " << describe(entry) << ", found "
           << describe(found->second) << "\n";
    }
  }
  // The first pass cannot see names that only the actual tree has. Equal trees give an empty
  // string.
  for (const auto& [name, entry] : actual) {
    if (expected.count(name) == 0) text << "  extra " << name << " (" << describe(entry) << ")\n";
  }
  return text.str();
}

}  // namespace treskavine::testing
