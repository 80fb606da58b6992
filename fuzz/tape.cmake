# The announcement file reader ("123tp.csv"), built from its own source so that it needs nothing else of
# the sound library.
fb_add_fuzzer(fuzz_tape ${CMAKE_CURRENT_LIST_DIR}/fuzz_tape.cpp ${CMAKE_SOURCE_DIR}/sound/tapefile.cpp
              LIBS fb_core)
