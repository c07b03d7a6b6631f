target_sources(quellora_core PRIVATE)
