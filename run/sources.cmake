target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/backup_folders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/check_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_data_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_uses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opening_dialogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/preview_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress_display.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rebuild.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restore_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/survey_command.cpp
  ${CMAKE_CURRENT_LIST_DIR}/change_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/change_report.cpp
)
