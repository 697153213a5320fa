#include "run/change_report.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <tuple>

#include "run/edit_menu.h"
#include "run/version.h"
#include "text/code_page_437.h"
#include "text/local_time.h"
#include "text/text.h"

namespace treskavine {

namespace {

constexpr const char* kEditKindTitles[] = {"county term", "state name", "postal code"};
constexpr const char* kUsaPlaceNames[kUsaPlaceCount] = {"birth", "christening", "death", "burial",
                                                        "marriage"};

// A name in double quotes, in UTF-8.
struct Quoted {
  std::string_view name;
};
Quoted quoted(std::string_view name) { return {name}; }

// "3 records: 4, 9, M2": how many records, and the first five (an MRIN
// marked M).
struct RecordsText {
  std::size_t count;
  std::span<const std::uint32_t> shown;
};
RecordsText recordsText(const RecordRefs& refs) { return {refs.count, refs.shown()}; }

// The report's text as it is written, appended to the blocks of a
// ChangeReportText.
class ReportText {
 public:
  ReportText& operator<<(std::string_view text) {
    text_.append(text);
    return *this;
  }
  ReportText& operator<<(char c) {
    text_.append(std::string_view(&c, 1));
    return *this;
  }
  ReportText& operator<<(std::size_t number) {
    char digits[20];
    text_.append(
        std::string_view(digits, std::to_chars(digits, digits + sizeof digits, number).ptr));
    return *this;
  }
  ReportText& operator<<(Quoted quoted) {
    // At most 16 characters of up to three bytes each, put together in a
    // string that keeps its room from one name to the next.
    utf8_.assign(1, '"');
    appendCodePage437AsUtf8(utf8_, quoted.name);
    utf8_ += '"';
    text_.append(utf8_);
    return *this;
  }
  ReportText& operator<<(const RecordsText& records) {
    *this << records.count << (records.count == 1 ? " record: " : " records: ");
    writeRecords(records.shown, records.count > records.shown.size());
    return *this;
  }

  // "4, 9, M2", and ", ..." after them when there are `more`.
  void writeRecords(std::span<const std::uint32_t> records, bool more) {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (i != 0) *this << ", ";
      if (records[i] & kMarriageRecordBit) *this << 'M';
      *this << static_cast<std::size_t>(records[i] & ~kMarriageRecordBit);
    }
    if (more) *this << ", ...";
  }

  ChangeReportText take() { return std::move(text_); }

 private:
  ChangeReportText text_;
  std::string utf8_;
};

std::string levelAnswers(char birthDeath, char christening, char burial) {
  auto answer = [](char c) { return c == ' ' ? std::string("-") : std::string(1, c); };
  return "birth & death " + answer(birthDeath) + ", christening " + answer(christening) +
         ", burial " + answer(burial);
}

void writeHeading(ReportText& out, std::time_t when, const std::string& dataPath,
                  const EditChoices& choices, ChangeReportKind kind) {
  const std::string stamp = localTimeText(when);
  if (kind == ChangeReportKind::kPreview) {
    out << "Changes that a run of treskavine would make (preview of a dry run)\n\n";
    out << "Preview:        " << stamp << '\n';
  } else {
    out << "Changes made by treskavine\n\n";
    out << "Run:            " << stamp << '\n';
  }
  out << "Program:        " << kProgramVersion << '\n';
  out << "Data directory: " << dataPath << '\n';
  out << "Edits chosen:";
  bool any = false;
  // The menu's own words for each edit chosen.
  for (char key = '1'; key <= '6'; ++key) {
    if (choices.countyEdit == key || choices.stateEdit == key || choices.usaEdit == key) {
      out << (any ? "                " : "   ") << kEditOptionTexts[key - '1'] << '\n';
      any = true;
    }
  }
  if (!any) out << "   none\n";
  if (choices.countyEdit != ' ') {
    out << "County levels:  "
        << levelAnswers(choices.countyLevelBirthDeath, choices.countyLevelChristening,
                        choices.countyLevelBurial)
        << '\n';
  }
  if (choices.stateEdit != ' ') {
    out << "State levels:   "
        << levelAnswers(choices.stateLevelBirthDeath, choices.stateLevelChristening,
                        choices.stateLevelBurial)
        << '\n';
  }
}

// How `a` sorts against `b` in a list (below 0: before it): by the names
// upper-cased as the name key is, then by their bytes.
int listedOrder(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int upperA = static_cast<unsigned char>(upperCaseChar(a[i]));
    const int upperB = static_cast<unsigned char>(upperCaseChar(b[i]));
    if (upperA != upperB) return upperA - upperB;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

// The entries of a list, each a number that stands for it (an old record,
// an index) with the first bytes of its name, in the order a list shows
// them: by the name upper-cased as the name key is (a to z), ties by the
// bytes, then in the order added. The names stay where the caller keeps
// them; the whole of one is read again only to order two that begin alike.
class Listing {
 public:
  struct Entry {
    // The first eight bytes of the upper-cased name (NULs past its end) as
    // a number that orders as they do: where two differ, the names do.
    std::uint64_t head;
    std::uint32_t item;
  };

  // REQUIRES: `item` is greater than every item added before it.
  void add(std::string_view name, std::size_t item) {
    Entry entry{0, static_cast<std::uint32_t>(item)};
    for (std::size_t i = 0; i < sizeof entry.head; ++i) {
      entry.head = entry.head << 8 |
                   (i < name.size() ? static_cast<unsigned char>(upperCaseChar(name[i])) : 0u);
    }
    entries_.push_back(entry);
  }

  bool empty() const { return entries_.empty(); }

  // The entries in the list's order; `nameOf(item)` is the name that
  // `item` was added with.
  template <typename NameOf>
  std::span<const Entry> sorted(const NameOf& nameOf) {
    std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
      if (a.head != b.head) return a.head < b.head;
      const int order = listedOrder(nameOf(a.item), nameOf(b.item));
      return order != 0 ? order < 0 : a.item < b.item;
    });
    return entries_;
  }

 private:
  std::vector<Entry> entries_;
};

// The lowest five records of several lists, each counted once.
std::vector<std::uint32_t> lowestRecords(const std::vector<const RecordRefs*>& lists) {
  std::vector<std::uint32_t> all;
  for (const RecordRefs* refs : lists) {
    const std::span<const std::uint32_t> shown = refs->shown();
    all.insert(all.end(), shown.begin(), shown.end());
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (all.size() > RecordRefs::kShown) all.resize(RecordRefs::kShown);
  return all;
}

const char* kMergeCauseWords[kMergeCauseCount] = {"by an edit", "by the 16-character cut",
                                                  "by letter case", "spelt alike"};

// Why the old name `other` shares a new record with `first`, the old name
// that made it: the first step after which they are equal.
MergeCause causeOf(const OldNameMap& names, std::size_t first, const OldNameMap::Form& firstForm,
                   std::size_t other, const OldNameMap::Form& otherForm) {
  if (names.stored(other) == names.stored(first)) return MergeCause::kSameSpelling;
  if (names.read(other) == names.read(first)) return MergeCause::kCut;
  if (otherForm.text == firstForm.text) return MergeCause::kEdit;
  return MergeCause::kLetterCase;
}

// The forms of the new records that more than one form went into, and
// those of the records the run puts in itself, by new record, each group in
// the order its forms were first met. Most new records are made by one old
// name alone and have none here.
struct SharedRecords {
  // 4 + 4 + 4 + 4 bytes.
  struct Entry {
    std::uint32_t newRecord;
    std::uint32_t order;
    std::uint32_t oldRecord;
    std::uint32_t form;  // index into the old name's forms
    friend bool operator<(const Entry& a, const Entry& b) {
      return std::tie(a.newRecord, a.order, a.oldRecord, a.form) <
             std::tie(b.newRecord, b.order, b.oldRecord, b.form);
    }
  };
  std::vector<Entry> entries;

  std::span<const Entry> of(std::size_t newRecord) const {
    const auto group =
        std::equal_range(entries.begin(), entries.end(), newRecord,
                         [](const auto& a, const auto& b) { return recordOf(a) < recordOf(b); });
    return {group.first, group.second};
  }

 private:
  static std::size_t recordOf(const Entry& entry) { return entry.newRecord; }
  static std::size_t recordOf(std::size_t record) { return record; }
};

// The figures, and the shared records that they are worked out from.
ChangeFigures figuresOf(const RebuildResult& result, SharedRecords& shared) {
  const ChangeLog& log = result.changes;
  ChangeFigures f;
  f.oldNames = result.oldNameCount - 1;
  f.newNames = result.newNameCount - 1;
  // How many forms went into each new record, counted up to two.
  const OldNameMap& names = log.oldNames;
  std::vector<std::uint8_t> met(log.newNames.size(), 0);
  for (std::size_t p = 1; p < names.size(); ++p) {
    const std::size_t forms = names.formCount(p);
    if (forms == 0) {
      ++(names.emptied(p) == 0 ? f.unused : f.emptied);
      continue;
    }
    if (forms > 1) {
      ++f.keptInForms;
      f.extraForms += forms - 1;
    }
    for (std::size_t i = 0; i < forms; ++i) {
      std::uint8_t& count = met[names.form(p, i).newRecord];
      if (count < 2) ++count;
    }
  }
  for (std::size_t r = 1; r <= log.seededNames && r < met.size(); ++r) {
    if (met[r] == 0) ++f.seededAlone;
  }
  for (std::size_t p = 1; p < names.size(); ++p) {
    for (std::size_t i = 0; i < names.formCount(p); ++i) {
      const OldNameMap::Form form = names.form(p, i);
      // Record 0 is the header, which no name goes into.
      const std::uint32_t r = form.newRecord;
      if (r != 0 && (met[r] > 1 || r <= log.seededNames)) {
        shared.entries.push_back(
            {r, form.order, static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(i)});
      }
    }
  }
  std::sort(shared.entries.begin(), shared.entries.end());

  // The first form of each group made its new record; every later one is
  // an old name merged into it.
  for (auto group = shared.entries.begin(); group != shared.entries.end();) {
    auto groupEnd = group + 1;
    while (groupEnd != shared.entries.end() && groupEnd->newRecord == group->newRecord) {
      ++groupEnd;
    }
    const OldNameMap::Form firstForm = names.form(group->oldRecord, group->form);
    for (auto olds = group + 1; olds != groupEnd; ++olds) {
      const MergeCause cause = causeOf(names, group->oldRecord, firstForm, olds->oldRecord,
                                       names.form(olds->oldRecord, olds->form));
      f.mergedNames.push_back(
          {olds->oldRecord, group->newRecord, olds->form, group->oldRecord, cause});
      ++f.mergedBy[static_cast<std::size_t>(cause)];
      ++f.merged;
    }
    group = groupEnd;
  }
  return f;
}

void writeFigures(ReportText& out, const RebuildResult& result, const ChangeFigures& f) {
  const ChangeLog& log = result.changes;
  out << "\nFigures\n";
  out << "  Individual records processed:  " << log.individualsProcessed
      << ", skipped as deleted: " << log.individualsDeleted << '\n';
  if (result.marriagePassRan) {
    out << "  Marriage records processed:    " << log.marriagesProcessed
        << ", skipped as deleted: " << log.marriagesDeleted << '\n';
  } else {
    out << "  Marriage records: none to process\n";
  }
  out << "  Names in the old NAME2.DAT:    " << f.oldNames << '\n';
  out << "  Names in the new NAME2.DAT:    " << f.newNames << '\n';
  out << "  Names the run puts in itself:  " << f.seededAlone
      << "  (\"NAME\", and \"USA\" with edit 5, where no old name went)\n";
  out << "  Unused names dropped:          " << f.unused << '\n';
  out << "  Names emptied wherever used:   " << f.emptied << "  (level four \"USA\" removed)\n";
  out << "  Old names merged into another: " << f.merged << "  (";
  bool first = true;
  for (std::size_t cause = 0; cause < kMergeCauseCount; ++cause) {
    if (cause == static_cast<std::size_t>(MergeCause::kSameSpelling) && f.mergedBy[cause] == 0) {
      continue;
    }
    out << (first ? "" : ", ") << kMergeCauseWords[cause] << ' ' << f.mergedBy[cause];
    first = false;
  }
  out << ")\n";
  out << "  Old names kept in more than one form: " << f.keptInForms << ", making " << f.extraForms
      << (f.extraForms == 1 ? " more record\n" : " more records\n");
  out << "  Old names = new names - put in itself + unused + emptied + merged - more records:\n";
  out << "    " << f.oldNames << " = " << f.newNames << " - " << f.seededAlone << " + " << f.unused
      << " + " << f.emptied << " + " << f.merged << " - " << f.extraForms << '\n';
  out << "  Records are given by RIN, the first five; M marks the MRIN of a marriage.\n";
}

void writeEdits(ReportText& out, const ChangeLog& log) {
  // The edits in the log's order, which takes them kind by kind.
  std::vector<const std::pair<const NameEdit, RecordRefs>*> edits;
  edits.reserve(log.edits.size());
  for (const auto& edit : log.edits) edits.push_back(&edit);
  const auto before = [&](std::uint32_t i) -> std::string_view { return edits[i]->first.before; };
  for (std::size_t from = 0; from < edits.size();) {
    const EditKind kind = edits[from]->first.kind;
    Listing listing;
    std::size_t to = from;
    for (; to < edits.size() && edits[to]->first.kind == kind; ++to) listing.add(before(to), to);
    out << "\nNames changed by the " << kEditKindTitles[static_cast<std::size_t>(kind)]
        << " edit\n";
    for (const Listing::Entry& entry : listing.sorted(before)) {
      const auto& [edit, records] = *edits[entry.item];
      out << "  " << quoted(edit.before) << " -> " << quoted(edit.after);
      if (!edit.kept.empty()) out << ", kept as " << quoted(edit.kept);
      out << "  (" << recordsText(records) << ")\n";
    }
    from = to;
  }
  for (const auto* counts : {&log.usaSet, &log.usaEmptied}) {
    std::size_t total = 0;
    for (const std::size_t n : *counts) total += n;
    if (total == 0) continue;
    out << (counts == &log.usaSet ? "\nLevel four set to \"USA\"\n" : "\nLevel four emptied\n");
    for (std::size_t place = 0; place < kUsaPlaceCount; ++place) {
      if ((*counts)[place] != 0) {
        out << "  " << kUsaPlaceNames[place] << " places: " << (*counts)[place] << '\n';
      }
    }
  }
}

// The old records for which `listed(p)` holds, by the name as stored. One
// list is made and written at a time.
template <typename Listed>
Listing oldNamesWhere(const OldNameMap& names, const Listed& listed) {
  Listing listing;
  for (std::size_t p = 1; p < names.size(); ++p) {
    if (listed(p)) listing.add(names.stored(p), p);
  }
  return listing;
}

void writeNameLists(ReportText& out, const ChangeLog& log, const ChangeFigures& f,
                    const SharedRecords& shared) {
  const OldNameMap& names = log.oldNames;
  const auto newName = [&](std::size_t record) { return log.newNames[record].text(); };
  const auto stored = [&](std::uint32_t p) { return names.stored(p); };

  {
    // Cut to the 16 characters a record keeps.
    Listing cut = oldNamesWhere(names, [&](std::size_t p) {
      return names.records(p).count != 0 && names.stored(p) != names.read(p);
    });
    if (!cut.empty()) {
      out << "\nNames cut to the 16 characters that a name record keeps\n";
      for (const Listing::Entry& entry : cut.sorted(stored)) {
        const std::uint32_t p = entry.item;
        out << "  " << quoted(names.stored(p)) << " -> " << quoted(names.read(p)) << "  ("
            << recordsText(names.records(p)) << ")\n";
      }
    }
  }

  {
    // By index into the merged names.
    Listing merges;
    for (std::size_t i = 0; i < f.mergedNames.size(); ++i) {
      const MergedName& m = f.mergedNames[i];
      if (m.cause != MergeCause::kLetterCase) merges.add(names.stored(m.oldRecord), i);
    }
    if (!merges.empty()) {
      out << "\nOld names merged into the record of an earlier name (name before -> name kept)\n";
      const auto mergedName = [&](std::uint32_t i) {
        return names.stored(f.mergedNames[i].oldRecord);
      };
      for (const Listing::Entry& entry : merges.sorted(mergedName)) {
        const MergedName& m = f.mergedNames[entry.item];
        out << "  " << quoted(names.stored(m.oldRecord)) << " -> " << quoted(newName(m.newRecord))
            << "  (with " << quoted(names.stored(m.firstOldRecord)) << ", "
            << kMergeCauseWords[static_cast<std::size_t>(m.cause)] << "; "
            << recordsText(*names.form(m.oldRecord, m.form).records) << ")\n";
      }
    }
  }

  {
    // Case variants, one line per new record: the spelling kept, then the
    // spellings that the old names merged into it by letter case were
    // looked up with.
    // The records the run puts in itself keep their own spelling, so an old
    // name in another letter case that went into one is a variant too.
    // A form as its old record and its index among that name's forms.
    using FormAt = std::pair<std::size_t, std::size_t>;
    std::map<std::uint32_t, std::vector<FormAt>> variants;
    for (const MergedName& m : f.mergedNames) {
      if (m.cause == MergeCause::kLetterCase) {
        variants[m.newRecord].push_back({m.oldRecord, m.form});
      }
    }
    for (std::size_t r = 1; r <= log.seededNames && r < log.newNames.size(); ++r) {
      for (const SharedRecords::Entry& entry : shared.of(r)) {
        if (names.form(entry.oldRecord, entry.form).text == newName(r)) continue;
        std::vector<FormAt>& listed = variants[static_cast<std::uint32_t>(r)];
        const FormAt at{entry.oldRecord, entry.form};
        if (std::find(listed.begin(), listed.end(), at) == listed.end()) listed.push_back(at);
      }
    }
    // By new record, under the spelling kept.
    Listing lines;
    for (const auto& variant : variants) lines.add(newName(variant.first), variant.first);
    if (!lines.empty()) {
      out << "\nCase variants that now share one record (the spelling kept first)\n";
    }
    const auto keptName = [&](std::uint32_t record) { return newName(record); };
    for (const Listing::Entry& line : lines.sorted(keptName)) {
      const std::string_view kept = newName(line.item);
      const std::vector<FormAt>& merged = variants.find(line.item)->second;
      // By index into `merged`.
      Listing spelt;
      std::vector<const RecordRefs*> records;
      std::size_t uses = 0;
      for (std::size_t i = 0; i < merged.size(); ++i) {
        const OldNameMap::Form form = names.form(merged[i].first, merged[i].second);
        if (form.text != kept) spelt.add(form.text, i);
        records.push_back(form.records);
        uses += form.records->count;
      }
      const auto spelling = [&](std::uint32_t i) {
        return names.form(merged[i].first, merged[i].second).text;
      };
      std::vector<std::string_view> spellings;
      for (const Listing::Entry& entry : spelt.sorted(spelling)) {
        const std::string_view text = spelling(entry.item);
        if (spellings.empty() || text != spellings.back()) spellings.push_back(text);
      }
      out << "  " << quoted(kept);
      for (const std::string_view text : spellings) out << ", " << quoted(text);
      const std::vector<std::uint32_t> lowest = lowestRecords(records);
      out << "  (" << spellings.size() + 1 << " spellings; records: ";
      out.writeRecords(lowest, uses > lowest.size());
      out << ")\n";
    }
  }

  {
    // Kept in more than one form.
    Listing forms = oldNamesWhere(names, [&](std::size_t p) { return names.formCount(p) > 1; });
    if (!forms.empty()) {
      out << "\nOld names kept in more than one form (an edit applied at some places only)\n";
      for (const Listing::Entry& entry : forms.sorted(stored)) {
        const std::uint32_t p = entry.item;
        out << "  " << quoted(names.stored(p)) << " ->";
        for (std::size_t i = 0; i < names.formCount(p); ++i) {
          out << (i == 0 ? " " : ", ") << quoted(newName(names.form(p, i).newRecord));
        }
        out << "  (" << recordsText(names.records(p)) << ")\n";
      }
    }
  }

  Listing unused = oldNamesWhere(
      names, [&](std::size_t p) { return names.formCount(p) == 0 && names.emptied(p) == 0; });
  if (!unused.empty()) {
    out << "\nUnused names dropped, in key order\n";
    for (const Listing::Entry& entry : unused.sorted(stored)) {
      out << "  " << quoted(names.stored(entry.item)) << '\n';
    }
  }
}

// The report; `namesDone()` is called once the parts that read the change
// log's map of old names and its new names are written. The lines of the
// edits read only the edits: they are written after those parts, in a text
// of their own.
template <typename NamesDone>
std::string writeReport(std::time_t when, const std::string& dataPath, const EditChoices& choices,
                        const RebuildResult& result, ChangeReportKind kind,
                        const NamesDone& namesDone) {
  ReportText head;
  writeHeading(head, when, dataPath, choices, kind);
  ReportText lists;
  {
    SharedRecords shared;
    const ChangeFigures figures = figuresOf(result, shared);
    writeFigures(head, result, figures);
    writeNameLists(lists, result.changes, figures, shared);
  }
  namesDone();
  ReportText edits;
  writeEdits(edits, result.changes);

  ChangeReportText parts[] = {head.take(), edits.take(), lists.take()};
  std::string text;
  text.reserve(parts[0].size() + parts[1].size() + parts[2].size());
  for (ChangeReportText& part : parts) std::move(part).appendTo(text);
  return text;
}

}  // namespace

ChangeFigures changeFiguresOf(const RebuildResult& result) {
  SharedRecords shared;
  return figuresOf(result, shared);
}

std::string writeChangeReport(std::time_t when, const std::string& dataPath,
                              const EditChoices& choices, const RebuildResult& result,
                              ChangeReportKind kind) {
  return writeReport(when, dataPath, choices, result, kind, [] {});
}

std::string takeChangeReport(std::time_t when, const std::string& dataPath,
                             const EditChoices& choices, RebuildResult& result,
                             ChangeReportKind kind) {
  return writeReport(when, dataPath, choices, result, kind, [&] {
    result.changes.oldNames = OldNameMap();
    result.changes.newNames = {};
  });
}

void ChangeReportText::append(std::string_view text) {
  while (!text.empty()) {
    if (used_ == kBlockSize) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
      used_ = 0;
    }
    const std::size_t part = std::min(text.size(), kBlockSize - used_);
    std::memcpy(blocks_.back().get() + used_, text.data(), part);
    used_ += part;
    text.remove_prefix(part);
  }
}

std::size_t ChangeReportText::size() const {
  return blocks_.empty() ? 0 : (blocks_.size() - 1) * kBlockSize + used_;
}

void ChangeReportText::appendTo(std::string& text) && {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    text.append(blocks_[i].get(), i + 1 == blocks_.size() ? used_ : kBlockSize);
    blocks_[i].reset();
  }
  blocks_.clear();
  used_ = kBlockSize;
}

std::string ChangeReportText::joined() && {
  std::string text;
  text.reserve(size());
  std::move(*this).appendTo(text);
  return text;
}

}  // namespace treskavine
