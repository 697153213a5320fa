target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/builders.cpp
)
