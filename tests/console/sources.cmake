target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_editor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_screen_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_keys_test.cpp
)

if(NOT WIN32)
  # The POSIX consoles, on pipes and pseudo-terminals.
  target_sources(treskavine_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/escape_output_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/stream_console_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/terminal_console_test.cpp
  )

  # A small program on the standard console, run in a pty by the end-to-end
  # tests of the console.
  add_executable(console_probe ${CMAKE_CURRENT_LIST_DIR}/console_probe.cpp)
  target_link_libraries(console_probe PRIVATE treskavine_core)
  target_compile_definitions(treskavine_tests PRIVATE
    CONSOLE_PROBE="$<TARGET_FILE:console_probe>")
  add_dependencies(treskavine_tests console_probe)
endif()
