// The program's name and version, as --version prints it and the change
// report names it.
#ifndef TRESKAVINE_RUN_VERSION_H_
#define TRESKAVINE_RUN_VERSION_H_

namespace treskavine {

inline constexpr const char* kProgramVersion = "treskavine 2.3a";

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_VERSION_H_
