// The names the data maker draws from: real names of six kinds, taken first,
// and synthetic ones made of syllables when a list runs out.
#ifndef TRESKAVINE_TOOLS_DATA_MAKER_NAME_LISTS_H_
#define TRESKAVINE_TOOLS_DATA_MAKER_NAME_LISTS_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/data_maker/random.h"

namespace treskavine::datamaker {

// Kinds of name; each is used in the slots that hold it.
enum class Kind : std::uint8_t { kGiven, kSurname, kTown, kCounty, kState, kCountry };
inline constexpr std::size_t kKinds = 6;

// The real names of `kind`, in list order.
std::span<const std::string_view> realNames(Kind kind);

// A synthetic name of `kind` (given, surname, town or county). Throws
// std::logic_error for states and countries, of which there are none.
std::string syntheticName(Kind kind, Rng& rng);

}  // namespace treskavine::datamaker

#endif  // TRESKAVINE_TOOLS_DATA_MAKER_NAME_LISTS_H_
