# Drawing a 30-character stop name against one 60 Hz frame, and the processor time a scrolling name costs
# against the same time idle.
add_executable(bench_strip ${CMAKE_CURRENT_SOURCE_DIR}/bench_strip.cpp)
target_link_libraries(bench_strip PRIVATE fb_strip Qt6::Widgets)
