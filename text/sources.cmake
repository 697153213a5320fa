target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/code_page_437.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp
)
