#include "run/change_report.h"

#include <algorithm>
#include <charconv>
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

// The report's text as it is written, appended to one string.
class ReportText {
 public:
  ReportText& operator<<(std::string_view text) {
    text_ += text;
    return *this;
  }
  ReportText& operator<<(char c) {
    text_ += c;
    return *this;
  }
  ReportText& operator<<(std::size_t number) {
    char digits[20];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    return *this;
  }
  ReportText& operator<<(Quoted quoted) {
    text_ += '"';
    appendCodePage437AsUtf8(text_, quoted.name);
    text_ += '"';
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
      if (i != 0) text_ += ", ";
      if (records[i] & kMarriageRecordBit) text_ += 'M';
      *this << static_cast<std::size_t>(records[i] & ~kMarriageRecordBit);
    }
    if (more) text_ += ", ...";
  }

  std::string take() { return std::move(text_); }

 private:
  std::string text_;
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

// The entries of a list with the names it is sorted by. Each name is copied
// and upper-cased once, as its entry is added, so that sorting and writing
// the names read them from one place.
template <typename Item>
class Listing {
 public:
  struct Entry {
    std::string_view name;
    Item item;
  };

  void add(std::string_view name, Item item) {
    Key key{0, names_.size(), name.size(), keys_.size()};
    names_ += name;
    for (const char c : name) upper_ += upperCaseChar(c);
    const std::string_view upper = std::string_view(upper_).substr(key.from);
    for (std::size_t i = 0; i < sizeof key.head; ++i) {
      key.head = key.head << 8 | (i < upper.size() ? static_cast<unsigned char>(upper[i]) : 0u);
    }
    keys_.push_back(key);
    items_.push_back(std::move(item));
  }

  bool empty() const { return items_.empty(); }

  // The entries, moved out, in the order a list shows them: by the name
  // upper-cased as the name key is (a to z), ties by the bytes, then in the
  // order added. Their names stay valid as long as the listing.
  std::vector<Entry> sorted() {
    const auto text = [](const std::string& texts, const Key& key) {
      return std::string_view(texts).substr(key.from, key.size);
    };
    std::sort(keys_.begin(), keys_.end(), [&](const Key& a, const Key& b) {
      if (a.head != b.head) return a.head < b.head;
      return std::tuple(text(upper_, a), text(names_, a), a.added) <
             std::tuple(text(upper_, b), text(names_, b), b.added);
    });
    std::vector<Entry> sorted;
    sorted.reserve(items_.size());
    for (const Key& key : keys_) {
      sorted.push_back({text(names_, key), std::move(items_[key.added])});
    }
    return sorted;
  }

 private:
  struct Key {
    // The first eight bytes of the upper-cased name (NULs past its end) as a
    // number that orders as they do: where two differ, the names do.
    std::uint64_t head;
    std::size_t from;  // where its name starts in names_ and upper_
    std::size_t size;
    std::size_t added;
  };
  std::string names_;
  std::string upper_;
  std::vector<Key> keys_;
  std::vector<Item> items_;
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

// The old names' forms grouped by the new record they went to, each group in
// the order its forms were first met: the group of record r is
// entries[start[r]] up to entries[start[r + 1]].
struct Preimages {
  // 4 + 4 + 4 bytes: only an old name that a pointer reaches has forms.
  struct Entry {
    std::uint32_t order;
    std::uint32_t oldRecord;
    std::uint32_t form;  // index into the old name's forms
  };
  std::vector<std::uint32_t> start;
  std::vector<Entry> entries;

  std::span<const Entry> of(std::size_t newRecord) const {
    return std::span(entries).subspan(start[newRecord], start[newRecord + 1] - start[newRecord]);
  }
};

// The figures, and the preimages of every new record that they are worked
// out from.
ChangeFigures figuresOf(const RebuildResult& result, Preimages& preimages) {
  const ChangeLog& log = result.changes;
  ChangeFigures f;
  f.oldNames = result.oldNameCount - 1;
  f.newNames = result.newNameCount - 1;
  // A counting sort by new record: the sizes of the groups, then each form
  // put into its group.
  const OldNameMap& names = log.oldNames;
  preimages.start.assign(log.newNames.size() + 1, 0);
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
    for (std::size_t i = 0; i < forms; ++i) ++preimages.start[names.form(p, i).newRecord + 1];
  }
  for (std::size_t r = 1; r < preimages.start.size(); ++r) {
    preimages.start[r] += preimages.start[r - 1];
  }
  preimages.entries.resize(preimages.start.back());
  std::vector<std::uint32_t> next(preimages.start.begin(), preimages.start.end() - 1);
  for (std::size_t p = 1; p < names.size(); ++p) {
    for (std::size_t i = 0; i < names.formCount(p); ++i) {
      const OldNameMap::Form form = names.form(p, i);
      preimages.entries[next[form.newRecord]++] = {form.order, static_cast<std::uint32_t>(p),
                                                   static_cast<std::uint32_t>(i)};
    }
  }

  for (std::size_t r = 1; r < log.newNames.size(); ++r) {
    const auto group = preimages.entries.begin() + preimages.start[r];
    const auto groupEnd = preimages.entries.begin() + preimages.start[r + 1];
    if (group == groupEnd) {
      if (r <= log.seededNames) ++f.seededAlone;
      continue;
    }
    if (groupEnd - group == 1) continue;  // made by one old name alone, as most are
    // Filled by old record number: put back in the order the forms were met.
    std::sort(group, groupEnd, [](const auto& a, const auto& b) { return a.order < b.order; });
    const OldNameMap::Form firstForm = names.form(group->oldRecord, group->form);
    for (auto olds = group + 1; olds != groupEnd; ++olds) {
      const MergeCause cause = causeOf(names, group->oldRecord, firstForm, olds->oldRecord,
                                       names.form(olds->oldRecord, olds->form));
      f.mergedNames.push_back(
          {olds->oldRecord, static_cast<std::uint32_t>(r), olds->form, group->oldRecord, cause});
      ++f.mergedBy[static_cast<std::size_t>(cause)];
      ++f.merged;
    }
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
  using Entry = std::pair<const NameEdit*, const RecordRefs*>;
  std::array<Listing<Entry>, std::size(kEditKindTitles)> byKind;
  for (const auto& [edit, records] : log.edits) {
    byKind[static_cast<std::size_t>(edit.kind)].add(edit.before, {&edit, &records});
  }
  for (std::size_t kind = 0; kind < byKind.size(); ++kind) {
    if (byKind[kind].empty()) continue;
    out << "\nNames changed by the " << kEditKindTitles[kind] << " edit\n";
    for (const auto& [before, entry] : byKind[kind].sorted()) {
      const auto& [edit, records] = entry;
      out << "  " << quoted(before) << " -> " << quoted(edit->after);
      if (!edit->kept.empty()) out << ", kept as " << quoted(edit->kept);
      out << "  (" << recordsText(*records) << ")\n";
    }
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

void writeNameLists(ReportText& out, const ChangeLog& log, const ChangeFigures& f,
                    const Preimages& preimages) {
  const OldNameMap& names = log.oldNames;
  const auto newName = [&](std::size_t record) { return log.newNames[record].text(); };
  // Each by old record.
  Listing<std::size_t> cut;    // cut to the 16 characters a record keeps
  Listing<std::size_t> forms;  // kept in more than one form
  Listing<std::size_t> unused;
  for (std::size_t p = 1; p < names.size(); ++p) {
    if (names.records(p).count != 0 && names.stored(p) != names.read(p))
      cut.add(names.stored(p), p);
    if (names.formCount(p) > 1) forms.add(names.stored(p), p);
    if (names.formCount(p) == 0 && names.emptied(p) == 0) unused.add(names.stored(p), p);
  }

  if (!cut.empty()) {
    out << "\nNames cut to the 16 characters that a name record keeps\n";
    for (const auto& [stored, p] : cut.sorted()) {
      out << "  " << quoted(stored) << " -> " << quoted(names.read(p)) << "  ("
          << recordsText(names.records(p)) << ")\n";
    }
  }

  Listing<const MergedName*> merges;
  for (const MergedName& m : f.mergedNames) {
    if (m.cause != MergeCause::kLetterCase) merges.add(names.stored(m.oldRecord), &m);
  }
  if (!merges.empty()) {
    out << "\nOld names merged into the record of an earlier name (name before -> name kept)\n";
    for (const auto& [stored, m] : merges.sorted()) {
      out << "  " << quoted(stored) << " -> " << quoted(newName(m->newRecord)) << "  (with "
          << quoted(names.stored(m->firstOldRecord)) << ", "
          << kMergeCauseWords[static_cast<std::size_t>(m->cause)] << "; "
          << recordsText(*names.form(m->oldRecord, m->form).records) << ")\n";
    }
  }

  // Case variants, one line per new record: the spelling kept, then the
  // spellings that the old names merged into it by letter case were looked
  // up with.
  // The records the run puts in itself keep their own spelling, so an old
  // name in another letter case that went into one is a variant too.
  // A form as its old record and its index among that name's forms.
  using FormAt = std::pair<std::size_t, std::size_t>;
  std::map<std::uint32_t, std::vector<FormAt>> variants;
  for (const MergedName& m : f.mergedNames) {
    if (m.cause == MergeCause::kLetterCase) variants[m.newRecord].push_back({m.oldRecord, m.form});
  }
  for (std::size_t r = 1; r <= log.seededNames && r < log.newNames.size(); ++r) {
    for (const Preimages::Entry& entry : preimages.of(r)) {
      if (names.form(entry.oldRecord, entry.form).text == newName(r)) continue;
      std::vector<FormAt>& listed = variants[static_cast<std::uint32_t>(r)];
      const FormAt at{entry.oldRecord, entry.form};
      if (std::find(listed.begin(), listed.end(), at) == listed.end()) listed.push_back(at);
    }
  }
  Listing<std::string> variantLines;
  for (const auto& [record, merged] : variants) {
    const std::string_view kept = newName(record);
    Listing<std::size_t> spelt;
    std::vector<const RecordRefs*> records;
    std::size_t uses = 0;
    for (const auto& [oldRecord, i] : merged) {
      const OldNameMap::Form form = names.form(oldRecord, i);
      if (form.text != kept) spelt.add(form.text, oldRecord);
      records.push_back(form.records);
      uses += form.records->count;
    }
    std::vector<std::string_view> spellings;
    for (const auto& entry : spelt.sorted()) {
      if (spellings.empty() || entry.name != spellings.back()) spellings.push_back(entry.name);
    }
    ReportText line;
    line << "  " << quoted(kept);
    for (const std::string_view spelling : spellings) line << ", " << quoted(spelling);
    const std::vector<std::uint32_t> lowest = lowestRecords(records);
    line << "  (" << spellings.size() + 1 << " spellings; records: ";
    line.writeRecords(lowest, uses > lowest.size());
    line << ')';
    variantLines.add(kept, line.take());
  }
  if (!variantLines.empty()) {
    out << "\nCase variants that now share one record (the spelling kept first)\n";
    for (const auto& entry : variantLines.sorted()) out << entry.item << '\n';
  }

  if (!forms.empty()) {
    out << "\nOld names kept in more than one form (an edit applied at some places only)\n";
    for (const auto& [stored, p] : forms.sorted()) {
      out << "  " << quoted(stored) << " ->";
      for (std::size_t i = 0; i < names.formCount(p); ++i) {
        out << (i == 0 ? " " : ", ") << quoted(newName(names.form(p, i).newRecord));
      }
      out << "  (" << recordsText(names.records(p)) << ")\n";
    }
  }

  if (!unused.empty()) {
    out << "\nUnused names dropped, in key order\n";
    for (const auto& entry : unused.sorted()) out << "  " << quoted(entry.name) << '\n';
  }
}

}  // namespace

ChangeFigures changeFiguresOf(const RebuildResult& result) {
  Preimages preimages;
  return figuresOf(result, preimages);
}

std::string writeChangeReport(std::time_t when, const std::string& dataPath,
                              const EditChoices& choices, const RebuildResult& result,
                              ChangeReportKind kind) {
  ReportText out;
  writeHeading(out, when, dataPath, choices, kind);
  Preimages preimages;
  const ChangeFigures figures = figuresOf(result, preimages);
  writeFigures(out, result, figures);
  writeEdits(out, result.changes);
  writeNameLists(out, result.changes, figures, preimages);
  return out.take();
}

}  // namespace treskavine
