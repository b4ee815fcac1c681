# The start that scripts/listen and scripts/screenshots share, sourced with the caller's
# arguments after it has set `here`, `display_tests` (ON or OFF), `display_targets` and
# `display_output` (the output folder's default name in the build folder).
#
# First run: installs what is missing, builds the targets in build-play (GLINTMOOR_BUILD_DIR
# overrides it) and runs the calling script again on a virtual X display (800 x 600 unless the
# caller set `display_screen`, as Xvfb takes it: WxHxDEPTH). Second run
# (--on-display BUILD OUT): sets `build` and `out` and gives the program its own temporary user
# folders in `work` (removed on exit), so that neither the user's settings nor a running copy of
# the program (whose instance lock lives in the runtime folder) are touched.
build=${GLINTMOOR_BUILD_DIR:-$here/build-play}

if [ "${1:-}" != "--on-display" ]; then
  bash "$here/scripts/setup"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLINTMOOR_TESTS="$display_tests" \
    -DGLINTMOOR_BENCH=OFF >/dev/null
  # shellcheck disable=SC2086  # the targets are words
  cmake --build "$build" -j "$(nproc)" --target $display_targets
  out=$(realpath -m "${1:-$build/$display_output}")
  mkdir -p "$out"
  exec xvfb-run -a -s "-screen 0 ${display_screen:-800x600x24}" "$0" --on-display "$build" "$out"
fi

build=$2
out=$3
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
