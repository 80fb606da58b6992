# Time from an asynchronous PlaySnd of a WAV to its first rendered buffer, against a player started by hand.
add_executable(bench_sound ${CMAKE_CURRENT_SOURCE_DIR}/bench_sound.cpp)
target_link_libraries(bench_sound PRIVATE fb_sound Qt6::Widgets PkgConfig::GST)
