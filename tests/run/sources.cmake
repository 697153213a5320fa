target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/rebuild_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_flow_test.cpp
)
