# The installed program: the test installs the build into a temporary prefix, runs what it installed,
# and packs the Debian package from the same rules.
fb_add_test(install_tree SOURCES install/test_install.cpp LIBS fb_options Qt6::Network)
target_compile_definitions(install_tree PRIVATE FB_APP_ID="${FB_APP_ID}" FB_INSTALL_PREFIX="${CMAKE_INSTALL_PREFIX}"
                           FB_CMAKE_COMMAND="${CMAKE_COMMAND}" FB_CPACK_COMMAND="${CMAKE_CPACK_COMMAND}"
                           FB_VERSION="${PROJECT_VERSION}" FB_REMOTE_MODULE_DIR="${CMAKE_INSTALL_LIBDIR}/fareboard")
add_dependencies(install_tree fareboard fareboard_remote fareboard_sound hy3tool fareboard_icon)
# A sanitizer build links the sanitizers' run-time into the programs, which no installed package carries:
# the installed tree is checked in the ordinary build only.
if(FB_SANITIZE)
  set_tests_properties(install_tree PROPERTIES DISABLED TRUE)
endif()
