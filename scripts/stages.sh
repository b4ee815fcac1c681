# Sourced by scripts/test and scripts/sanitize: timed stages, and busy loops that keep every
# processor occupied while the tests run (scripts/test --under-load).
#
# stage NAME COMMAND...   runs COMMAND (a program or a shell function, in a subshell with errexit
#                         on) as one stage of the run; prints its time and the load average at its
#                         end, and notes both in $GLINTMOOR_STAGE_LOG (when set) for the run's
#                         summary. Answers COMMAND's status. Call it as a statement of its own (not
#                         after `if`, `!`, `&&` or `||`, where bash would ignore errexit inside it);
#                         to go on after a failed stage, turn errexit off around the call.
# loaded_stage NAME COMMAND...   the same; with GLINTMOOR_UNDER_LOAD=1 the busy loops run meanwhile.
# stage_summary           prints the stages noted in $GLINTMOOR_STAGE_LOG, their sum and the run's
#                         own time since $GLINTMOOR_RUN_START (less than the sum where stages ran
#                         side by side).
# costed_ctest KIND ARGS...   runs ctest ARGS in the current (build) folder, longest tests first.
# cache_counted COMMAND...   runs COMMAND (a build) and prints how many of its compiles the
#                         compiler cache served and how many it ran, naming a few of those.

stage() {
  local name=$1 start=$SECONDS status=0 errexit=0
  shift
  [[ $- == *e* ]] && errexit=1
  echo "== $name"
  set +e
  (
    set -e
    "$@"
  )
  status=$?
  [ $errexit -eq 0 ] || set -e
  local took=$((SECONDS - start)) load
  load=$(cut -d ' ' -f 1 /proc/loadavg)
  local verdict=passed
  [ $status -eq 0 ] || verdict="FAILED ($status)"
  printf '== %s: %s in %dm%02ds (load %s)\n' "$name" "$verdict" $((took / 60)) $((took % 60)) "$load"
  if [ -n "${GLINTMOOR_STAGE_LOG:-}" ]; then
    printf '%s\t%s\t%s\t%s\n' "$name" "$took" "$load" "$verdict" >> "$GLINTMOOR_STAGE_LOG"
  fi
  return $status
}

busy_pids=()

# One busy loop per processor the run may use, at the tests' own priority.
busy_start() {
  local n
  n=$(nproc)
  for ((i = 0; i < n; i++)); do
    (while :; do :; done) &
    busy_pids+=($!)
  done
  echo "   $n busy loops occupy the processors"
}

busy_stop() {
  [ ${#busy_pids[@]} -gt 0 ] || return 0
  kill "${busy_pids[@]}" 2> /dev/null || true
  wait "${busy_pids[@]}" 2> /dev/null || true
  busy_pids=()
}

loaded_stage() {
  if [ "${GLINTMOOR_UNDER_LOAD:-0}" != 1 ]; then
    stage "$@"
    return
  fi
  local status=0 errexit=0
  [[ $- == *e* ]] && errexit=1
  busy_start
  set +e
  stage "$1 (under load)" "${@:2}"
  status=$?
  busy_stop
  [ $errexit -eq 0 ] || set -e
  return $status
}

stage_summary() {
  [ -n "${GLINTMOOR_STAGE_LOG:-}" ] && [ -s "$GLINTMOOR_STAGE_LOG" ] || return 0
  local total=0
  echo "== stage times"
  while IFS=$'\t' read -r name took load verdict; do
    printf '   %-38s %4dm%02ds  load %-6s %s\n' "$name" $((took / 60)) $((took % 60)) "$load" "$verdict"
    total=$((total + took))
  done < "$GLINTMOOR_STAGE_LOG"
  printf '   %-38s %4dm%02ds\n' "sum of the stages" $((total / 60)) $((total % 60))
  if [ -n "${GLINTMOOR_RUN_START:-}" ]; then
    local wall=$(($(date +%s) - GLINTMOOR_RUN_START))
    printf '   %-38s %4dm%02ds\n' "whole run" $((wall / 60)) $((wall % 60))
  fi
}

# ctest starts the tests it knows to be long first, from the times of the folder's last run (its
# cost data); without them it starts them in the order they were listed, and a long test listed
# last holds up the end of the run. A fresh clone has no earlier run, so the cost data of each
# kind of build (plain, asan, tsan) is also kept in the user's cache folder, and a build folder
# without its own starts from that copy. A stale copy costs nothing but the order.
costed_ctest() {
  local kind=$1
  shift
  local cache="${XDG_CACHE_HOME:-$HOME/.cache}/glintmoor"
  local mine=Testing/Temporary/CTestCostData.txt kept="$cache/ctest-costs-$kind.txt"
  if [ ! -s "$mine" ] && [ -s "$kept" ]; then
    mkdir -p Testing/Temporary
    cp "$kept" "$mine"
  fi
  local status=0
  ctest "$@" || status=$?
  if [ -s "$mine" ]; then
    mkdir -p "$cache" 2> /dev/null && cp "$mine" "$kept.$$" 2> /dev/null && mv "$kept.$$" "$kept" 2> /dev/null || true
  fi
  return $status
}

# A build in a fresh clone should find nearly every compile in the cache (the cache is shared by
# every clone wherever it lies): many misses there mean a command line or a precompiled header
# that carries the clone's own path. Each compile notes itself in a log of this build's own.
cache_counted() {
  if ! command -v ccache > /dev/null; then
    "$@"
    return
  fi
  local log status=0
  log=$(mktemp)
  (
    export CCACHE_STATSLOG=$log
    "$@"
  ) || status=$?
  # The log holds a "# <source>" line before the counters of each compile.
  awk '
    /^# / { source = substr($0, 3); next }
    /^(direct|preprocessed)_cache_hit$/ { hits++ }
    /^cache_miss$/ { misses++; if (misses <= 8) missed = missed "\n     " source }
    END {
      printf "   compiler cache: %d compiles served, %d run%s\n", hits, misses, misses ? ", among them:" missed : ""
    }' "$log"
  rm -f "$log"
  return $status
}
