target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/io_error.cpp
)
