# The picture of every face style and size class in docs/ (not a test): digit_sheet docs/digit-sizes.png
add_executable(digit_sheet ${CMAKE_CURRENT_SOURCE_DIR}/digit/digit_sheet.cpp)
target_link_libraries(digit_sheet PRIVATE fb_digit Qt6::Widgets)
