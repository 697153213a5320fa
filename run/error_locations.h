// Locations that the run-time error report names for failures found by the
// program flow itself, shown as XXXX:XXXX. Unit 0001 is the program flow.
// These numbers tell a developer where a run failed; keep them unique.
#ifndef TRESKAVINE_RUN_ERROR_LOCATIONS_H_
#define TRESKAVINE_RUN_ERROR_LOCATIONS_H_

#include "storage/io_error.h"

namespace treskavine {

inline constexpr ErrorLocation kLocationCheckNames = 0x0001'0010;
inline constexpr ErrorLocation kLocationCheckIndividuals = 0x0001'0011;
inline constexpr ErrorLocation kLocationCheckMarriages = 0x0001'0012;
inline constexpr ErrorLocation kLocationCheckIndividualSlots = 0x0001'0020;
inline constexpr ErrorLocation kLocationCheckMarriageSlots = 0x0001'0021;
// The preview file of a dry run, outside the data directory.
inline constexpr ErrorLocation kLocationPreviewCreate = 0x0001'0030;
inline constexpr ErrorLocation kLocationPreviewWrite = 0x0001'0031;
inline constexpr ErrorLocation kLocationPreviewClose = 0x0001'0032;

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_ERROR_LOCATIONS_H_
