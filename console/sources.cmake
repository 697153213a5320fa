target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/escape_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standard_console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_stream_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/break_hold.cpp
)
# The terminal and the standard input of the operating system.
if(WIN32)
  target_sources(treskavine_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/windows_console.cpp)
else()
  target_sources(treskavine_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/escape_console.cpp
    ${CMAKE_CURRENT_LIST_DIR}/interrupt_flag.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stream_console.cpp
    ${CMAKE_CURRENT_LIST_DIR}/terminal_console.cpp
  )
endif()
