target_sources(treskavine_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp)
