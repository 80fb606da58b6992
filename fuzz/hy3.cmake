fb_add_fuzzer(fuzz_hy3 fuzz_hy3.cpp LIBS fb_faredata)
fb_add_fuzzer(fuzz_hy3csv fuzz_hy3csv.cpp LIBS fb_tools)
