target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/commit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/journal.cpp
)
# The operating system behind the file system seam.
if(WIN32)
  target_sources(treskavine_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/windows_file_system.cpp)
else()
  target_sources(treskavine_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/posix_file_system.cpp)
endif()

# The file system that each program is given at link time (processFileSystem
# in storage/file_system.h). The shipped program gets the operating system's;
# fault injection (fault_injection.cpp, power_cut.cpp and the fault plan's
# file system) is test machinery, built by tests/ only.
add_library(treskavine_native_file_system OBJECT ${CMAKE_CURRENT_LIST_DIR}/process_file_system.cpp)
target_link_libraries(treskavine_native_file_system PUBLIC treskavine_core)
