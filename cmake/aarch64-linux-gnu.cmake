# Cross build for 64-bit ARM Linux (arm64: the Raspberry Pi's 64-bit Debian) with Debian's
# g++-aarch64-linux-gnu. The target's libraries come from the cross toolchain's tree
# (/usr/aarch64-linux-gnu) and from Debian's arm64 packages installed beside the native ones
# (multiarch: /usr/lib/aarch64-linux-gnu, e.g. libncurses-dev:arm64; tools/setup.sh --arm64).
# The tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(arm64_triplet aarch64-linux-gnu)
find_program(CMAKE_CXX_COMPILER NAMES ${arm64_triplet}-g++ REQUIRED)
# GoogleTest's own project also enables C.
find_program(CMAKE_C_COMPILER NAMES ${arm64_triplet}-gcc REQUIRED)

# Libraries and headers: the toolchain's tree, then the multiarch directories, which CMake searches
# through the compiler's library architecture (lib/aarch64-linux-gnu before lib).
set(CMAKE_FIND_ROOT_PATH /usr/${arm64_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_LIBRARY_ARCHITECTURE ${arm64_triplet})

# qemu-user runs the target's programs with Debian's arm64 C library and dynamic loader
# (libc6:arm64, /lib/ld-linux-aarch64.so.1), as on the target itself. Not with -L and the
# toolchain's tree: its loader would load the newer libc6:arm64 beside it, and threads hang.
find_program(KORVAL_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(KORVAL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KORVAL_QEMU_AARCH64})
endif()
