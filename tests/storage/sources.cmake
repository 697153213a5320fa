target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/commit_fault_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commit_scenario.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commit_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crc32_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/data_directory_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fault_injection_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/journal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_test_support.cpp
)
