/*
 * Turns a Journal into its text and back, refusing text that does not parse in full. encodeJournal
 * closes the text with a CRC-32 of all bytes before the end line. Decoding starts from that end:
 * wholeBody finds the last end line and checks its CRC, and only then does decodeJournal split the
 * body into lines and fields. The field parsers return false on bad input, which refuses the whole
 * journal.
 */
#include "storage/journal.h"

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <utility>

#include "storage/crc32.h"

namespace treskavine {

namespace {

constexpr std::string_view kHeaderLine = "treskavine journal 1";

std::string hex(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08" PRIx32, crc);
  return text;
}

std::string fileFields(const JournalFile& file) {
  return file.name + " " + std::to_string(file.size) + " " + hex(file.crc);
}

// Keeps empty fields, so that a doubled blank is not passed over: "add A  5" gives add, A, an
// empty field and 5, and parseSize refuses the empty one. An empty line gives one empty field, so
// fields[0] exists.
std::vector<std::string> splitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t blank = line.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? line.size() : blank;
    fields.emplace_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

bool parseSize(const std::string& text, std::uint64_t& value) {
  // Nineteen digits reach at most 9999999999999999999, which is below 2^64, so the sum cannot
  // overflow.
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return true;
}

bool parseCrc(const std::string& text, std::uint32_t& value) {
  if (text.size() != 8) return false;
  value = 0;
  for (const char c : text) {
    std::uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else {
      return false;
    }
    // "0000001f" comes to 1, then 1 * 16 + 15 = 31. Upper-case digits are refused, as hex() writes
    // none.
    value = value << 4 | digit;
  }
  return true;
}

// A field that can be a name: the rules of what the names may be are the
// recovery's (storage/commit.cpp), which refuses a journal that breaks them.
bool validName(const std::string& name) {
  return !name.empty() && name.find_first_of(" \n\r\t") == std::string::npos;
}

// `fields` must hold at least first + 3 entries; the caller checks the count.
bool parseFile(const std::vector<std::string>& fields, std::size_t first, JournalFile& file) {
  file.name = fields[first];
  return validName(file.name) && parseSize(fields[first + 1], file.size) &&
         parseCrc(fields[first + 2], file.crc);
}

}  // namespace

std::string encodeJournal(const Journal& journal) {
  std::string text(kHeaderLine);
  text += "\nstaging " + journal.staging + "\nbackup " + journal.backup + "\n";
  for (const JournalInstall& install : journal.installs) {
    text += "install " + install.name + " " + install.temporary + " " +
            std::to_string(install.newSize) + " " + hex(install.newCrc);
    if (install.old) {
      text += " ";
      text += std::to_string(install.old->size);
      text += " ";
      text += hex(install.old->crc);
    } else {
      text += " - -";
    }
    text += "\n";
  }
  for (const JournalFile& file : journal.aside) text += "aside " + fileFields(file) + "\n";
  for (const JournalFile& file : journal.added) text += "add " + fileFields(file) + "\n";
  for (const JournalFile& file : journal.discarded) text += "discard " + fileFields(file) + "\n";
  // crc32 runs before this line is appended, over a text that includes the last record's line
  // break; wholeBody checks the same range.
  text += "end " + hex(crc32(text)) + "\n";
  return text;
}

namespace {

// Where the body before the end line ends and where the end line ends;
// nullopt when there is no end line whose CRC holds.
std::optional<std::pair<std::size_t, std::size_t>> wholeBody(std::string_view text) {
  // The search runs from the back, past a commit record if there is one. bodySize counts the line
  // break before "end", and bodySize + 4 skips "end " to reach the digits.
  const std::size_t endLine = text.rfind("\nend ");
  if (endLine == std::string_view::npos) return std::nullopt;
  const std::size_t bodySize = endLine + 1;
  const std::size_t endLineEnd = text.find('\n', bodySize);
  if (endLineEnd == std::string_view::npos) return std::nullopt;
  std::uint32_t expected;
  if (!parseCrc(std::string(text.substr(bodySize + 4, endLineEnd - bodySize - 4)), expected) ||
      crc32(text.substr(0, bodySize)) != expected) {
    return std::nullopt;
  }
  return std::make_pair(bodySize, endLineEnd);
}

}  // namespace

bool journalIsWhole(std::string_view text) { return wholeBody(text).has_value(); }

std::optional<DecodedJournal> decodeJournal(std::string_view text) {
  const std::optional<std::pair<std::size_t, std::size_t>> whole = wholeBody(text);
  if (!whole) return std::nullopt;
  const auto [bodySize, endLineEnd] = *whole;

  DecodedJournal decoded;
  // With nothing after the end line substr gives an empty view, which differs from the record, so
  // committed is false.
  decoded.committed = text.substr(endLineEnd + 1) == kCommitRecord;
  Journal& journal = decoded.journal;
  std::size_t lineStart = 0;
  bool first = true;
  bool haveStaging = false, haveBackup = false;
  while (lineStart < bodySize) {
    // The body ends in a line break, so this find cannot miss, and lineEnd stays below bodySize.
    const std::size_t lineEnd = text.find('\n', lineStart);
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (first) {
      if (line != kHeaderLine) return std::nullopt;
      first = false;
      continue;
    }
    const std::vector<std::string> fields = splitFields(line);
    const std::string& kind = fields[0];
    if (kind == "staging" && fields.size() == 2 && validName(fields[1])) {
      journal.staging = fields[1];
      haveStaging = true;
    } else if (kind == "backup" && fields.size() == 2 && validName(fields[1])) {
      journal.backup = fields[1];
      haveBackup = true;
    } else if (kind == "install" && fields.size() == 7) {
      JournalInstall install;
      install.name = fields[1];
      install.temporary = fields[2];
      if (!validName(install.name) || !validName(install.temporary) ||
          !parseSize(fields[3], install.newSize) || !parseCrc(fields[4], install.newCrc)) {
        return std::nullopt;
      }
      // Only "- -" means that there was no old file; a single "-" beside a number goes on to the
      // parsers, which refuse it.
      if (fields[5] != "-" || fields[6] != "-") {
        JournalFile old;
        old.name = install.name;
        if (!parseSize(fields[5], old.size) || !parseCrc(fields[6], old.crc)) return std::nullopt;
        install.old = old;
      }
      journal.installs.push_back(install);
    } else if ((kind == "aside" || kind == "add" || kind == "discard") && fields.size() == 4) {
      JournalFile file;
      if (!parseFile(fields, 1, file)) return std::nullopt;
      if (kind == "aside") {
        journal.aside.push_back(file);
      } else if (kind == "add") {
        journal.added.push_back(file);
      } else {
        journal.discarded.push_back(file);
      }
    } else {
      // An unknown record or a wrong field count refuses the journal instead of skipping the line,
      // so that no caller gets a partial one.
      return std::nullopt;
    }
  }
  // The lists may be empty, but both folder names are required.
  if (!haveStaging || !haveBackup) return std::nullopt;
  return decoded;
}

}  // namespace treskavine
