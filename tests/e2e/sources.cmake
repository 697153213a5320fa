target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/console_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/piped_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fault_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bad_input_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/arguments_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dry_run_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backups_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/survey_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/world_change_e2e_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/second_run_e2e_test.cpp
)
