# Cross-building the Windows program from Linux with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#   cmake -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The tests then run under Wine when it is installed (Debian: wine, wine64); see cmake/wine.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PIRSUT_MINGW_TRIPLE x86_64-w64-mingw32 CACHE STRING "Target triple of the MinGW-w64 compilers")

# The posix thread model first: GoogleTest wants std::mutex, which GCC 12's win32 model lacks.
find_program(CMAKE_C_COMPILER NAMES ${PIRSUT_MINGW_TRIPLE}-gcc-posix ${PIRSUT_MINGW_TRIPLE}-gcc)
find_program(CMAKE_CXX_COMPILER NAMES ${PIRSUT_MINGW_TRIPLE}-g++-posix ${PIRSUT_MINGW_TRIPLE}-g++)
find_program(CMAKE_RC_COMPILER NAMES ${PIRSUT_MINGW_TRIPLE}-windres)

# Libraries and headers of the target only; programs (Python, Wine) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PIRSUT_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
