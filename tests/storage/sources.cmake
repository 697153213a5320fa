target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/crc32_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/journal_test.cpp
)

if(WIN32)
  target_sources(treskavine_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/windows_file_system_test.cpp
  )
else()
  # The POSIX file system: permissions, owners, child processes.
  target_sources(treskavine_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/commit_fault_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commit_scenario.cpp
    ${CMAKE_CURRENT_LIST_DIR}/commit_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/data_directory_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fault_injection_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/recovery_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/storage_test_support.cpp
  )
endif()
