# Cross build for 64-bit ARM Linux with Debian's cross compiler (crossbuild-essential-arm64)
# and the arm64 libraries that Debian multiarch installs beside the build machine's own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Multiarch keeps every architecture's libraries under /usr/lib/<triplet>: searching only the
# arm64 folder (and the architecture-independent ones) keeps the build machine's out of the link.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Debian's libpq-dev cannot be installed for two architectures at once, so the arm64 build
# links the arm64 runtime library (libpq5:arm64) and takes the client headers, which are the
# same on every 64-bit Linux, from the build machine's libpq-dev.
set(PostgreSQL_LIBRARY /usr/lib/aarch64-linux-gnu/libpq.so.5 CACHE FILEPATH "arm64 libpq")
set(PostgreSQL_INCLUDE_DIR /usr/include/postgresql CACHE PATH "libpq client headers")

# ctest and test discovery run the arm64 programs through user-mode emulation.
find_program(LUDO_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUDO_QEMU_AARCH64})
