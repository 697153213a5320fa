target_sources(treskavine_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/county_terms_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_choices_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edit_stage_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/place_country_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/place_memo_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_abbreviation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/state_expansion_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/us_place_detection_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usa_level_four_test.cpp
)
