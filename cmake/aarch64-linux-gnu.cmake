# Cross-building for aarch64 Linux with Debian's g++-aarch64-linux-gnu and its
# arm64 packages (libgtest-dev:arm64), which install beside the native ones;
# the programs and tests run under qemu-aarch64 (qemu-user), which finds the
# arm64 C library under /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/aarch64-linux-gnu)
