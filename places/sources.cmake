target_sources(treskavine_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/county_terms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_stage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/place_country.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_abbreviation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_expansion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/us_place_detection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usa_level_four.cpp
  ${CMAKE_CURRENT_LIST_DIR}/place_memo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/slot_rules.cpp
)
