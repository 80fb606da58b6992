# Time from an asynchronous PlaySnd of a WAV to its first rendered buffer, against a player started by hand;
# and the first key click of a fresh program after its start-up, against its later ones.
add_executable(bench_sound ${CMAKE_CURRENT_SOURCE_DIR}/bench_sound.cpp)
target_link_libraries(bench_sound PRIVATE fb_app fb_options fb_board fb_sound Qt6::Widgets Qt6::Test PkgConfig::GST)
