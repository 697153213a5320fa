// "USA" at place level four: put in with edit choice '5', removed with '6'.
// The rules set UsaFlags while a record's slots are walked; applyUsaFlags
// writes the level-four pointers after the last slot.
#ifndef TRESKAVINE_PLACES_USA_LEVEL_FOUR_H_
#define TRESKAVINE_PLACES_USA_LEVEL_FOUR_H_

#include <cstddef>
#include <optional>

#include "places/edit_context.h"

namespace treskavine {

// Record 2 of the new name file, seeded with "USA" when USA is put in
// (seedsUsa).
inline constexpr NamePointer kUsaPointer = 2;

// The whole name, up to its first NUL and without trailing blanks, is USA in
// any letter case.
bool isUsaName(const NameText& name);

// The flag of the place whose `slot` the chosen USA edit acts on: its level
// three when USA is put in, its level four when it is removed; none for
// other slots.
std::optional<std::size_t> usaFlagOf(RecordKind kind, int slot, const EditChoices& choices);

// The edit stage's USA rules; they never change the name. Putting USA in
// (UsaEdit::kPutUsa), a level three (slots 8, 12, 16, 20; marriage 3) that is
// a state as stored in the old name file marks its place; removing it
// (UsaEdit::kRemoveUsa), a level four (9, 13, 17, 21; marriage 4)
// whose working name is wholly USA, in any letter case, marks its place.
void applyUsaRules(const SlotContext& context, const NameText& name, UsaFlags& flags);

// Writes the level-four pointers of the places whose flag is 'Y': putting USA
// in, kUsaPointer, but only into a level four that holds no name (pointer 0),
// so a country or a state entered there is kept; removing it, pointer 0. Runs after
// the last slot, when every slot already holds its new pointer.
void applyUsaFlags(RecordKind kind, std::span<std::uint8_t> record, const EditChoices& choices,
                   const UsaFlags& flags);

// After the record is written: all four flags in the individual pass, the
// first in the marriage pass.
void resetUsaFlags(RecordKind kind, UsaFlags& flags);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_USA_LEVEL_FOUR_H_
