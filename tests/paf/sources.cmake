target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/name_tree_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records_test.cpp
)
