# Sourced by scripts/sanitize and scripts/fuzz: one place that configures the sanitizer builds, so
# that the fuzz targets and the AddressSanitizer test run share one clang build.
#   build-asan: clang, ASan + UBSan + libFuzzer coverage; the test programs and the fuzz targets
#   build-tsan: ThreadSanitizer; the threaded tests (or every test program)
# Optimisation is lowered to -O1 with line tables only: the builds compile much faster and still
# give full stack traces. The engine libraries compile in batches (GLINTMOOR_UNITY in the top
# CMakeLists.txt, cmake/GlintmoorUnity.cmake: the same batch files in every clone, so the compiler
# cache serves them to a fresh one); sanitize_build falls back to a file-by-file build when a batch
# fails.

sanitize_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitize_jobs=${GLINTMOOR_JOBS:-$(nproc)}

# ON, or OFF once a batched build of DIR has failed (DIR/file-by-file marks it).
sanitize_unity() {
  [ -e "$1/file-by-file" ] && echo OFF || echo ON
}

# sanitize_build DIR CONFIGURE TARGET...: configures DIR with the function CONFIGURE and builds the
# targets. When the batched build fails (two files' file-local names clash in one batch, or a real
# error), DIR is built file by file from then on: a clash costs time, never the run.
sanitize_build() {
  local dir=$1 configure=$2
  shift 2
  "$configure" "$dir"
  cmake --build "$dir" -j "$sanitize_jobs" --target "$@" && return 0
  [ "$(sanitize_unity "$dir")" = ON ] || return 1
  echo "sanitize: the batched build of $dir failed; building it file by file (a clash: add one of" \
    "the two files to GLINTMOOR_UNITY_ALONE in CMakeLists.txt)" >&2
  touch "$dir/file-by-file"
  "$configure" "$dir"
  cmake --build "$dir" -j "$sanitize_jobs" --target "$@"
}

# GLINTMOOR_CONTENT_PACK_DIR names another build of this tree whose content pack the build copies
# (the pack is the same whatever the build); without it each build makes its own.

# configure_asan DIR
configure_asan() {
  CC=clang-14 CXX=clang++-14 cmake -S "$sanitize_root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG -fno-omit-frame-pointer" \
    -DGLINTMOOR_FUZZ=ON -DGLINTMOOR_TESTS=ON -DGLINTMOOR_BENCH=OFF -DGLINTMOOR_UNITY="$(sanitize_unity "$1")" \
    -DGLINTMOOR_CONTENT_PACK_DIR="${GLINTMOOR_CONTENT_PACK_DIR:-}" > /dev/null
}

# configure_tsan DIR
# Only the threaded tests (Tests/CMakeLists.txt, GLINTMOOR_THREADED_TESTS), unless GLINTMOOR_TSAN_ALL=1.
configure_tsan() {
  local threaded=ON
  [ "${GLINTMOOR_TSAN_ALL:-0}" = 1 ] && threaded=OFF
  cmake -S "$sanitize_root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DGLINTMOOR_SANITIZE=thread -DGLINTMOOR_BENCH=OFF -DGLINTMOOR_TESTS=ON -DGLINTMOOR_UNITY="$(sanitize_unity "$1")" \
    -DGLINTMOOR_TESTS_THREADED_ONLY=$threaded -DGLINTMOOR_CONTENT_PACK_DIR="${GLINTMOOR_CONTENT_PACK_DIR:-}" > /dev/null
}
