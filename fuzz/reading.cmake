# The kana reading of announcement texts, with MeCab and the dictionary the program loads.
fb_add_fuzzer(fuzz_reading ${CMAKE_CURRENT_LIST_DIR}/fuzz_reading.cpp LIBS fb_sound)
