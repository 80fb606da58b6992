# What a remote console's page sends: its JSON messages and its HTTP request heads.
fb_add_fuzzer(fuzz_remote ${CMAKE_CURRENT_LIST_DIR}/fuzz_remote.cpp LIBS fb_remoterules)
