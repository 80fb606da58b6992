# Code page 932: decoding any bytes, encoding any text, and bytes written back as they were read.
fb_add_fuzzer(fuzz_cp932 ${CMAKE_CURRENT_LIST_DIR}/fuzz_cp932.cpp LIBS fb_core)
