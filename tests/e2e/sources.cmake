target_sources(treskavine_tests PRIVATE
)
