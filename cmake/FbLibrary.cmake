# fb_library(NAME SOURCES file... [PUBLIC lib...] [PRIVATE lib...]): the static library of one subsystem,
# made of the files named. Headers include each other from the project's root ("companion/cp932.h"), so
# that root is part of every library's interface. PUBLIC names what the library's headers expose;
# everything only its sources use is PRIVATE.
function(fb_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  set_target_properties(${name} PROPERTIES AUTORCC ON)
endfunction()

# Collects the source files of every target defined in `dir` and below, as absolute paths.
function(fb_collect_sources dir out)
  set(found "")
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(tdir ${t} SOURCE_DIR)
    foreach(s ${srcs})
      if(s MATCHES "^\\$<")
        continue()
      endif()
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${tdir})
      list(APPEND found ${abs})
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    fb_collect_sources(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Stops the configuration when a file that ought to be built is in no target's list, so that a new
# source or test is never left out of the build in silence. The arguments are globs relative to the
# project's root, searched in every folder below their own.
function(fb_check_sources_listed)
  fb_collect_sources(${PROJECT_SOURCE_DIR} listed)
  set(patterns ${ARGN})
  list(TRANSFORM patterns PREPEND ${PROJECT_SOURCE_DIR}/)
  file(GLOB_RECURSE candidates CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${patterns})
  set(missing "")
  foreach(f ${candidates})
    if(NOT ${PROJECT_SOURCE_DIR}/${f} IN_LIST listed)
      list(APPEND missing ${f})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "These files are in no target's source list; add each to its CMakeLists.txt:\n  ${text}")
  endif()
endfunction()

# A loadable module of the program, built from ENTRY over LIBRARY, named FILE (e.g. fareboard-sound) and
# put beside the program in the build tree, where the program looks for it first. Only its entry
# functions are exported, so that it loads with few symbols to bind.
function(fb_module target)
  cmake_parse_arguments(ARG "" "FILE;ENTRY;LIBRARY" "" ${ARGN})
  add_library(${target} MODULE ${ARG_ENTRY})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARY})
  target_compile_definitions(${target} PRIVATE FB_VERSION="${PROJECT_VERSION}")
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  # Every symbol it needs comes from a library it names (the sanitizers' run-time excepted, which the
  # program brings).
  if(NOT FB_SANITIZE AND NOT FB_FUZZ)
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_FILE} PREFIX "" SUFFIX .so
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
endfunction()
