// Every combination of the place edits as edit-menu keys, for the tests that
// run each of them.
#ifndef TRESKAVINE_TESTS_SUPPORT_MENU_COMBINATIONS_H_
#define TRESKAVINE_TESTS_SUPPORT_MENU_COMBINATIONS_H_

#include <string>
#include <vector>

namespace treskavine::testing {

// The level answers for the county edits and for the state edits, three
// each (birth & death, christening, burial), as "222:333". In every set each
// place's county level lies below its state level.
inline const std::vector<std::string> kLevelAnswerSets = {
    "222:333",  // every place alike
    "322:433",  // christening and burial at other levels than birth & death
    "232:344",  // christening apart, the burial state two levels above its county
};

// The keys of every combination of the county, state and USA edits (none,
// either of each), each combination that asks level answers once with every
// set of `levelSets`; the keys end before '7'.
inline std::vector<std::string> menuCombinations(
    const std::vector<std::string>& levelSets = kLevelAnswerSets) {
  std::vector<std::string> menus;
  for (const char* county : {"", "1", "2"}) {
    for (const char* state : {"", "3", "4"}) {
      for (const char* usa : {"", "5", "6"}) {
        for (const std::string& levels : levelSets) {
          std::string keys;
          if (*county) keys += county + levels.substr(0, 3);
          if (*state) keys += state + levels.substr(4, 3);
          keys += usa;
          menus.push_back(keys);
          if (!*county && !*state) break;
        }
      }
    }
  }
  return menus;
}

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_SUPPORT_MENU_COMBINATIONS_H_
