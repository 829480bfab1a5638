#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, runs every test on Qt's
# offscreen platform, then runs the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, builds and checks the Debian package, and smoke-runs the
# benchmarks. Last, the serial component runs on the kernel's own 8250 driver in a
# QEMU guest (label uart_vm).
set -euo pipefail
cd "$(dirname "$0")"

# clang (with its libFuzzer runtime) builds the fuzz targets of the sanitizer pass;
# dpkg-dev (dpkg-shlibdeps, which cpack runs), file (which cpack's DEB generator runs)
# and lintian build and check the package;
# QEMU, a static busybox and cpio boot the guest of the uart_vm test; ser2net is the
# network serial server the network-line tests run in front of a pseudo-terminal.
# libclang-rt-dev is the runtime of the release's own clang (14 on Debian 12, 19 on 13).
./scripts/install-deps.sh clang clang-format libclang-rt-dev dpkg-dev file lintian qemu-system-x86 busybox-static \
  cpio ser2net mosquitto openssl
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" -LE uart_vm
}

echo "== build and test"
build_and_test build/test

# Root passes every permission check, so the tests with rows about permissions (the
# CTest label permissions) run once more as an ordinary user when the suite runs as
# root (and that user can reach the build folder).
as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  echo "== permission tests as an ordinary user"
  permission_tests=$(cmake -DBUILD_DIR="$PWD/build/test" -DLABEL=permissions -P scripts/tests-with-label.cmake)
  reachable=yes
  while IFS=$'\t' read -r -a command; do
    "${as_user[@]}" test -x "${command[0]}" || reachable=no
  done <<<"$permission_tests"
  if [ "$reachable" = yes ]; then
    while IFS=$'\t' read -r -a command; do
      (cd /tmp && HOME=/tmp "${as_user[@]}" "${command[@]}" -silent </dev/null)
    done <<<"$permission_tests"
  else
    echo "skipped: the user nobody cannot reach $PWD/build/test"
  fi
fi

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_and_test build/sanitize -DVANTRELO_SANITIZE=ON -DVANTRELO_BENCH=OFF

echo "== fuzz the decoders of outside input (libFuzzer, fixed seed, bounded runs)"
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTRELO_FUZZ=ON -DVANTRELO_TESTS=OFF -DVANTRELO_BENCH=OFF >/dev/null
cmake --build build/fuzz -j"$jobs" --target fuzz_settings_records fuzz_line_settings
for target in fuzz_settings_records fuzz_line_settings; do
  corpus=$(mktemp -d)
  build/fuzz/fuzz/$target -seed=1 -runs=400000 "$corpus" 2>&1 | tail -n 1
  rm -rf "$corpus"
done

echo "== Debian package from a release tree, checked with lintian"
cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DVANTRELO_TESTS=OFF -DVANTRELO_BENCH=OFF >/dev/null
cmake --build build/package -j"$jobs"
packaging/check-package.sh build/package

echo "== benchmark smoke run"
bench/run-all.sh --smoke build/test

echo "== the serial component on a real 16550 driver, in a QEMU guest"
ctest --test-dir build/test --verbose -L uart_vm
