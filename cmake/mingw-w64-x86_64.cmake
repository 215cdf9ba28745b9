# Cross-builds the Windows programs with Debian's mingw-w64 (the POSIX thread
# model, which the C++ standard library's threads need) and runs what the
# build makes under wine:
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLAXEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLAXEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLAXEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PLAXEL_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PLAXEL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static through and through, so that the programs run on a bare Windows
# with no DLL beyond the system's: no libgcc, libstdc++ or winpthread DLL.
# No link time in the PE header, so that one source gives one .exe, byte for
# byte, and a release can be made again and compared.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# Test programs (and GoogleTest's test discovery) run under wine, in the
# prefix of the test session only.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
