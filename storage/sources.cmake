target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/commit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc32.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_directory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/journal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/process_file_system.cpp
)
# The operating system behind the file system seam.
if(WIN32)
  target_sources(treskavine_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/windows_file_system.cpp)
else()
  target_sources(treskavine_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/posix_file_system.cpp)
endif()
# Fault injection (fault_injection.cpp, power_cut.cpp and the fault plan's
# file system, fault_plan_file_system.cpp) is test machinery, built by
# tests/ only.
