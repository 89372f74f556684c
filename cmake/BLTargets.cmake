# Helpers shared by every folder's CMakeLists.txt.

set(BL_PCH_HEADERS <QtCore/QObject> <QtCore/QString> <QtCore/QByteArray>
    <QtCore/QJsonObject> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QVariant>
    <QtCore/QList> <QtCore/QHash> <QtCore/QPointer> <functional> <memory> <string> <vector>)

# The optimisation of the tests' own code (tests/CMakeLists.txt).
set(BL_TEST_OPTIMIZATION $<$<CONFIG:RelWithDebInfo,Release>:-Og>)

# Two precompiled headers for the whole build, one for code and one for
# tests, each compiled once and reused by every target (a header of these
# Qt headers is some 150 MB, so one per target made the build folder and
# its disk traffic many times larger). Every target uses the same compiler
# flags, so the compiler accepts them; a target whose flags differ must not
# reuse them.
if(BL_PCH)
  add_library(blpch STATIC ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeader.cpp)
  target_link_libraries(blpch PRIVATE Qt6::Core)
  target_precompile_headers(blpch PRIVATE ${BL_PCH_HEADERS})

  add_library(bltestpch STATIC ${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeader.cpp)
  target_link_libraries(bltestpch PRIVATE Qt6::Core GTest::gtest)
  target_precompile_headers(bltestpch PRIVATE ${BL_PCH_HEADERS} <gtest/gtest.h>)
  set_target_properties(blpch bltestpch PROPERTIES AUTOMOC OFF)
  target_compile_options(bltestpch PRIVATE ${BL_TEST_OPTIMIZATION})
endif()

# bl_use_pch(TARGET [TEST]): the target compiles with the shared header.
function(bl_use_pch target)
  if(NOT BL_PCH)
    return()
  endif()
  if(ARGV1 STREQUAL "TEST")
    target_precompile_headers(${target} REUSE_FROM bltestpch)
  else()
    target_precompile_headers(${target} REUSE_FROM blpch)
  endif()
endfunction()

# bl_add_library(NAME DIRS dir... LIBS lib...)
# A static library of every .cpp/.h in the given folders (relative to the
# current source folder). Include paths are the project root, so code writes
# #include "BLCore/NSString+BL.h".
# With RECURSE, the folders' subfolders are taken too.
function(bl_add_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "DIRS;LIBS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(sources)
  foreach(dir ${ARG_DIRS})
    if(ARG_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    else()
      file(GLOB found CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    endif()
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A folder without code yet still gives a target others can link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  bl_use_pch(${name})
endfunction()

# bl_add_test(NAME LABEL label SOURCES file... LIBS lib... [TIMEOUT s] [OWN_PROGRAM])
# A CTest test of the given name and area label, with the shared main
# (offscreen QApplication on the stack). The tests of one area build into
# one program, <label>_tests in tests/ of the build folder: one link and a
# few unity batches instead of a program of their own each. Every test
# still runs in a process of its own, on the tests of its own files only
# (--only-from, see tests/support/TestMain.cpp), and a target of the test's
# name builds the area's program, plus whatever add_dependencies() adds to
# it (the programs the test starts).
# A test gets a program of its own, named NAME, with OWN_PROGRAM (for
# compile definitions of its own) or when one of its files registers a
# global test environment: that would be set up in every process of the
# area, whatever tests it runs. (The files are read when CMake configures.)
function(bl_add_test name)
  cmake_parse_arguments(ARG "OWN_PROGRAM" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(sources)
  set(test_files)
  set(has_environment FALSE)
  foreach(source ${ARG_SOURCES})
    get_filename_component(path ${source} ABSOLUTE)
    list(APPEND sources ${path})
    if(path MATCHES "\\.(cpp|cc)$")
      file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
      list(APPEND test_files ${relative})
      file(STRINGS ${path} environments REGEX "AddGlobalTestEnvironment")
      if(environments)
        set(has_environment TRUE)
      endif()
    endif()
  endforeach()

  if(ARG_OWN_PROGRAM OR has_environment)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE bltestmain bltestsupport ${ARG_LIBS})
    bl_use_pch(${name} TEST)
    add_test(NAME ${name} COMMAND ${name})
  else()
    set(program ${ARG_LABEL}_tests)
    set_property(GLOBAL APPEND PROPERTY BL_TEST_PROGRAMS ${program})
    set_property(GLOBAL APPEND PROPERTY BL_TEST_SOURCES_${program} ${sources})
    set_property(GLOBAL APPEND PROPERTY BL_TEST_LIBS_${program} ${ARG_LIBS})
    add_custom_target(${name})
    add_dependencies(${name} ${program})
    list(JOIN test_files "," only_from)
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${program}> --only-from=${only_from})
  endif()
  # The shared main chooses the offscreen platform and the test support
  # knows the source and build folders, so no environment is needed here.
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# bl_add_test_programs(): the areas' programs of every bl_add_test() so far;
# called once, after the last of them.
function(bl_add_test_programs)
  get_property(programs GLOBAL PROPERTY BL_TEST_PROGRAMS)
  list(REMOVE_DUPLICATES programs)
  foreach(program ${programs})
    get_property(sources GLOBAL PROPERTY BL_TEST_SOURCES_${program})
    get_property(libs GLOBAL PROPERTY BL_TEST_LIBS_${program})
    # A helper file may serve the tests of several programs of one area.
    list(REMOVE_DUPLICATES sources)
    list(REMOVE_DUPLICATES libs)
    add_executable(${program} ${sources})
    target_link_libraries(${program} PRIVATE bltestmain bltestsupport ${libs})
    bl_use_pch(${program} TEST)
  endforeach()
endfunction()

# Adds every direct subfolder that has a CMakeLists.txt, so each helper area
# of tests/ or bench/ joins the build without editing a shared file.
macro(bl_add_subdirectories)
  file(GLOB _bl_children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_bl_child ${_bl_children})
    if(IS_DIRECTORY ${_bl_child} AND EXISTS ${_bl_child}/CMakeLists.txt)
      add_subdirectory(${_bl_child})
    endif()
  endforeach()
endmacro()

# bl_targets_below(DIR OUT): the targets of a folder and of all below it.
function(bl_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    bl_targets_below(${child} child_found)
    list(APPEND found ${child_found})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# bl_add_bench(NAME SOURCES file... LIBS lib...): a Google Benchmark program.
function(bl_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
endfunction()
