# Sourced by scripts/sanitize and scripts/fuzz: one place that configures the sanitizer builds, so
# that the fuzz targets and the AddressSanitizer test run share one clang build.
#   build-asan: clang, ASan + UBSan + libFuzzer coverage; the test programs and the fuzz targets
#   build-tsan: ThreadSanitizer; the threaded tests (or every test program)
# Optimisation is lowered to -O1 with line tables only: the builds compile much faster and still
# give full stack traces.

sanitize_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitize_jobs=${GLINTMOOR_JOBS:-$(nproc)}

# GLINTMOOR_CONTENT_PACK_DIR names a folder whose content pack the tests read (another build of
# this tree, the pack being the same whatever the build); without it each build makes its own.

# configure_asan DIR
configure_asan() {
  CC=clang-14 CXX=clang++-14 cmake -S "$sanitize_root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG -fno-omit-frame-pointer" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG -fno-omit-frame-pointer" \
    -DGLINTMOOR_FUZZ=ON -DGLINTMOOR_TESTS=ON -DGLINTMOOR_BENCH=OFF \
    -DGLINTMOOR_CONTENT_PACK_DIR="${GLINTMOOR_CONTENT_PACK_DIR:-}" > /dev/null
}

# configure_tsan DIR
# Only the threaded tests (Tests/CMakeLists.txt, GLINTMOOR_THREADED_TESTS), unless GLINTMOOR_TSAN_ALL=1.
configure_tsan() {
  local threaded=ON
  [ "${GLINTMOOR_TSAN_ALL:-0}" = 1 ] && threaded=OFF
  cmake -S "$sanitize_root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DGLINTMOOR_SANITIZE=thread -DGLINTMOOR_BENCH=OFF -DGLINTMOOR_TESTS=ON \
    -DGLINTMOOR_TESTS_THREADED_ONLY=$threaded -DGLINTMOOR_CONTENT_PACK_DIR="${GLINTMOOR_CONTENT_PACK_DIR:-}" > /dev/null
}
