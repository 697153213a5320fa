target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/name_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_tree.cpp
)
