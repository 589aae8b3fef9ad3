# Language level, warnings, sanitizers and what keeps builds short.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Relative paths let every checkout share one cache; the sloppiness lets it hold precompiled headers.
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_PCH_EXTSUM=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CCACHE_PROGRAM})
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

set(ORVANE_SANITIZERS "" CACHE STRING "Value of -fsanitize=, such as address,undefined")
if(ORVANE_SANITIZERS)
  add_compile_options(-fsanitize=${ORVANE_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ORVANE_SANITIZERS})
endif()

option(ORVANE_PRECOMPILED_HEADERS "Precompile the standard library's headers" ON)

# For our own code; generated code is built without them. Designated initializers may leave fields at their defaults.
set(ORVANE_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Werror
    -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports these falsely inside std::string and std::optional.
  list(APPEND ORVANE_WARNINGS -Wno-restrict -Wno-maybe-uninitialized)
else()
  # Clang builds only the fuzzers, and warns of other things than the compiler that CI holds the code to.
  list(REMOVE_ITEM ORVANE_WARNINGS -Werror)
endif()

# GLM leaves vectors uninitialised unless asked.
add_compile_definitions(GLM_FORCE_CTOR_INIT)
