# Start-up of the program until the board and the control panel are both painted, against two Qt Widgets
# programs showing two windows of the same sizes the same way (bare, and with a line of Japanese text in
# each); each in a fresh process, offscreen and on an X server with a window manager.
add_executable(startup_baseline ${CMAKE_CURRENT_SOURCE_DIR}/startup_baseline.cpp)
target_link_libraries(startup_baseline PRIVATE Qt6::Widgets)
target_include_directories(startup_baseline PRIVATE ${PROJECT_SOURCE_DIR})
add_executable(bench_startup ${CMAKE_CURRENT_SOURCE_DIR}/bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE Qt6::Core)
target_compile_definitions(bench_startup PRIVATE FB_PROGRAM_PATH="$<TARGET_FILE:fareboard>"
                                                 FB_BASELINE_PATH="$<TARGET_FILE:startup_baseline>")
add_dependencies(bench_startup startup_baseline fareboard)
