# Cross build for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The -posix compilers have the C++ threads; everything is linked statically,
# so that treskavine.exe needs only KERNEL32.DLL and msvcrt.dll.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRESKAVINE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRESKAVINE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRESKAVINE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TRESKAVINE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TRESKAVINE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under wine.
find_program(TRESKAVINE_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(TRESKAVINE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TRESKAVINE_WINE})
endif()
