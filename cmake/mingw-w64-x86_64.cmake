# Cross-compiles the Windows x64 add-on on Debian with mingw-w64.
#
# The posix flavour of the compilers is used because it gives std::thread and
# std::mutex; the whole runtime (libgcc, libstdc++, winpthread) is linked
# statically so the .node needs nothing next to it but libmpv-2.dll.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LUMERACK_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${LUMERACK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMERACK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMERACK_MINGW_TRIPLE}-windres)
set(CMAKE_DLLTOOL ${LUMERACK_MINGW_TRIPLE}-dlltool)

# Look for libraries and headers only in the mingw sysroot, never in the
# host's /usr/include or /usr/lib; programs (cmake, node) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMERACK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(LUMERACK_MINGW_STATIC_RUNTIME "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${LUMERACK_MINGW_STATIC_RUNTIME}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${LUMERACK_MINGW_STATIC_RUNTIME}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${LUMERACK_MINGW_STATIC_RUNTIME}")
