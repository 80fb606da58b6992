# Loading a fare data file of 301 records into the fare table, against reading the same file's bytes.
add_executable(bench_hy3 ${CMAKE_CURRENT_SOURCE_DIR}/bench_hy3.cpp)
target_link_libraries(bench_hy3 PRIVATE fb_faredata fb_core)
