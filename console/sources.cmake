target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/escape_console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/escape_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interrupt_flag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stream_console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_console.cpp
)
