// make_paf_data: writes a PAF data directory for tests, benchmarks and the
// demo. See tools/paf_data_maker.h for what the files hold.
#include <charconv>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/paf_data_maker.h"

namespace {

using treskavine::datamaker::BadInput;
using treskavine::datamaker::DataSetOptions;

// The numbers in parentheses are the defaults as plain text. Nothing ties them to the fields of
// DataSetOptions, so a changed default or a new option has to be entered here by hand as well.
constexpr const char* kUsage =
    "Usage: make_paf_data DIR [options]\n"
    "       make_paf_data --demo DIR\n"
    "\n"
    "Writes NAME2.DAT, INDIV2.DAT, MARR2.DAT and ALPHA.DAT into DIR (made when\n"
    "missing; existing copies of these four files, in any letter case, are\n"
    "replaced). The same options and seed always give the same bytes.\n"
    "\n"
    "  --names N         name records after the header, at most 65535 (200)\n"
    "  --individuals N   individual records after record 0 (100)\n"
    "  --marriages N     marriage records after record 0 (40)\n"
    "  --seed S          seed of the generated data (1)\n"
    "  --sorted          number and first use the names in ascending key order,\n"
    "                    so that a rebuilt name tree degenerates into chains\n"
    "  --deleted F       share of records marked deleted, 0 to 1 (0.02)\n"
    "  --unused F        share of names that no record uses, 0 to 1 (0.05)\n"
    "  --no-alpha        write no ALPHA.DAT\n"
    "  --lower-case      lower-case file names (indiv2.dat)\n"
    "  --edge-cases      add the edge-case names and records: case variants,\n"
    "                    16 and 17 characters, trailing blanks and control\n"
    "                    characters, bytes above 127, deleted and 'd' records,\n"
    "                    empty slots, US and foreign place names\n"
    "  --bad KIND        add one bad input:\n"
    "                      partial-name, partial-indiv, partial-marr   a partial\n"
    "                        record at the end of NAME2.DAT, INDIV2.DAT, MARR2.DAT\n"
    "                      pointer-at-end     an individual slot naming the record\n"
    "                        just past the end of NAME2.DAT\n"
    "                      pointer-past-end   a slot naming record 65535\n"
    "                      empty-indiv        INDIV2.DAT of 0 bytes\n"
    "                      indiv-header-only  INDIV2.DAT with only record 0\n"
    "                      marr-header-only   MARR2.DAT with only record 0\n"
    "                      too-many-names     65535 names, all used: a rebuild\n"
    "                        without edits needs 65536\n"
    "  --demo            write the demo family history instead (no other options)\n"
    "  --help            show this text\n";

// The whole text must be one number that fits the type: '12x', an empty string and, for the
// unsigned counts, '-1' or 4294967296 all fail. from_chars is content to stop at the first foreign
// character, so the comparison with the end of the text is what refuses '12x'.
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// stod throws on text that is no number or is out of range, and reports in used where it stopped,
// so '0.5x' fails with used 3 against a size of 4. NaN fails too, because comparisons with it are
// false. The value may have been overwritten even when the result is false.
bool parseFraction(const std::string& text, double& value) {
  try {
    std::size_t used = 0;
    value = std::stod(text, &used);
    return used == text.size() && value >= 0 && value <= 1;
  } catch (const std::exception&) {
    return false;
  }
}

// Status 2 stands for a mistake in the command line; main returns 1 when the work itself fails.
int usageError(const std::string& message) {
  std::cerr << "make_paf_data: " << message << "; try 'make_paf_data --help'\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  DataSetOptions options;
  std::string dir;
  bool demo = false;
  // Set by each option that shapes generated data, so that --demo can be refused beside them
  // whichever comes first.
  bool generationOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Steps i past the value, so the loop does not read it again as an argument. It takes the next
    // argument whatever that looks like: '--names --sorted' hands '--sorted' to parseNumber, which
    // refuses it. With nothing left it returns null and leaves i alone.
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (argument == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (argument == "--demo") {
      demo = true;
      continue;
    }
    // rfind from position 0 can match only at the start, which makes this a prefix test. An
    // argument with a single dash, such as '-x', therefore counts as the directory.
    if (argument.rfind("--", 0) != 0) {
      if (!dir.empty()) return usageError("more than one directory given");
      dir = argument;
      continue;
    }
    generationOptions = true;
    if (argument == "--sorted") {
      options.order = treskavine::datamaker::NameOrder::kSorted;
    } else if (argument == "--edge-cases") {
      options.edgeCases = true;
    } else if (argument == "--no-alpha") {
      options.writeAlpha = false;
    } else if (argument == "--lower-case") {
      options.lowerCaseFileNames = true;
    } else if (argument == "--names" || argument == "--individuals" || argument == "--marriages") {
      const char* text = value();
      // Parsed into a local first, so that one branch serves three counts and the chosen field
      // changes only after the text has passed.
      std::uint32_t number = 0;
      if (text == nullptr || !parseNumber(text, number)) {
        return usageError(argument + " needs a whole number");
      }
      (argument == "--names"         ? options.names
       : argument == "--individuals" ? options.individuals
                                     : options.marriages) = number;
    } else if (argument == "--seed") {
      const char* text = value();
      if (text == nullptr || !parseNumber(text, options.seed)) {
        return usageError("--seed needs a whole number");
      }
    } else if (argument == "--deleted" || argument == "--unused") {
      const char* text = value();
      double fraction = 0;
      if (text == nullptr || !parseFraction(text, fraction)) {
        return usageError(argument + " needs a number from 0 to 1");
      }
      (argument == "--deleted" ? options.deletedFraction : options.unusedFraction) = fraction;
    } else if (argument == "--bad") {
      const char* text = value();
      // The table behind badInputNamed also holds 'none', so '--bad none' is accepted and asks for
      // no defect.
      const auto bad = text == nullptr ? std::nullopt : treskavine::datamaker::badInputNamed(text);
      if (!bad) return usageError("--bad needs one of the kinds that --help lists");
      options.bad = *bad;
    } else {
      return usageError("unknown option '" + argument + "'");
    }
  }
  if (dir.empty()) return usageError("no directory given");
  if (demo && generationOptions) return usageError("--demo takes no other options");

  try {
    const treskavine::datamaker::PafDataSet set =
        demo ? treskavine::datamaker::makeDemoDataSet()
             : treskavine::datamaker::makePafDataSet(options);
    treskavine::datamaker::writePafDataSet(dir, set);
    // These counts are taken from the finished bytes, so a run with --bad reports what the files
    // hold, not what was asked for.
    const auto& s = set.summary;
    std::cout << "Wrote " << dir << ": " << s.nameRecords << " names (" << s.unusedNames
              << " unused), " << s.individualRecords << " individuals (" << s.deletedIndividuals
              << " deleted), " << s.marriageRecords << " marriages (" << s.deletedMarriages
              << " deleted)" << (set.alpha ? ", ALPHA.DAT" : "") << '\n';
  } catch (const std::invalid_argument& error) {
    // invalid_argument reports options that contradict each other or cannot be met, hence the
    // usage status. Its handler has to stand before the one for std::exception, its base, which
    // would otherwise catch it.
    return usageError(error.what());
  } catch (const std::exception& error) {
    std::cerr << "make_paf_data: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
