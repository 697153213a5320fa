#include "run/dos_data_path.h"

#include <gtest/gtest.h>

#include "run/opening_dialogue.h"

namespace treskavine {
namespace {

TEST(DosDataPath, TheThreeRulesInTheirOrder) {
  static const struct {
    const char* typed;
    const char* tidied;
  } cases[] = {
      // Rule 1: a drive letter alone becomes a drive, looked in at its
      // current directory.
      {"D", "D:"},
      {"d", "d:"},
      // Rules 2 and 3 need more than two characters.
      {"D:", "D:"},
      {"AB", "AB"},
      {"D:\\", "D:\\"},
      // Rule 2 appends the backslash.
      {"D:\\PAF", "D:\\PAF\\"},
      {"D:\\PAF\\", "D:\\PAF\\"},
      // Rule 2, then rule 3 after the drive's colon.
      {"D:PAF", "D:\\PAF\\"},
      // Rule 3 takes the first two characters for a drive, whatever they are.
      {"PAF", "PA\\F\\"},
      {"\\PAF", "\\P\\AF\\"},
      {" D:\\PAF", " D\\:\\PAF\\"},
      // Nothing else changes: no upper-casing, no blanks removed.
      {"c:\\paf data ", "c:\\paf data \\"},
      {"D:/PAF/", "D:\\/PAF/\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseDosDataPath(c.typed), c.tidied) << c.typed;
}

TEST(DosDataPath, TheDialogueTakesTheRulesOfItsPlatform) {
#ifdef _WIN32
  EXPECT_EQ(normaliseDataPath("D", "C:\\Users\\u"), "D:");
  EXPECT_EQ(normaliseDataPath("D:PAF", "C:\\Users\\u"), "D:\\PAF\\");
  EXPECT_EQ(normaliseDataPath("PAF", "C:\\Users\\u"), "PA\\F\\");
  EXPECT_EQ(normaliseDataPath("AB", "C:\\Users\\u"), "AB");
  EXPECT_EQ(normaliseDataPath("~", "C:\\Users\\u"), "~:");
#else
  EXPECT_EQ(normaliseDataPath("D", "/home/u"), "D/");
  EXPECT_EQ(normaliseDataPath("D:PAF", "/home/u"), "D:PAF/");
  EXPECT_EQ(normaliseDataPath("~", "/home/u"), "/home/u/");
#endif
}

}  // namespace
}  // namespace treskavine
