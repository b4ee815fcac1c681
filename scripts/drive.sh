# shellcheck shell=bash disable=SC2154  # drive and out are the sourcing script's
# The one way the scripts that drive the program on the virtual display (menu-shots, play-show,
# editor-shots, box-shots, second-start, walk-menus, full-screen, display-change) start it, follow
# its log, click and take pictures. Sourced after on-display.sh's second run, with `drive` set to the script's name: every
# message starts with it and with the seconds since the start.
#
#   shot NAME                  the display as $out/NAME.png ($out/NN-NAME.png, numbered in order,
#                              when shot_numbers=1)
#   click X Y [SECONDS]        a left click at a point of the 800 x 600 picture, then a pause (0.5 s)
#   start_game LOG [PROGRAM] [ARGUMENTS...]
#                              the program (build/glintmoor) with its error output in LOG; its
#                              process in `game`
#   await LOG TEXT SECONDS [PID]
#                              until LOG holds TEXT; fails when it does not come in time or PID
#                              (default `game`) ends first
#   ended PID SECONDS          waits for PID to end (true) and sets `code` to its exit code
#   follow LOG                 reads LOG's lines in order from its start, each once (next_line,
#                              wait_for, logged_since)
#   next_line SECONDS STEP     the next line into `line`; fails when none comes
#   wait_for PATTERN SECONDS STEP
#                              the next line matching PATTERN (a bash regular expression)
#   logged_since LINE PATTERN  whether the followed log has a line matching PATTERN after line
#                              number LINE (`seen` is the number read so far)
#   fail TEXT                  the run fails: the message, the caller's `on_fail` when it defines
#                              one, the followed log's tail, a last picture, every process in
#                              `game` and `others` killed, exit code 1 (in a subshell with
#                              trying=1, a check tried before it holds: that subshell ends alone)
#   make_profile LOOK_X LOOK_Y ATTITUDE_X [NAME]
#                              the new-profile wizard clicked through (see its comment)
#   quit_game                  Quit on the main panel: the program must end by itself with 0
#   play_show_to_results       plays a show on the game screen as the human of seat 0 until the
#                              results (see its comment)
started=$SECONDS
game=
others=
followed=
shots=0
shot_numbers=${shot_numbers:-0}

elapsed() { printf '%4ds' $((SECONDS - started)); }

say() { echo "$drive: $(elapsed) $*"; }

shot() {  # name
  local name=$1
  if [ "$shot_numbers" = 1 ]; then
    shots=$((shots + 1))
    name=$(printf '%02d-%s' "$shots" "$1")
  fi
  xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/$name.png"
  say "$out/$name.png"
}

click() {  # x y [seconds to wait]
  xdotool mousemove "$1" "$2"
  sleep 0.15
  xdotool click 1
  sleep "${3:-0.5}"
}

fail() {  # text
  # A check tried in a subshell (window-checks.sh's expect_within) that does not hold yet: that
  # subshell ends, and nothing else.
  [ "${trying:-0}" != 1 ] || exit 1
  echo "$drive: $(elapsed) FAILED: $1" >&2
  ! declare -F on_fail >/dev/null || on_fail
  if [ -n "$followed" ] && [ -f "$followed" ]; then
    echo "$drive: the log's last lines ($followed):" >&2
    tail -n 25 "$followed" | sed 's/^/    /' >&2
  fi
  shot failed >&2 || true
  for pid in $game $others; do kill -KILL "$pid" 2>/dev/null || true; done
  game=
  others=
  exit 1
}

start_game() {  # log [program [arguments...]]
  local log=$1 program=${2:-$build/glintmoor}
  shift
  [ $# -eq 0 ] || shift
  : >"$log"
  "$program" "$@" 2>"$log" &
  game=$!
}

await() {  # log, text, seconds [, pid]
  local pid=${4:-$game}
  local deadline=$((SECONDS + $3))
  while [ $SECONDS -lt $deadline ]; do
    grep -q "$2" "$1" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$2" "$1" && return 0
  followed=$1
  fail "\"$2\" did not come in $3 s (see $1)"
}

code=
ended() {  # pid, seconds
  local deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ] && kill -0 "$1" 2>/dev/null; do sleep 0.1; done
  kill -0 "$1" 2>/dev/null && return 1
  code=0
  wait "$1" || code=$?
  return 0
}

follow() {  # log
  followed=$1
  exec 3<"$1"
  seen=0
  partial=
}

next_line() {  # seconds, step name
  local deadline=$((SECONDS + $1)) chunk
  while :; do
    if IFS= read -r -u 3 chunk; then
      line=$partial$chunk
      partial=
      seen=$((seen + 1))
      line=${line% \[ @ *}
      return 0
    fi
    partial+=$chunk  # a line still being written
    kill -0 "$game" 2>/dev/null || fail "the program ended while waiting for $2"
    [ $SECONDS -lt "$deadline" ] || fail "nothing happened for $1 s while waiting for $2"
    sleep 0.05
  done
}

wait_for() {  # pattern, seconds, step name
  local deadline=$((SECONDS + $2))
  while :; do
    next_line $((deadline - SECONDS + 1)) "$3"
    [[ $line =~ $1 ]] && return 0
    [ $SECONDS -lt "$deadline" ] || fail "no '$1' in $2 s: $3"
  done
}

logged_since() {  # from, pattern
  tail -n +"$(($1 + 1))" "$followed" | grep -qE "$2"
}

# The new-profile wizard on the profile panel, clicked through: the look at (x, y) of the list
# (x 0: the one marked stays), Next, the attitude button at x, Next to the name step, Create with
# the proposed name. With a NAME, the look, attitude and name steps are shot as NAME-look,
# NAME-attitude and NAME-name.
make_profile() {  # look_x look_y attitude_x [name]
  [ "$1" = 0 ] || click "$1" "$2" 1.2
  [ -z "${4:-}" ] || shot "$4-look"
  click 530 545 0.8
  click "$3" 325 0.8
  [ -z "${4:-}" ] || shot "$4-attitude"
  click 530 545 0.8
  [ -z "${4:-}" ] || shot "$4-name"
  click 530 545 1.6
}

# Quit on the main panel: the program must end by itself, with exit code 0.
quit_game() {
  click 190 394 1
  ended "$game" 10 || fail "Quit did not end the program"
  [ "$code" = 0 ] || fail "the program ended with exit code $code"
  game=
}

# --- A show on the game screen, played as the human of seat 0 from its current step until the
# results, through the followed log ("show round 1 0", "show spin 0 0 (human)" and so on), with a
# picture at each step that matters: each round's start, a question with its four answers, a
# computer pointing at its answer and the reveal, the second question round's title card, the
# board mid-spin. It buzzes on every other question, clicks an answer whenever its countdown
# runs, spins when its board turn comes and stops the board with the space bar. `to_win=1` plays
# to win (it buzzes on every question and clicks the right answer, which the log's "show
# question <id> <right answer>" names; in the first board round it passes once it holds a
# grumkin, and in any with three), `to_lose=1` to lose (it never buzzes, clicks a wrong answer in
# each of its turns and passes whenever it may choose). At the first question it runs
# `on_first_question` when the caller defines it. With `choice_shots=1` each human landing on a
# choice square (the prize choice, 7, or the neighbour choice, 17) is shot with its panel.
# Sets `questions` and `answers` (the human's).
play_show_to_results() {
  local answer_x=(212 587 212 587) answer_y=(527 527 573 573)
  local spin_at="315 531" pass_at="485 531" square_after_at="505 532"
  local round=0 shot_round=-1 question_shot=-1 arm_shot=-1 reveal_shot=-1 spin_shot=-1 choice_shot=-1
  local right=-1 grumkins=0 from pick stop_type
  questions=0
  answers=0
  while :; do
    next_line 90 "the show's next step (round $round)"
    case $line in
      "show round "*)
        read -r _ _ round _ <<<"$line"
        say "round $round"
        if [ "$round" = 2 ]; then
          sleep 1.6  # the second question round's title card, in and settled
          shot round-2-title
        fi
        ;;
      "show board stop "*" (human)")
        read -r _ _ _ _ stop_type _ <<<"$line"
        [[ $stop_type == 19 || $stop_type == 20 ]] && grumkins=$((grumkins + 1))
        if [ "${choice_shots:-0}" = 1 ]; then
          case $stop_type in
            7 | 17)
              sleep 4  # the host's line, then the choice's panel
              shot "round-$round-choice-$stop_type"
              if [ "$stop_type" = 17 ] && [ "${to_win:-0}" = 1 ]; then
                # The square after: on the board variant's boards a prize square, whose panel
                # follows its host line for a contestant with a grumkin.
                # shellcheck disable=SC2086  # x and y
                click $square_after_at 4
                shot "round-$round-choice-17-then-7"
              fi
              ;;
          esac
        fi
        ;;
      "show question "*)
        questions=$((questions + 1))
        read -r _ _ _ right _ <<<"$line"
        if [ "$shot_round" != "$round" ]; then
          sleep 1
          shot "round-$round-start"
          shot_round=$round
        fi
        [ "$questions" = 1 ] && declare -F on_first_question >/dev/null && on_first_question
        # Every other question the human buzzes, a second after the host starts reading it.
        if [ "${to_lose:-0}" != 1 ] && { [ $((questions % 2)) -eq 0 ] || [ "${to_win:-0}" = 1 ]; }; then
          sleep 1
          from=$(wc -l <"$followed")
          click 400 150 0.3
          logged_since "$from" "show buzz" || say "no buzz taken: a computer was first"
        fi
        ;;
      "show countdown 9 "*)
        from=$seen
        sleep 0.8
        if [ "$question_shot" != "$round" ]; then
          shot "round-$round-question"
          question_shot=$round
        fi
        pick=$((RANDOM % 4))
        [ "${to_win:-0}" = 1 ] && pick=$right
        [ "${to_lose:-0}" = 1 ] && pick=$(((right + 1) % 4))
        # A click on the help text only hides it, and one answer may be gone: the next try takes
        # the next answer (the next wrong one when playing to lose).
        for _ in 1 2 3 4; do
          click "${answer_x[$pick]}" "${answer_y[$pick]}" 0.8
          logged_since "$from" "show answer [0-9]+ [0-3]" && break
          pick=$(((pick + 1) % 4))
          [ "${to_lose:-0}" = 1 ] && [ "$pick" = "$right" ] && pick=$(((pick + 1) % 4))
        done
        logged_since "$from" "show answer [0-9]+ [0-3]" || fail "the human's answer clicks were not taken"
        answers=$((answers + 1))
        ;;
      "show arm "*)
        # A computer points at its answer: once its arm has reached out, its marker on the way.
        if [ "$arm_shot" != "$round" ]; then
          sleep 0.6
          shot "round-$round-computer-arm"
          arm_shot=$round
        fi
        ;;
      "show reveal "*)
        if [ "$reveal_shot" != "$round" ]; then
          sleep 1
          shot "round-$round-reveal"
          reveal_shot=$round
        fi
        ;;
      "show board turn "*" 13 (human)")
        sleep 2.5
        if [ "$choice_shot" != "$round" ]; then
          shot "round-$round-spin-or-pass"
          choice_shot=$round
        fi
        from=$seen
        if [ "${to_lose:-0}" = 1 ] ||
          { [ "${to_win:-0}" = 1 ] && { [ $grumkins -ge 3 ] || { [ "$round" = 1 ] && [ $grumkins -gt 0 ]; }; }; }; then
          # Playing to lose, every spin it may choose goes to a computer. Playing to win, one
          # grumkin is enough for the prize choice: the rest of the round's spins go to a computer;
          # and with three it risks no fourth, which would put it out.
          for _ in 1 2 3 4 5 6; do
            logged_since "$from" "show (pass|spin) " && break
            # shellcheck disable=SC2086  # x and y
            click $pass_at 1
          done
          continue
        fi
        for _ in 1 2 3 4 5 6; do
          logged_since "$from" "show spin " && break
          # shellcheck disable=SC2086  # x and y
          click $spin_at 1
        done
        ;;
      "show spin "*)
        if [ "$spin_shot" != "$round" ]; then
          sleep 1.2
          shot "round-$round-board-spinning"
          spin_shot=$round
        fi
        if [[ $line == *"(human)" ]]; then
          from=$seen
          sleep 1
          for _ in 1 2 3 4 5 6; do
            xdotool key space
            sleep 0.8
            logged_since "$from" "show board stop " && break
          done
          logged_since "$from" "show board stop " || fail "the space bar does not stop the board"
        fi
        ;;
      "show results")
        return 0
        ;;
    esac
  done
}
