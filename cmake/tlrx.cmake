# The build's two declarations, so that every module and every test is made
# the same way and a missing piece stops the configure instead of quietly
# dropping what depends on it.
#
#   tlrx_module(<name> [QT] [USES <lib>...] [DIRS <sub-folder>...]
#               [EXCLUDE <file>...] [SKIP <sub-folder>...]
#               [TESTS <folder>...] [BENCH <folder>...])
#     In the module's own folder: the static library <name> of every .cpp
#     there and in the sub-folders DIRS lists (a new file is picked up at
#     the next build), less EXCLUDE (paths from the module's folder). A
#     sub-folder holding a .cpp that neither DIRS nor SKIP lists is a
#     configure error when DIRS is given, so no file is left out of the
#     build unnoticed; SKIP names a sub-folder that is a library of its own
#     (the module's folder then makes it, as platform/ makes testing/).
#     QT: the module may see Qt (only platform does). USES: libraries its
#     public headers need. TESTS and BENCH: its folders under tests/ and
#     bench/, which must exist; a test or bench folder that no module names
#     is a configure error too.
#
#   tlrx_test(<executable> <source>... LINKS <lib>... [QT] [PRE_TEST]
#             [DEFINES <definition>...])
#     In a test folder: a GoogleTest executable whose cases ctest lists one
#     by one, run headless. QT only in the test folders of a module that may
#     see Qt. PRE_TEST: cases are listed when ctest runs, not after the link
#     (for executables that start the whole program).
#
#   tlrx_check_links()
#     At the end of the top-level file: every library a declaration links
#     must be a target by then, so a renamed or missing one is named here
#     and not left to the linker. No target may bend the link by a symbol's
#     mangled name (--wrap=, --undefined=): such a seam breaks with an
#     obscure link error when a signature changes, so a test watches
#     through an observer hook or links a stand-in library instead.
include_guard(GLOBAL)

set(TLRX_QT_LIBS Qt6::Core Qt6::Gui Qt6::Widgets)

function(_tlrx_note_links owner)
  foreach(lib ${ARGN})
    set_property(GLOBAL APPEND PROPERTY TLRX_LINKS "${owner}|${lib}")
  endforeach()
endfunction()

function(tlrx_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "" "USES;DIRS;EXCLUDE;SKIP;TESTS;BENCH")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A module's folder need not bear its name (tools/demo/ holds `tools`).
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir ${arg_DIRS})
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      message(FATAL_ERROR "module ${name}: DIRS names ${dir}, which is not in ${folder}/")
    endif()
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${more})
  endforeach()
  set(all_sources)
  if(arg_DIRS)
    file(GLOB_RECURSE all_sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  foreach(dir ${arg_SKIP})
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir} OR dir IN_LIST arg_DIRS)
      message(FATAL_ERROR "module ${name}: SKIP names ${dir}, which is not a sub-folder outside DIRS")
    endif()
  endforeach()
  foreach(f ${all_sources})
    get_filename_component(dir ${f} DIRECTORY)
    if(dir AND NOT dir IN_LIST arg_DIRS AND NOT dir IN_LIST arg_SKIP)
      message(FATAL_ERROR "module ${name}: ${f} is in a sub-folder that DIRS does not list")
    endif()
  endforeach()
  foreach(f ${arg_EXCLUDE})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      message(FATAL_ERROR "module ${name}: EXCLUDE names ${f}, which is not in ${folder}/")
    endif()
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${f})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "module ${name}: no .cpp file in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${arg_USES} PRIVATE tlrx_warnings)
  _tlrx_note_links(${name} ${arg_USES})
  if(arg_QT)
    # Private: Qt's headers reach no one who links the module.
    target_link_libraries(${name} PRIVATE ${TLRX_QT_LIBS})
  endif()
  foreach(kind TESTS BENCH)
    set(top tests)
    if(kind STREQUAL "BENCH")
      set(top bench)
    endif()
    foreach(dir ${arg_${kind}})
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${top}/${dir}/CMakeLists.txt)
        message(FATAL_ERROR "module ${name}: ${top}/${dir}/CMakeLists.txt is missing")
      endif()
      set_property(GLOBAL APPEND PROPERTY TLRX_${kind}_DIRS ${dir})
      set_property(GLOBAL PROPERTY TLRX_${kind}_QT_${dir} ${arg_QT})
    endforeach()
  endforeach()
endfunction()

# Adds the test or bench folders the modules named (kind TESTS or BENCH),
# from the calling folder (tests/ or bench/), and fails on any folder there
# with a CMakeLists.txt that no module names (a folder without one, such as
# tests/data, holds only files the tests read).
function(tlrx_add_declared_dirs kind)
  get_property(dirs GLOBAL PROPERTY TLRX_${kind}_DIRS)
  file(GLOB present LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${present})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt AND NOT dir IN_LIST dirs)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir} belongs to no module: "
                          "name it in TESTS or BENCH of its module's tlrx_module()")
    endif()
  endforeach()
  foreach(dir ${dirs})
    add_subdirectory(${dir})
  endforeach()
endfunction()

function(tlrx_test exe)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT;PRE_TEST" "" "LINKS;DEFINES")
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "test ${exe}: no sources")
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_property(folder_qt GLOBAL PROPERTY TLRX_TESTS_QT_${folder})
  foreach(lib ${arg_LINKS})
    if(lib MATCHES "^Qt[0-9]*::")
      message(FATAL_ERROR "test ${exe}: say QT instead of linking ${lib}")
    endif()
  endforeach()
  add_executable(${exe} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${exe} PRIVATE ${arg_LINKS} tlrx_warnings)
  _tlrx_note_links(${exe} ${arg_LINKS})
  if(arg_QT)
    if(NOT folder_qt)
      message(FATAL_ERROR "test ${exe}: tests/${folder} belongs to a module that may not "
                          "see Qt; read pixels and menus through platform/testing/testing.h")
    endif()
    target_link_libraries(${exe} PRIVATE ${TLRX_QT_LIBS})
  endif()
  if(arg_DEFINES)
    target_compile_definitions(${exe} PRIVATE ${arg_DEFINES})
  endif()
  set(mode)
  if(arg_PRE_TEST)
    set(mode DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${exe} ${mode} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

function(_tlrx_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _tlrx_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(tlrx_check_links)
  _tlrx_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    set(options)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(options ${t} LINK_OPTIONS)
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_OPTIONS)
    if("${options};${iface}" MATCHES "--wrap=|--undefined=|-u,?_Z")
      message(FATAL_ERROR "${t} bends the link by a mangled name: give the code an observer "
                          "hook or link a stand-in library instead")
    endif()
  endforeach()
  get_property(links GLOBAL PROPERTY TLRX_LINKS)
  foreach(entry ${links})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 owner)
    list(GET parts 1 lib)
    if(NOT lib MATCHES "::|^\\$<" AND NOT TARGET ${lib})
      message(FATAL_ERROR "${owner} links ${lib}, which no folder defines")
    endif()
  endforeach()
endfunction()
