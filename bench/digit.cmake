# Setting and repainting the board's 60 digit cells, against 60 QLCDNumber widgets doing the same work.
add_executable(bench_digit ${CMAKE_CURRENT_SOURCE_DIR}/bench_digit.cpp)
target_link_libraries(bench_digit PRIVATE fb_digit Qt6::Widgets)
