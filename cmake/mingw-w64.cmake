# Cross build of the Windows console programs with mingw-w64 (64-bit, POSIX threads). The
# programs are linked statically, so they need no runtime DLL beside them; the tests run under
# wine, whose prefix the build keeps in its own tree (see tools/check_windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${mingw_triplet}-g++-posix ${mingw_triplet}-g++ REQUIRED)
# GoogleTest's own project also enables C.
find_program(CMAKE_C_COMPILER NAMES ${mingw_triplet}-gcc-posix ${mingw_triplet}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${mingw_triplet}-windres)

# The sysroot lies beside the compiler: <prefix>/bin/<triplet>-g++ and <prefix>/<triplet>.
get_filename_component(mingw_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
get_filename_component(mingw_sysroot ${mingw_bin}/../${mingw_triplet} ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH ${mingw_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A program missing the mingw runtime DLLs exits without a word; linked statically it needs none.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(KORVAL_WINE NAMES wine64 wine)
if(KORVAL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVAL_WINE})
endif()
