# Installing the program as a desktop application (`cmake --install`, and the Debian package that
# cmake/Package.cmake makes from the same rules): the two programs, the samples and voices they run on,
# the documents, a menu entry with its icon, AppStream metainfo and manual pages.
include(GNUInstallDirs)

# The application's id names the desktop entry, the icon and the metainfo alike.
set(FB_APP_ID io.github.busfare.fareboard)
set(FB_HOMEPAGE https://busfare.github.io/fareboard/)
set(FB_SCREENSHOT_URL ${FB_HOMEPAGE}board-route123.png)
set(FB_DATA_DIR ${CMAKE_INSTALL_DATADIR}/fareboard)
set(FB_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/fareboard)
set(fb_packaging ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS fareboard hy3tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The remote console's module, where the installed program looks for it (companion/moduleopener.h).
install(TARGETS fareboard_remote LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/fareboard)
# The sound module, likewise.
install(TARGETS fareboard_sound LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/fareboard)

# Samples: fare data and announcement files, ticket plug-ins and sounds; the scripts that rebuild them
# stay in the source tree.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/samples/ DESTINATION ${FB_DATA_DIR}/samples PATTERN "*.sh" EXCLUDE
        PATTERN ".*" EXCLUDE)
if(EXISTS ${CMAKE_SOURCE_DIR}/data/voices)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/voices/ DESTINATION ${FB_DATA_DIR}/voices)
endif()

# Documents keep their layout (README.md beside docs/), so their links to one another and to their
# pictures still work.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${FB_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${FB_DOC_DIR}/docs FILES_MATCHING PATTERN "*.md"
        PATTERN "*.png" PATTERN "*.jpg" PATTERN "*.svg")

# The copyright file: the project's own statement, then every shipped voice's notice as it came.
file(READ ${CMAKE_SOURCE_DIR}/packaging/copyright.in fb_copyright)
file(GLOB fb_voice_notices ${CMAKE_SOURCE_DIR}/data/voices/*/COPYRIGHT*)
foreach(notice ${fb_voice_notices})
  get_filename_component(voice ${notice} DIRECTORY)
  get_filename_component(voice ${voice} NAME)
  file(READ ${notice} text)
  string(APPEND fb_copyright "\nFiles: ${FB_DATA_DIR}/voices/${voice}/*\nComment:\n The ${voice} voice, "
         "as its authors state it:\n\n${text}")
endforeach()
file(WRITE ${fb_packaging}/copyright "${fb_copyright}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/copyright.in
             ${fb_voice_notices})
install(FILES ${fb_packaging}/copyright DESTINATION ${FB_DOC_DIR})

# The menu entry starts the program in the installed sample routes: the data folders, empty at a first
# run, mean the current folder, so route 123 works at once without writing anything into the settings.
set(FB_SAMPLE_ROUTES ${CMAKE_INSTALL_FULL_DATADIR}/fareboard/samples/routes)
configure_file(${CMAKE_SOURCE_DIR}/packaging/fareboard.desktop.in ${fb_packaging}/${FB_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/metainfo.xml.in ${fb_packaging}/${FB_APP_ID}.metainfo.xml @ONLY)
install(FILES ${fb_packaging}/${FB_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${fb_packaging}/${FB_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon, a miniature of the board drawn from the board's own geometry at build time.
set(FB_ICON_SIZES 16 22 24 32 48 64 128 256)
add_executable(make_icon ${CMAKE_SOURCE_DIR}/board/tools/make_icon.cpp)
target_link_libraries(make_icon PRIVATE fb_digit fb_companion Qt6::Gui)
set(fb_icons ${fb_packaging}/icons/hicolor/scalable/apps/${FB_APP_ID}.svg)
foreach(size ${FB_ICON_SIZES})
  list(APPEND fb_icons ${fb_packaging}/icons/hicolor/${size}x${size}/apps/${FB_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${fb_icons} COMMAND make_icon ${fb_packaging}/icons/hicolor ${FB_APP_ID} ${FB_ICON_SIZES}
                   DEPENDS make_icon COMMENT "Drawing the program's icon")
add_custom_target(fareboard_icon ALL DEPENDS ${fb_icons})
install(DIRECTORY ${fb_packaging}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

foreach(page 731.1 hy3tool.1)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in ${fb_packaging}/man/${page} @ONLY)
  install(FILES ${fb_packaging}/man/${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

include(${CMAKE_SOURCE_DIR}/cmake/Package.cmake)
