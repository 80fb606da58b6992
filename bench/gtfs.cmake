# Importing a 40-stop route from a small city's GTFS feed, against reading the same files' bytes.
add_executable(bench_gtfs ${CMAKE_CURRENT_SOURCE_DIR}/bench_gtfs.cpp)
target_link_libraries(bench_gtfs PRIVATE fb_tools)
