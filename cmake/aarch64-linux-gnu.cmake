# Cross-building for aarch64 Linux with Debian's g++-aarch64-linux-gnu and its
# arm64 packages (libgtest-dev:arm64, libhwy-dev:arm64), which install beside
# the native ones; the programs and tests run under qemu-aarch64 (qemu-user).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The emulator takes the arm64 C library and its loader from one place: the
# multiarch one (libc6:arm64, which libhwy1:arm64 brings) where it is
# installed, else the cross compiler's copy under /usr/aarch64-linux-gnu.
# Mixed (the cross loader with the multiarch library, which it finds first),
# a forked child hangs.
if(EXISTS /lib/ld-linux-aarch64.so.1)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/)
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64;-L;/usr/aarch64-linux-gnu)
endif()
