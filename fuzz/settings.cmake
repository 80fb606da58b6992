fb_add_fuzzer(fuzz_settings settings_fuzz.cpp LIBS fb_options)
