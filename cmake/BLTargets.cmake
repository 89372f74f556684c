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

# bl_add_test(NAME LABEL label SOURCES file... LIBS lib... [TIMEOUT s])
# One GoogleTest binary with the shared main (offscreen QApplication on the
# stack), registered as one CTest test carrying its area label.
function(bl_add_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE bltestsupport ${ARG_LIBS})
  bl_use_pch(${name} TEST)
  add_test(NAME ${name} COMMAND ${name})
  # The shared main chooses the offscreen platform and the test support
  # knows the source and build folders, so no environment is needed here.
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT})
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
