# The command-line test runs the real program, so it needs it built and knows the project's version.
target_compile_definitions(app_commandline PRIVATE FB_TEST_VERSION="${PROJECT_VERSION}")
add_dependencies(app_commandline fareboard)
# The ending tests run the real program too.
add_dependencies(app_ending fareboard)
add_dependencies(app_windowmanager fareboard)
