fb_add_fuzzer(fuzz_plugin plugin_fuzz.cpp LIBS fb_preview)
