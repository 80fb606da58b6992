# The Debian package (`make deb`): CPack's DEB generator over the install rules. Its Depends are the
# packages of the "[runtime]" section of scripts/packages.txt, so the one package list stays the only
# place that names what the program needs.
file(STRINGS ${CMAKE_SOURCE_DIR}/scripts/packages.txt fb_package_lines)
set(fb_section "")
set(fb_runtime_packages "")
foreach(line IN LISTS fb_package_lines)
  if(line MATCHES "^#[ \t]*\\[([a-z]+)\\]")
    set(fb_section ${CMAKE_MATCH_1})
  elseif(fb_section STREQUAL "runtime" AND line MATCHES "^[ \t]*([a-z0-9][a-z0-9.+-]*)[ \t]*$")
    list(APPEND fb_runtime_packages ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES fb_runtime_packages)
list(JOIN fb_runtime_packages ", " FB_DEB_DEPENDS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/packages.txt)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fareboard)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator of a Japanese route bus's fare board and console")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop simulator of the fare display board (運賃表示器) at the front of a Japanese route bus and of\n"
    "the driver's console that controls it: fares per numbered ticket in 60 seven-segment cells, stepping\n"
    "stop by stop, spoken announcements and a numbered-ticket preview. hy3tool makes the fare data files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "fare board simulator developers <fareboard@localhost>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${FB_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${FB_DEB_DEPENDS}")
# The Depends come from the package list alone; a test checks that they cover every linked library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
