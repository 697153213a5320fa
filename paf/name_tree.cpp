#include "paf/name_tree.h"

#include <cstring>
#include <iterator>
#include <string>

namespace treskavine {

namespace {

constexpr std::size_t kHeaderCountOffset = 1;  // decimal digits from byte 1
constexpr std::size_t kHeaderZeroOffset = 11;  // always '0'

NameText seededName(const char* text) {
  NameText name(kNameTextLength, '\0');
  std::memcpy(name.data(), text, std::strlen(text));
  return name;
}

}  // namespace

NameRecord placeholderNameFileHeader() {
  NameRecord header;
  header.fill(' ');
  header[kHeaderCountOffset] = 2;  // the byte value 2, not the digit
  header[kHeaderZeroOffset] = '0';
  return header;
}

NameRecord finalNameFileHeader(std::size_t recordCount) {
  NameRecord header;
  header.fill(' ');
  const std::string digits = std::to_string(recordCount - 1);
  std::memcpy(header.data() + kHeaderCountOffset, digits.data(), digits.size());
  header[kHeaderZeroOffset] = '0';
  return header;
}

std::size_t NameTree::KeyHash::operator()(const Key& key) const {
  std::uint64_t a, b;
  std::memcpy(&a, key.data(), 8);
  std::memcpy(&b, key.data() + 8, 8);
  std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

NameTree::Key NameTree::keyOf(const NameText& name) {
  const StoredName stored = storedNameOf(name);
  Key key{};
  for (std::size_t i = 0; i < kStoredNameLength; ++i) {
    const char c = stored[i];
    key[i] = static_cast<std::uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return key;
}

NameTree::NameTree(bool seedsUsa) {
  bytes_.reserve(64 * kNameRecordSize);
  byKey_.reserve(kMaxNamePointer + 1);
  const NameRecord header = placeholderNameFileHeader();
  bytes_.insert(bytes_.end(), header.begin(), header.end());
  append(seededName("NAME"), ordered_.end());
  if (seedsUsa) {
    append(seededName("USA"), ordered_.end());
    setLink(1, kGreaterLinkOffset, 2);
  }
}

NamePointer NameTree::append(const NameText& name, std::map<Key, NamePointer>::iterator successor) {
  const auto number = static_cast<NamePointer>(recordCount());
  const std::size_t at = bytes_.size();
  bytes_.resize(at + kNameRecordSize, 0);
  const StoredName stored = storedNameOf(name);
  std::memcpy(bytes_.data() + at + kNameOffset, stored.data(), stored.size());
  const Key key = keyOf(name);
  byKey_.emplace(key, number);
  ordered_.emplace_hint(successor, key, number);
  return number;
}

void NameTree::setLink(NamePointer record, std::size_t linkOffset, NamePointer target) {
  encodeLe16(bytes_.data() + record * kNameRecordSize + linkOffset, target);
}

NamePointer NameTree::findOrInsertName(const NameText& name) {
  const Key key = keyOf(name);
  if (const auto found = byKey_.find(key); found != byKey_.end()) return found->second;
  if (recordCount() > kMaxNamePointer) throw NameFileFull{};

  // In a tree built by insertion alone, a new key hangs below the later of
  // its two in-order neighbours: the earlier one is an ancestor of it.
  const auto successor = ordered_.upper_bound(key);
  NamePointer parent;
  std::size_t link;
  if (successor == ordered_.begin()) {
    parent = successor->second;
    link = kLessLinkOffset;
  } else {
    const auto predecessor = std::prev(successor);
    if (successor == ordered_.end() || predecessor->second > successor->second) {
      parent = predecessor->second;
      link = kGreaterLinkOffset;
    } else {
      parent = successor->second;
      link = kLessLinkOffset;
    }
  }
  const NamePointer number = append(name, successor);
  setLink(parent, link, number);
  return number;
}

void NameTree::writeNameFileHeader() {
  const NameRecord header = finalNameFileHeader(recordCount());
  std::memcpy(bytes_.data(), header.data(), header.size());
}

}  // namespace treskavine
