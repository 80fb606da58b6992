# The WAV reader and writer of synthesised speech.
fb_add_fuzzer(fuzz_wav ${CMAKE_CURRENT_LIST_DIR}/fuzz_wav.cpp LIBS fb_sound)
