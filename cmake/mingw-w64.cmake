# Cross-builds for 64-bit Windows with mingw-w64 (the POSIX-threads variant,
# which std::thread and GoogleTest need). The programs are linked statically,
# so that they run under wine, or on Windows, without the compiler's DLLs
# beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# ctest, and test discovery at build time, run the programs through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# zlib linked in, as the programs are, rather than beside them as a DLL.
set(ZLIB_USE_STATIC_LIBS ON)
