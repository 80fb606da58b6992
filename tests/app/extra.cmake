# The command-line test runs the real program, so it needs it built and knows the project's version.
target_compile_definitions(app_commandline PRIVATE FB_TEST_VERSION="${PROJECT_VERSION}")
add_dependencies(app_commandline fareboard)
# The settings file that `make run` starts with, and the tool that writes it.
if(TARGET app_runsettings)
  target_link_libraries(app_runsettings PRIVATE fb_samplesounds)
  target_compile_definitions(app_runsettings PRIVATE WRITE_RUN_SETTINGS="$<TARGET_FILE:write_run_settings>")
  add_dependencies(app_runsettings write_run_settings)
endif()
# The ending tests run the real program too.
add_dependencies(app_ending fareboard)
add_dependencies(app_windowmanager fareboard)
