target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/builders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted_console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted_console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_directory.cpp
)
