target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/builders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tricky_places.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted_console.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scripted_console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/temp_directory.cpp
)

if(NOT WIN32)
  # Child processes and pseudo-terminals.
  target_sources(treskavine_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/paf_data_maker_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/terminal_session.cpp
    ${CMAKE_CURRENT_LIST_DIR}/terminal_session_test.cpp
  )

  # The end-to-end tests render the pty through libvterm (Debian: libvterm-dev).
  find_library(VTERM_LIBRARY vterm REQUIRED)
  find_path(VTERM_INCLUDE_DIR vterm.h REQUIRED)
  target_include_directories(treskavine_tests PRIVATE ${VTERM_INCLUDE_DIR})
  target_link_libraries(treskavine_tests PRIVATE ${VTERM_LIBRARY})
endif()
