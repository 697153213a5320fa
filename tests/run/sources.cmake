target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/backup_folders_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/change_log_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/change_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_command_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_data_path_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_uses_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rebuild_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore_command_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/survey_command_test.cpp
)
# The test data maker, for the check's tests and its own.
target_link_libraries(treskavine_tests PRIVATE paf_data_maker)
