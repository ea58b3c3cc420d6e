#!/usr/bin/env bash
# Configures and builds one configuration: scripts/build.sh release|debug|asan|fuzz [cmake options...]
# BUILD_TARGET names one target to build instead of all (`program`: the game without its tests).
# WARNINGS_AS_ERRORS=ON fails the build on a compiler warning (./test sets it for CI); without it a
# warning is only shown, whatever an earlier build of the folder chose.
set -euo pipefail
cd "$(dirname "$0")/.."

config=${1:-release}
case "$config" in
  release) args=(-DCMAKE_BUILD_TYPE=Release -DVANDREL_RELEASE_ONLY_CASES=OFF) ;;
  debug) args=(-DCMAKE_BUILD_TYPE=Debug) ;;
  # The debug configuration (assertions on, the game library "gamed") under the sanitizers, for the
  # unit tests: no content, benchmarks or integration tests; each test program one ctest test.
  asan) args=(-DCMAKE_BUILD_TYPE=Debug -DVANDREL_SANITIZE=ON -DVANDREL_CONTENT=OFF -DVANDREL_BENCHMARKS=OFF
              -DVANDREL_E2E_TESTS=OFF -DVANDREL_CTEST_PER_CASE=OFF) ;;
  # The fuzz targets alone, built by clang with libFuzzer and the sanitizers.
  fuzz) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_FUZZ=ON -DCMAKE_C_COMPILER=clang-14
              -DCMAKE_CXX_COMPILER=clang++-14) ;;
  *) echo "usage: $0 release|debug|asan|fuzz" >&2; exit 2 ;;
esac
# Each target compiles its sources as a few combined files: most of a source's compile time is its
# headers, read once per combined file. (The fuzz build sets this itself.)
if [ "$config" != fuzz ]; then
  args+=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
fi
if command -v ccache >/dev/null 2>&1; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

args+=(-DVANDREL_WARNINGS_AS_ERRORS="${WARNINGS_AS_ERRORS:-OFF}")

shift || true
args+=("$@")

cmake -S . -B "build/$config" -G Ninja "${args[@]}" >/dev/null
# BUILD_JOBS caps the compile jobs (several builds side by side on one machine).
target=()
[ -z "${BUILD_TARGET:-}" ] || target=(--target "$BUILD_TARGET")
cmake --build "build/$config" --parallel "${BUILD_JOBS:-$(nproc)}" "${target[@]}"
