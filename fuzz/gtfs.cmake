# The GTFS feed reader (CSV files and zip archives) and the route import over it; the announcement
# file it makes is read back with the tape parser, built from its own source.
fb_add_fuzzer(fuzz_gtfs ${CMAKE_CURRENT_LIST_DIR}/fuzz_gtfs.cpp ${CMAKE_SOURCE_DIR}/sound/tapefile.cpp
              LIBS fb_tools)
