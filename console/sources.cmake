target_sources(treskavine_core PRIVATE
)
