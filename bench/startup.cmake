# Start-up of the program until the board and the control panel are both painted, against an empty Qt
# Widgets program showing two windows of the same sizes the same way; each in a fresh process.
add_executable(bench_startup ${CMAKE_CURRENT_SOURCE_DIR}/bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE fb_app)
add_executable(startup_baseline ${CMAKE_CURRENT_SOURCE_DIR}/bench_startup.cpp)
target_compile_definitions(startup_baseline PRIVATE FB_STARTUP_BASELINE)
target_link_libraries(startup_baseline PRIVATE Qt6::Widgets)
add_dependencies(bench_startup startup_baseline)
