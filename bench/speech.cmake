# Time from a click on 送り to the first speech buffer at the sink with the shipped voice, and the longest
# stall of the user-interface thread meanwhile, against the voice output's own start in the same run.
add_executable(bench_speech ${CMAKE_CURRENT_SOURCE_DIR}/bench_speech.cpp)
target_link_libraries(bench_speech PRIVATE fb_sound Qt6::Widgets)
target_compile_definitions(bench_speech PRIVATE FB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
