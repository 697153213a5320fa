/*
 * Gives a test a directory of its own under the system's temporary directory and works on whole
 * files in it. The constructor settles path_, closing slash included, and the other methods reach
 * a file by appending its name to that string. Both clear and the destructor restore the owner's
 * permissions before they delete, since a test may have closed a directory.
 */
#include "support/temp_directory.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace treskavine::testing {

TempDirectory::TempDirectory() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "treskavine-test-XXXXXX").string();
#ifdef _WIN32
  // No mkdtemp: random names until one is new (create_directory says so).
  std::random_device random;
  for (;;) {
    // The sum lies between 100000 and 999999, always six digits, so it covers the six X's exactly
    // and a later round overwrites the same six places.
    pattern.replace(pattern.size() - 6, 6, std::to_string(random() % 900000 + 100000));
    if (std::filesystem::create_directory(pattern)) break;
  }
#else
  // mkdtemp writes the chosen name over the X's in place, so path_ can be built only after it.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
#endif
  path_ = pattern + "/";
}

namespace {

// Tests may take permissions away; give them back so the tree can go.
void givePermissionsBack(const std::string& path) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
    // permissions follows links, so without this a link's target outside the tree would be
    // changed.
    if (entry.is_symlink(ignored)) continue;
    // The iterator enters a directory only on its next step, so one closed to its owner is open
    // again before the loop descends.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
}

}  // namespace

TempDirectory::~TempDirectory() {
  givePermissionsBack(path_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::clear() const {
  givePermissionsBack(path_);
  // Only the entries go; the directory stays, so path_ remains usable.
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    std::filesystem::remove_all(entry.path());
  }
}

void TempDirectory::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(path_ + name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream failed too, so this one check covers it as well.
  if (!out) throw std::runtime_error("cannot write " + path_ + name);
}

std::vector<std::uint8_t> TempDirectory::read(const std::string& name) const {
  std::ifstream in(path_ + name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path_ + name);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool TempDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(path_ + name);
}

std::vector<std::string> TempDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order; sorting lets a test compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

void writeDataFiles(const TempDirectory& dir, const DataFiles& files, bool lowerCaseNames) {
  dir.write(lowerCaseNames ? "name2.dat" : "NAME2.DAT", files.names);
  dir.write(lowerCaseNames ? "indiv2.dat" : "INDIV2.DAT", files.individuals);
  dir.write(lowerCaseNames ? "marr2.dat" : "MARR2.DAT", files.marriages);
}

}  // namespace treskavine::testing
