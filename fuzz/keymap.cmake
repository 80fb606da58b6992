# The console's key file (keys.ini), built from its own source with Qt Gui for the key names.
find_package(Qt6 REQUIRED COMPONENTS Gui)
fb_add_fuzzer(fuzz_keymap ${CMAKE_CURRENT_LIST_DIR}/fuzz_keymap.cpp ${CMAKE_SOURCE_DIR}/app/keymap.cpp
              LIBS Qt6::Gui)
