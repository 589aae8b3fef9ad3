# The kinds of target in this project. Each takes every .cpp file in and below the calling folder.

function(orvane_add_subdirectories parent)
  foreach(folder IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/${folder}/CMakeLists.txt)
      add_subdirectory(${parent}/${folder})
    endif()
  endforeach()
endfunction()

# orvane_precompiled_header(<name> HEADERS <headers> [USES <targets>]): headers that targets reuse through orvane_configure.
function(orvane_precompiled_header name)
  cmake_parse_arguments(ARG "" "" "HEADERS;USES" ${ARGN})
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "")
  add_library(${name} OBJECT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  target_compile_options(${name} PRIVATE ${ORVANE_WARNINGS} -pthread)
  target_link_libraries(${name} PRIVATE fmt::fmt ${ARG_USES})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
  # GCC never writes the same precompiled header twice, so ccache takes this summary of it in its place.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${name}.dir/cmake_pch.hxx.gch.sum
       CONTENT "${ARG_HEADERS} ${CMAKE_CXX_COMPILER_VERSION} ${fmt_VERSION} ${GTest_VERSION}")
endfunction()

set(ORVANE_STANDARD_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <coroutine> <deque> <filesystem> <fstream>
    <functional> <map> <memory> <mutex> <optional> <set> <span> <sstream> <stop_token> <string> <thread>
    <unordered_map> <unordered_set> <variant> <vector> <fmt/format.h> <glm/glm.hpp> <glm/gtc/quaternion.hpp>)
orvane_precompiled_header(standard_headers HEADERS ${ORVANE_STANDARD_HEADERS})

function(orvane_configure target precompiled)
  target_link_libraries(${target} PRIVATE fmt::fmt)
  target_compile_options(${target} PRIVATE ${ORVANE_WARNINGS} -pthread)
  if(ORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${precompiled})
  endif()
endfunction()

function(orvane_sources variable)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  foreach(pattern IN LISTS ARGN)
    list(FILTER sources EXCLUDE REGEX ${pattern})
  endforeach()
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# orvane_module(<name> [USES <targets its headers need>] [WRAPS <libraries only its sources see>] [EXCLUDE <regex>])
function(orvane_module name)
  cmake_parse_arguments(ARG "" "" "USES;WRAPS;EXCLUDE" ${ARGN})
  orvane_sources(sources ${ARG_EXCLUDE})
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_USES} PRIVATE ${ARG_WRAPS})
  orvane_configure(${name} standard_headers)
endfunction()

# orvane_tests(<name> USES <targets> [NEEDS <targets to build first>] [PROCESSORS <n>]): the program <name>_tests,
# labelled <name>, each test of which takes <n> of the jobs that ctest runs at once (one if not given), as a test that
# runs a whole program beside its peers keeps more than one core busy.
# Files in a support/ sub-folder form the library <name>_support, which other tests and benchmarks may use too.
function(orvane_tests name)
  cmake_parse_arguments(ARG "" "PROCESSORS" "USES;NEEDS" ${ARGN})
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  file(GLOB_RECURSE support CONFIGURE_DEPENDS support/*.cpp)
  if(support)
    add_library(${name}_support STATIC ${support})
    target_link_libraries(${name}_support PUBLIC test_support ${ARG_USES})
    orvane_configure(${name}_support test_headers)
    list(APPEND ARG_USES ${name}_support)
  endif()
  orvane_sources(sources "^${CMAKE_CURRENT_SOURCE_DIR}/support/")
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE test_main ${ARG_USES})
  orvane_configure(${name}_tests test_headers)
  if(ARG_NEEDS)
    add_dependencies(${name}_tests ${ARG_NEEDS})
  endif()
  gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES LABELS ${name} TIMEOUT 300 PROCESSORS ${ARG_PROCESSORS})
endfunction()

# orvane_benchmarks(<name> USES <targets>): the program <name>_benchmarks, part of the target "benchmarks".
function(orvane_benchmarks name)
  cmake_parse_arguments(ARG "" "" "USES" ${ARGN})
  orvane_sources(sources)
  add_executable(${name}_benchmarks ${sources})
  target_link_libraries(${name}_benchmarks PRIVATE benchmark_support test_allocations ${ARG_USES})
  orvane_configure(${name}_benchmarks standard_headers)
  add_dependencies(benchmarks ${name}_benchmarks)
endfunction()

# orvane_program(<name> SOURCES <files> USES <targets>): an executable at the top of the build folder, beside the assets.
function(orvane_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;USES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_USES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  orvane_configure(${name} standard_headers)
endfunction()
