// The file system of the shipped program: the operating system's own calls,
// with nothing between them and the program.
//
// processFileSystem() is given to each program at link time: this file is
// a member of treskavine_core on its own, so that treskavine-faults, the
// program of the end-to-end fault tests, can link
// storage/fault_plan_file_system.cpp in its place; nothing else differs.
#include "storage/file_system.h"

namespace treskavine {

FileSystem& processFileSystem() {
  static NativeFileSystem native;
  return native;
}

}  // namespace treskavine
