/*
 * Completes a typed path in one copy; an empty or two-character path comes back as typed.
 */
#include "run/dos_data_path.h"

namespace treskavine {

std::string normaliseDosDataPath(const std::string& typed) {
  std::string path = typed;
  if (path.size() == 1) path += ':';
  if (path.size() > 2 && path.back() != '\\') path += '\\';
  if (path.size() > 2 && path[2] != '\\') path.insert(2, 1, '\\');
  return path;
}

}  // namespace treskavine
