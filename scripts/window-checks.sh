# shellcheck shell=bash disable=SC2154  # manager, out, work, game and screen_w/h are the caller's
# What full-screen and display-change share (sourced by them after drive.sh, not run): the
# window manager they run, the game's window as the display shows it (its client area, the
# manager's frame, the usable area), clicks on the picture fitted into it, and the checks of a
# full-screen window and of a framed one. The caller sets `manager`, `screen_w` and `screen_h`
# (the display's size, kept up to date where it changes) and, once it shows, `window`.

# The display's size as it is (a nested server may not take the size asked): `screen_w`, `screen_h`.
read_display_size() {
  local size
  size=$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*x[0-9]*\) pixels.*/\1/p')
  [ -n "$size" ] || fail "the display's size cannot be read"
  screen_w=${size%x*}
  screen_h=${size#*x}
}

# Runs a check (window-checks.sh's or drive.sh's, failing through `fail`) with a picture of the
# display named NAME until it holds, for at most SECONDS: what the player sees once the window
# manager and the game have taken their moments, longer on a machine busy with other work. Then
# it runs once more for good (failing the run when it still does not hold).
expect_within() {  # seconds name check [arguments...]
  local until=$((SECONDS + $1)) name=$2
  shift 2
  until (trying=1 && look "$name" && "$@") >/dev/null 2>&1 || [ $SECONDS -ge $until ]; do
    sleep 0.5
  done
  look "$name"
  "$@"
}

# The player drags the window by its title bar: pressed on the frame's top edge above the client
# area's middle, moved by DX, DY in steps, let go.
drag_title_bar() {  # dx dy
  client_area
  window_frame
  local x=$((win_x + win_w / 2)) y=$((win_y - (frame_t + 1) / 2)) step
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((x + $1 * step / 8)) $((y + $2 * step / 8))
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
  sleep 1
}

# Starts the window manager named by `manager` (openbox, fluxbox, icewm, xfwm4, twm, metacity,
# marco, mutter or kwin) on the
# display and waits until it runs: `wm` is its process.
start_window_manager() {
  case $manager in
    openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    fluxbox)
      # No wallpaper: without a program to set one, fluxbox's wallpaper setter puts up a message
      # saying so (which takes the focus) at every start and every change of the display's size.
      mkdir -p "$work/bin"
      printf '#!/bin/sh\nexit 0\n' >"$work/bin/fbsetbg"
      chmod +x "$work/bin/fbsetbg"
      PATH="$work/bin:$PATH" fluxbox >"$work/wm.log" 2>&1 &
      ;;
    icewm) icewm >"$work/wm.log" 2>&1 & ;;
    # xfwm4 reads its settings through the session's message bus.
    xfwm4) dbus-run-session -- xfwm4 --compositor=off >"$work/wm.log" 2>&1 & ;;
    # Its own settings with windows moved as they are (its outline move holds the whole display
    # while the button is down, which a pointer driven by xdotool would never let go).
    twm)
      { cat /etc/X11/twm/system.twmrc; echo OpaqueMove; } >"$work/twmrc"
      twm -f "$work/twmrc" >"$work/wm.log" 2>&1 &
      ;;
    # The desktops' managers: GNOME's (on X11), MATE's, GNOME's older one and KDE's (with its own
    # frames, Breeze: without a decoration it frames nothing), each with a message bus of its own,
    # as a session gives them.
    metacity) dbus-run-session -- metacity >"$work/wm.log" 2>&1 & ;;
    marco) dbus-run-session -- marco >"$work/wm.log" 2>&1 & ;;
    mutter) dbus-run-session -- mutter --x11 --replace --sm-disable >"$work/wm.log" 2>&1 & ;;
    kwin) dbus-run-session -- kwin_x11 --replace >"$work/wm.log" 2>&1 & ;;
  esac
  wm=$!
  others=$wm
  if [ "$manager" = twm ]; then
    # twm names itself nowhere: it runs once it holds the root window's redirection, which a
    # second manager would be refused.
    sleep 1.5
    kill -0 "$wm" 2>/dev/null || fail "twm did not start (see $out/wm.log)"
  else
    for _ in $(seq 100); do
      xdotool get_num_desktops >/dev/null 2>&1 && break  # answered once a window manager runs
      sleep 0.1
    done
    xdotool get_num_desktops >/dev/null 2>&1 || fail "$manager did not start (see $out/wm.log)"
    sleep 0.5  # its panel and work area
  fi
  say "window manager: $manager"
}

# The client area of the game's window: sets `win_x`, `win_y` (on the display), `win_w`, `win_h`.
# (xwininfo's absolute corner: xdotool's counts the window manager's frame twice.)
client_area() {
  local geometry
  geometry=$(xwininfo -id "$window" 2>/dev/null) || fail "the game's window is gone"
  win_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
  win_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
  win_w=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
  win_h=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
}

# Where the 800 x 600 picture lies in the client area, as the game fits it: as wide as the area
# unless the height that goes with that is more than it has, centred. Sets `pic_x`, `pic_y` (in
# the client area), `pic_w`, `pic_h`.
fitted_picture() {
  client_area
  pic_w=$win_w
  pic_h=$((win_w * 600 / 800))
  if [ $pic_h -gt "$win_h" ]; then
    pic_h=$win_h
    pic_w=$((win_h * 800 / 600))
  fi
  pic_x=$(((win_w - pic_w) / 2))
  pic_y=$(((win_h - pic_h) / 2))
}

# drive.sh's clicks are at points of the 800 x 600 picture: here they go where the picture is
# shown, scaled, in the window wherever it is.
click() {  # x y [seconds to wait]
  fitted_picture
  xdotool mousemove --window "$window" $((pic_x + $1 * pic_w / 800)) $((pic_y + $2 * pic_h / 600))
  sleep 0.15
  xdotool click 1
  sleep "${3:-0.5}"
}

# The colour of a point of the display in the last picture taken, as "r g b".
shot_file=
colour_at() {  # x y
  pngtopnm "$shot_file" | ppmtoppm | pamcut -left "$1" -top "$2" -width 1 -height 1 | pnmtoplainpnm | tail -n 1 | xargs
}

# A picture of the display, kept to look at and read colours from.
look() {  # name
  shot "$1"
  shot_file=$(printf '%s/%02d-%s.png' "$out" "$shots" "$1")
}

# The window must be shown, not minimised, and the active one (in front).
expect_shown() {  # step
  local state
  state=$(xprop -id "$window" _NET_WM_STATE 2>/dev/null || true)
  [[ $state != *_NET_WM_STATE_HIDDEN* ]] || fail "$1: the window is minimised ($state)"
  xdotool search --onlyvisible --pid "$game" 2>/dev/null | grep -qx "$window" || fail "$1: the window is not shown"
  # (twm has no word for the active window: its focus follows the pointer.)
  [ "$manager" = twm ] || [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] ||
    fail "$1: the window is not the active one"
}

# Full screen: the client area is the whole display and the picture fills it as fitted; outside
# the picture is black.
expect_full_screen() {  # step
  client_area
  [ "$win_x,$win_y,$win_w,$win_h" = "0,0,$screen_w,$screen_h" ] ||
    fail "$1: the window is ${win_w}x$win_h at $win_x,$win_y, not the whole ${screen_w}x$screen_h display"
  expect_shown "$1"
  fitted_picture
  local corner x y
  for corner in "$pic_x $pic_y" "$((pic_x + pic_w - 1)) $pic_y" "$pic_x $((pic_y + pic_h - 1))" \
    "$((pic_x + pic_w - 1)) $((pic_y + pic_h - 1))"; do
    read -r x y <<<"$corner"
    [ "$(colour_at $((x + (x > pic_x ? -6 : 6))) $((y + (y > pic_y ? -6 : 6))))" != "0 0 0" ] ||
      fail "$1: the picture does not reach its corner at $x,$y"
  done
  if [ "$pic_y" -gt 0 ]; then
    [ "$(colour_at $((screen_w / 2)) $((pic_y / 2)))" = "0 0 0" ] || fail "$1: the band above the picture is not black"
  fi
  if [ "$pic_x" -gt 0 ]; then
    [ "$(colour_at $((pic_x / 2)) $((screen_h / 2)))" = "0 0 0" ] || fail "$1: the band left of the picture is not black"
  fi
}

# The frame the window manager drew around the game's window: sets `frame_l`, `frame_t`, `frame_r`,
# `frame_b`. The manager's own word where it gives one, else its frame window's place (twm).
window_frame() {
  local extents
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null || true)
  if [[ $extents =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
    frame_l=${BASH_REMATCH[1]} frame_r=${BASH_REMATCH[2]} frame_t=${BASH_REMATCH[3]} frame_b=${BASH_REMATCH[4]}
    return
  fi
  local top=$window parent root info fx fy fw fh fb
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  for _ in $(seq 10); do
    parent=$(xwininfo -tree -id "$top" | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -z "$parent" ] || [ "$parent" = "$root" ] && break
    top=$parent
  done
  client_area
  info=$(xwininfo -id "$top")
  fx=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  fy=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  fw=$(sed -n 's/^ *Width: *//p' <<<"$info")
  fh=$(sed -n 's/^ *Height: *//p' <<<"$info")
  fb=$(sed -n 's/^ *Border width: *//p' <<<"$info")
  # (xwininfo's corner of a window is outside its border.)
  frame_l=$((win_x - fx)) frame_t=$((win_y - fy))
  frame_r=$((fx + fw + 2 * fb - win_x - win_w)) frame_b=$((fy + fh + 2 * fb - win_y - win_h))
}

# The part of the display windows may take (the manager's panels aside): `work_x`, `work_y`,
# `work_w`, `work_h`.
work_area() {
  local area
  area=$(xprop -root _NET_WORKAREA 2>/dev/null || true)
  if [[ $area =~ =\ *([0-9]+),\ *([0-9]+),\ *([0-9]+),\ *([0-9]+) ]]; then
    work_x=${BASH_REMATCH[1]} work_y=${BASH_REMATCH[2]} work_w=${BASH_REMATCH[3]} work_h=${BASH_REMATCH[4]}
  else
    work_x=0 work_y=0 work_w=$screen_w work_h=$screen_h
  fi
}

# A window: a framed client area, 800 x 600 where the framed window fits the display's usable
# area, else as large as fits with the manager's frame around it, its frame on the display; or
# the size given.
expect_windowed() {  # step [width height]
  client_area
  window_frame
  work_area
  local want=${2:-}x${3:-} frame_w=$((frame_l + frame_r)) frame_h=$((frame_t + frame_b))
  if [ -z "${2:-}" ]; then
    want=$((work_w - frame_w < 800 ? work_w - frame_w : 800))x$((work_h - frame_h < 600 ? work_h - frame_h : 600))
  fi
  [ "${win_w}x$win_h" = "$want" ] || fail "$1: the window's client area is ${win_w}x$win_h, not $want"
  [ $frame_h -gt 0 ] || fail "$1: the window has no frame"
  if [ "$manager" != twm ]; then
    [ $((win_x - frame_l)) -ge 0 ] && [ $((win_y - frame_t)) -ge 0 ] &&
      [ $((win_x + win_w + frame_r)) -le "$screen_w" ] && [ $((win_y + win_h + frame_b)) -le "$screen_h" ] ||
      fail "$1: the window (${win_w}x$win_h at $win_x,$win_y in a frame of $frame_l,$frame_t,$frame_r,$frame_b) is not on the ${screen_w}x$screen_h display"
  fi
  expect_shown "$1"
}

# The client area's corner must be where it was when the window was first seen (`home_x`, `home_y`).
expect_home() {  # step
  client_area
  [ "$win_x,$win_y" = "$home_x,$home_y" ] ||
    fail "$1: the window's client area is at $win_x,$win_y, not at $home_x,$home_y where it was"
}

