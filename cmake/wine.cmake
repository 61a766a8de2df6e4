# A Windows program cross-built on Linux runs its tests under Wine: every test command that names
# a target runs through tests/windows/wine.sh, which keeps a Wine prefix of its own in the build
# folder. Without Wine the tests are still defined, and fail when run.
if(CMAKE_CROSSCOMPILING AND WIN32 AND CMAKE_HOST_UNIX AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(PIRSUT_WINE NAMES wine wine64 DOC "Wine, to run the cross-built tests")
  if(NOT PIRSUT_WINE)
    message(WARNING "Wine not found: the Windows tests cannot run here")
    set(PIRSUT_WINE wine)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/tests/windows/wine.sh.in ${PROJECT_BINARY_DIR}/wine-run @ONLY)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()
