# Sourced by scripts/setup.sh test: Quorra and its tests as a 32-bit x86
# library (-m32, SSE2 floating point) with Debian's i386 multiarch packages
# (scripts/packages-i386.txt). Where the kernel runs no 32-bit programs
# (ia32_emulation off), the tests run under qemu-i386.
m32_args=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i386.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DSUITE_LIBS_ONLY=ON -DSUITE_GUI=OFF)
m32_probe=$(mktemp -d)
printf 'int main(void) { return 0; }\n' > "$m32_probe/probe.c"
if gcc -m32 -msse2 -mfpmath=sse "$m32_probe/probe.c" -o "$m32_probe/probe" && ! "$m32_probe/probe" 2>/dev/null; then
  if command -v qemu-i386 >/dev/null; then
    echo "m32: this kernel runs no 32-bit programs; the tests run under qemu-i386"
    m32_args+=(-DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v qemu-i386)")
  fi
fi
rm -rf "$m32_probe"
configure_and_build build-m32 all "${m32_args[@]}"
run_ctest build-m32 -L calibration_data
