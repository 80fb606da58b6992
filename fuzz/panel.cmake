# User panel pictures: whatever a picture file holds, reading it ends with a picture or an error number.
fb_add_fuzzer(fuzz_panel ${CMAKE_CURRENT_LIST_DIR}/panel_fuzz.cpp LIBS fb_board)
