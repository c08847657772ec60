# Included after each project() of a build with the MinGW toolchain file:
# find_library (and pkg-config's imported targets) pick static archives only.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
