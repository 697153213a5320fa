// The data path as DOS takes it, the rules of the Windows build: a drive
// letter alone becomes a drive, a "\" is appended, and a "\" is inserted
// after the second character, where the drive's colon stands.
#ifndef TRESKAVINE_RUN_DOS_DATA_PATH_H_
#define TRESKAVINE_RUN_DOS_DATA_PATH_H_

#include <string>

namespace treskavine {

// Three rules, in this order, each on the result of the one before; L is the
// length of the path when the rule is applied:
//   1. L is 1: append ":" ("D" becomes "D:").
//   2. L is more than 2 and the last character is not "\": append "\".
//   3. L is more than 2 and the third character is not "\": insert "\" after
//      the second character ("D:PAF\" becomes "D:\PAF\", "PAF\" "PA\F\").
// Nothing else is changed: no upper-casing, no blanks removed, no test that
// the first two characters are a drive ("AB" stays "AB").
std::string normaliseDosDataPath(const std::string& typed);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_DOS_DATA_PATH_H_
