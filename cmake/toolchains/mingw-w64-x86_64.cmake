# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads,
# which std::thread and JUCE's threads need).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(SONDREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SONDREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SONDREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SONDREL_MINGW_TRIPLET}-windres)

# The libraries built by scripts/windows-deps.sh live in SONDREL_WINDOWS_PREFIX;
# the rest (zlib) comes from Debian's MinGW sysroot.
set(CMAKE_FIND_ROOT_PATH /usr/${SONDREL_MINGW_TRIPLET})
if(SONDREL_WINDOWS_PREFIX)
    list(PREPEND CMAKE_FIND_ROOT_PATH "${SONDREL_WINDOWS_PREFIX}")
    set(ENV{PKG_CONFIG_LIBDIR} "${SONDREL_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${SONDREL_MINGW_TRIPLET}/lib/pkgconfig")
    # try_compile projects get the toolchain file but not the cache.
    list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SONDREL_WINDOWS_PREFIX)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static archives only: the import libraries next to them (libz.dll.a) would
# make the program depend on DLLs that Windows does not have. The platform
# files set the suffixes after this file, so it is done after project().
set(CMAKE_PROJECT_INCLUDE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static-libraries.cmake")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
