target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/windows_errors_test.cpp
)
