target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/io_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/windows_errors.cpp
)
