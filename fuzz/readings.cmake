# The user's reading dictionary (readings.txt), built from its own source so that it needs nothing else of
# the sound library.
fb_add_fuzzer(fuzz_readings ${CMAKE_CURRENT_LIST_DIR}/fuzz_readings.cpp ${CMAKE_SOURCE_DIR}/sound/ReadingDictionary.cpp
              LIBS fb_companion)
