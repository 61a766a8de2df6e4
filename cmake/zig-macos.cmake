# Cross-building the program for macOS from Linux with Zig's C++ compiler, which brings the
# macOS C library's headers and stubs and its own libc++ (tools/macos_build.sh fetches Zig and
# runs this for both architectures):
#   cmake -B build-macos -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake -DPIRSUT_MACOS_ARCH=aarch64 \
#         -DPIRSUT_ZIG=/path/to/zig -DBUILD_TESTING=OFF
# The result is linked, never run here. Zig ships no libiconv for macOS: the program links
# against cmake/macos/libiconv.tbd, a stub of the few functions it calls, which names the
# system's /usr/lib/libiconv.2.dylib, so that the executable loads that library on a Mac.
set(CMAKE_SYSTEM_NAME Darwin)
set(PIRSUT_MACOS_ARCH x86_64 CACHE STRING "The macOS architecture built for: x86_64 or aarch64")
find_program(PIRSUT_ZIG zig DOC "The Zig compiler (0.11.0)")
if(NOT PIRSUT_ZIG)
  message(FATAL_ERROR "No zig: name it with -DPIRSUT_ZIG=PATH (tools/macos_build.sh fetches one)")
endif()
# The try_compile projects of CMake's checks read this file again, with these two.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PIRSUT_ZIG PIRSUT_MACOS_ARCH)
if(PIRSUT_MACOS_ARCH STREQUAL aarch64)
  set(CMAKE_SYSTEM_PROCESSOR arm64)  # as macOS names it
else()
  set(CMAKE_SYSTEM_PROCESSOR ${PIRSUT_MACOS_ARCH})
endif()

# zig c++ -target ARCH-macos, through a wrapper that takes Zig's path and the target first.
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/zig-c++)
set(CMAKE_CXX_COMPILER_ARG1 "${PIRSUT_ZIG} ${PIRSUT_MACOS_ARCH}-macos")
# Zig's own archiver, which writes the symbol index Mach-O linkers read.
set(CMAKE_CXX_ARCHIVE_CREATE "\"${PIRSUT_ZIG}\" ar qc <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "\"${PIRSUT_ZIG}\" ar q <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_FINISH "\"${PIRSUT_ZIG}\" ranlib <TARGET>")
# -liconv finds the stub.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L${CMAKE_CURRENT_LIST_DIR}/macos")

# No libraries or headers of the build machine: Zig has the target's. Programs are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
