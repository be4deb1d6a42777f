#!/bin/sh
# The live display end to end: each case starts an Xvfb server of its own (on
# a display it picks itself), works the program with xdotool as a person
# would, and ends the server by its process id, also on failure. Windows are
# waited for with "xdotool search --sync" (bounded by timeout), never with
# fixed sleeps.
#
# usage: live_test.sh <case> <make_demo> <run_demo> <ferrimo> <live_compare> <live_sample_dialog>
#   run           path dialog: Browse, the demo's 1.x folder chosen in the folder
#                 browser, OK; the Instruments tab; Import Checked; Enter in the
#                 result box; a screenshot; Close. The program exits 0, its
#                 "user/instr.bin" is the scripted run's byte for byte, and the
#                 main window's caption and tabs on the screen are those of the
#                 headless snapshot of that state.
#   combo         the sample dialog's drop-down list: opened and its second row
#                 chosen with clicks, then OK (the program's exit code says the row)
#   scroll        the sample dialog's list box of forty rows: its thumb dragged
#                 past the end shows the last row, the wheel scrolls three rows a
#                 notch, a held arrow repeats, each click of a double click counts
#                 (the dialog's Help prints the first row shown)
#   window        the main window dragged by its caption (no window manager runs),
#                 the result box then centred on it; minimised to its bar and
#                 restored from it; closed
#   no_display    FERRIMO_DISPLAY=live without DISPLAY, and on an 8-bit display: one
#                 line each, exit code 1
#   display_lost  a second live program beside the first ends with 2 and says
#                 why; the server ends under the program: exit code 1, the lock free
# Exit code 77 (skipped) when Xvfb, xdotool or xwd is missing. Screenshots go
# into the folder the test runs in (the build's "live/"): the run case's
# window as "run-window.png", and the screen of a case that fails as
# "<case>-failed.png".
set -u
case=$1
make_demo=$2
run_demo=$3
ferrimo=$4
compare=$5
sample=$6

for tool in Xvfb xdotool xwd timeout; do
  command -v "$tool" >/dev/null 2>&1 || { echo "live test: $tool is missing (make test installs it)"; exit 77; }
done

dir=$(mktemp -d)
xpid=""
ppid_=""
cleanup() {
  [ -n "$ppid_" ] && kill "$ppid_" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null && wait "$xpid" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
# A private runtime folder: the single-instance lock of a program running
# elsewhere on the machine stays out of the way.
FERRIMO_RUNTIME_DIR="$dir/runtime"
export FERRIMO_RUNTIME_DIR

shots=$(pwd)

# The screen as a PNG in the folder of the screenshots.
save_screen() {
  [ -n "$xpid" ] && xwd -silent -root >"$dir/screen.xwd" 2>/dev/null &&
    "$compare" --png "$dir/screen.xwd" "$shots/$1" 2>/dev/null
}

fail() {
  echo "live test ($case): $*"
  save_screen "$case-failed.png" && echo "the screen: $shots/$case-failed.png"
  for f in "$dir"/out.txt "$dir"/err.txt; do
    [ -s "$f" ] && { echo "--- $(basename "$f")"; cat "$f"; }
  done
  exit 1
}

# Xvfb writes the number of the display it took to the pipe once it accepts
# connections.
# The screen is 1024 x 768 at 24 bits, or at the depth given.
start_x() {
  mkfifo "$dir/display" || fail "cannot make a pipe"
  Xvfb -displayfd 3 -screen 0 "1024x768x${1:-24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xpid=$!
  read -r number <"$dir/display" || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
  DISPLAY=":$number"
  export DISPLAY
}

# The first visible window whose name is the pattern (a regular expression),
# or of that class with --classname; fails when none shows within 30 seconds.
wait_window() {
  what=--name
  [ "$1" = --classname ] && { what=--classname; shift; }
  id=$(timeout 30 xdotool search --sync --onlyvisible "$what" "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$id" ] && echo "$id"
}

# Clicks at a point of a window (coordinates from its top-left corner, frame
# and caption included: the pixels of its framebuffer). The server takes the
# fake motion and the fake press in order, so the press lands at the point.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
double_click() { xdotool mousemove --window "$1" "$2" "$3" click --repeat 2 --delay 20 1; }

# Repeats a check until it holds (30 seconds at most): what the program does
# with input shows once it has handled it. The shell expands the arguments
# once, before the first try: a check that reads what changes is a function
# (or a command such as grep) that reads it itself on each try.
until_true() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 300 ] || return 1
    sleep 0.1
  done
}

no_window() { [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null)" ]; }

# The program live on a fresh demo in $dir/$1 (drive E on its disc).
start_ferrimo() {
  "$make_demo" "$dir/$1" >/dev/null || fail "make_demo failed"
  (cd "$dir/$1/work" && FERRIMO_DISPLAY=live FERRIMO_DRIVES="E=../disc" exec "$ferrimo") >"$dir/out.txt" 2>"$dir/err.txt" &
  ppid_=$!
}

# Waits for the program and checks its exit code.
expect_exit() {
  wait "$ppid_"
  code=$?
  ppid_=""
  [ "$code" -eq "$1" ] || fail "the program ended with $code, not $1"
}

# The path dialog: Browse, then in the folder browser ".." (a double click,
# from the working folder up to the demo), "v1" and OK; then OK.
choose_v1_folder() {
  path=$(wait_window 'Ferrimo \(version 1\.1\)') || fail "the path dialog did not show"
  click "$path" 51 114                 # Browse
  browser=$(wait_window 'Browse for Folder') || fail "the folder browser did not show"
  double_click "$browser" 21 115       # row 0: ".."
  click "$browser" 21 141              # row 2: "v1" (after "..", "disc")
  click "$browser" 217 278             # OK
  # The path dialog's OK lies under the browser until the program has closed
  # it: a click sent sooner goes to the browser (or nowhere) on a busy machine.
  until_true no_window 'Browse for Folder' || fail "the folder browser did not close"
  click "$path" 346 163                # OK of the path dialog
}

case $case in
run)
  # The scripted run of the same demo: the reference file and snapshot.
  "$make_demo" "$dir/scripted" >/dev/null || fail "make_demo failed"
  "$run_demo" "$dir/scripted" >"$dir/scripted.txt" 2>&1 || fail "run_demo failed: $(cat "$dir/scripted.txt")"
  start_x
  start_ferrimo live
  choose_v1_folder
  main=$(wait_window 'Noctivue Importer \(version 1\.1\)') || fail "the main window did not show"
  click "$main" 117 42                 # the "Instruments" tab
  click "$main" 383 286                # Import Checked
  wait_window 'Ferrimo Message' >/dev/null || fail "the result box did not show"
  click "$main" 383 286                # the box disables the window: this click goes nowhere
  xdotool key Return
  until_true no_window 'Ferrimo Message' || fail "the result box stayed open"
  # The window as the X server shows it against the headless snapshot of the
  # same state, taken again until the program has presented it: its caption
  # and the four tab captions (below them the focus differs: the result box
  # took it here, the script answered its box without one).
  shot() {
    xwd -silent -id "$main" >"$dir/shot.xwd" &&
      "$compare" "$dir/shot.xwd" 0 0 "$dir/scripted/05-instruments-imported.png" 0 0 465 56 2>"$dir/compare.txt"
  }
  until_true shot || fail "the window on the screen is not the headless snapshot: $(cat "$dir/compare.txt")"
  "$compare" --png "$dir/shot.xwd" "$shots/run-window.png"
  click "$main" 303 357                # Close
  expect_exit 0
  [ "$(grep -c '^\[box\]' "$dir/out.txt")" -eq 1 ] &&
    grep -q '^\[box\] Ferrimo Message: Imported 3 of 3, 0 skipped$' "$dir/out.txt" ||
    fail "not the one result box expected"
  # The scripted run goes on to the Logs tab, which adds binoculars at the
  # end of the store: the live records are those the scripted store begins
  # with (the 4-byte header, with its count, aside).
  live_size=$(wc -c <"$dir/live/work/user/instr.bin")
  head -c "$live_size" "$dir/scripted/work/user/instr.bin" | tail -c +5 >"$dir/scripted-instr.bin"
  tail -c +5 "$dir/live/work/user/instr.bin" | cmp - "$dir/scripted-instr.bin" ||
    fail "user/instr.bin differs from the scripted run's"
  ;;
combo)
  start_x
  (FERRIMO_DISPLAY=live exec "$sample") >"$dir/out.txt" 2>"$dir/err.txt" &
  ppid_=$!
  dialog=$(wait_window 'Sample Controls') || fail "the sample dialog did not show"
  click "$dialog" 140 253              # the "Experience" drop-down list
  list=$(wait_window --classname ComboLBox) || fail "the drop-down list did not open"
  click "$list" 20 20                  # its second row
  click "$dialog" 211 326              # OK
  expect_exit 11                       # 10 + row 1
  ;;
scroll)
  start_x
  (FERRIMO_DISPLAY=live exec "$sample") >"$dir/out.txt" 2>"$dir/err.txt" &
  ppid_=$!
  dialog=$(wait_window 'Sample Controls') || fail "the sample dialog did not show"
  until_true grep -q '^list ' "$dir/out.txt" || fail "the list's place was not printed"
  # shellcheck disable=SC2046
  set -- $(grep '^list ' "$dir/out.txt")
  left=$2 top=$3 right=$4 bottom=$5
  bar=$((right - 9))                   # the middle of the bar in the list's frame
  # The first row shown, as the dialog's Help prints it, into $first. Called
  # as a command of its own, not in a command substitution, so that its fail
  # ends the test. The lines are counted anew on each try: the program prints
  # once it has handled the click, which on a busy machine is after the click
  # has returned.
  top_lines() { grep -c '^top ' "$dir/out.txt"; }
  more_top_lines() { [ "$(top_lines)" -gt "$1" ]; }
  shown() {
    lines=$(top_lines)
    click "$dialog" 348 326            # Help
    until_true more_top_lines "$lines" || fail "Help printed nothing within 30 seconds of its click ($1)"
    first=$(grep '^top ' "$dir/out.txt" | tail -n 1 | cut -d ' ' -f 2)
  }
  # The thumb, just below the up arrow, dragged past the list and the screen: the last rows.
  xdotool mousemove "$bar" $((top + 1 + 16 + 4)) mousedown 1 mousemove "$bar" $((top + 40)) \
    mousemove "$bar" $((bottom + 100)) mousemove "$bar" 767 mouseup 1
  shown "after the thumb's drag"
  [ "$first" -eq 33 ] || fail "the thumb dragged to the end does not show the last row (first row $first)"
  # The wheel over the focused list: three rows a notch.
  xdotool mousemove $((left + 20)) $((top + 8)) click 1 click --repeat 2 --delay 50 4
  shown "after the wheel"
  [ "$first" -eq 27 ] || fail "two notches of the wheel do not scroll six rows (first row $first)"
  # The up arrow held for a second and a half: the rows repeat.
  xdotool mousemove "$bar" $((top + 9)) mousedown 1 sleep 1.5 mouseup 1
  shown "after the held arrow"
  held=$first
  [ "$held" -le 22 ] || fail "the held arrow did not repeat (first row $held)"
  # Two clicks of a double click on the down arrow: two rows.
  xdotool mousemove "$bar" $((bottom - 9)) click --repeat 2 --delay 60 1
  shown "after the double click"
  [ "$first" -eq $((held + 2)) ] || fail "a double click on the arrow did not scroll two rows (first row $first)"
  click "$dialog" 210 326              # OK
  expect_exit 10
  ;;
window)
  start_x
  start_ferrimo live
  choose_v1_folder
  main=$(wait_window 'Noctivue Importer \(version 1\.1\)') || fail "the main window did not show"
  # shellcheck disable=SC2046
  set -- $(xdotool getwindowgeometry --shell "$main" | sed -n 's/^[XY]=//p')
  x0=$1 y0=$2
  # The caption dragged 150 pixels left and 100 up (screen coordinates after the press).
  xdotool mousemove --window "$main" 200 10 mousedown 1 mousemove $((x0 + 150)) $((y0 + 40)) \
    mousemove $((x0 + 50)) $((y0 - 90)) mouseup 1
  moved() {
    # shellcheck disable=SC2046
    set -- $(xdotool getwindowgeometry --shell "$main" | sed -n 's/^[XY]=//p')
    [ "$1" -eq $((x0 - 150)) ] && [ "$2" -eq $((y0 - 100)) ]
  }
  until_true moved || fail "the caption's drag did not move the window"
  click "$main" 117 42                 # the "Instruments" tab
  click "$main" 383 286                # Import Checked
  box=$(wait_window 'Ferrimo Message') || fail "the result box did not show"
  # shellcheck disable=SC2046
  set -- $(xdotool getwindowgeometry --shell "$box" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p')
  bx=$(($1 + $3 / 2)) by=$(($2 + $4 / 2))
  # shellcheck disable=SC2046
  set -- $(xdotool getwindowgeometry --shell "$main" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=//p')
  mx=$(($1 + $3 / 2)) my=$(($2 + $4 / 2))
  [ $((bx - mx)) -ge -1 ] && [ $((bx - mx)) -le 1 ] && [ $((by - my)) -ge -1 ] && [ $((by - my)) -le 1 ] ||
    fail "the box is centred at ($bx, $by), the moved window at ($mx, $my)"
  xdotool key Return
  until_true no_window 'Ferrimo Message' || fail "the result box stayed open"
  # Minimised (the box left of the close box): the window leaves the screen and its bar shows.
  click "$main" 435 11
  bar=$(wait_window --classname LiveMinimized) || fail "the minimised bar did not show"
  only_bar() { [ -z "$(xdotool search --onlyvisible --name 'Noctivue Importer' | grep -v "^$bar\$")" ]; }
  until_true only_bar || fail "the minimised window stayed on the screen"
  click "$bar" 60 12                   # restores it
  restored() { xdotool search --onlyvisible --name 'Noctivue Importer' | grep -q "^$main\$"; }
  until_true restored || fail "the window did not come back from its bar"
  [ -z "$(xdotool search --onlyvisible --classname LiveMinimized)" ] || fail "the bar stayed after the restore"
  click "$main" 303 357                # Close
  expect_exit 0
  ;;
no_display)
  (cd "$dir" && env -u DISPLAY FERRIMO_DISPLAY=live "$ferrimo" >"$dir/out.txt" 2>"$dir/err.txt")
  code=$?
  [ "$code" -eq 1 ] || fail "the program ended with $code, not 1"
  [ "$(cat "$dir/err.txt")" = "ferrimo: no X display for the live window (set DISPLAY)" ] ||
    fail "not the one line expected on standard error"
  [ ! -s "$dir/out.txt" ] || fail "the program printed something"
  # A display that opens but has no visual the live window can draw with.
  start_x 8
  (cd "$dir" && FERRIMO_DISPLAY=live "$ferrimo" >"$dir/out.txt" 2>"$dir/err.txt")
  code=$?
  [ "$code" -eq 1 ] || fail "on an 8-bit display the program ended with $code, not 1"
  [ "$(cat "$dir/err.txt")" = \
    "ferrimo: no X display for the live window (the display offers no true-colour visual of 24 or 32 bits)" ] ||
    fail "not the one line expected on standard error for an 8-bit display"
  ;;
display_lost)
  start_x
  start_ferrimo live
  choose_v1_folder
  wait_window 'Noctivue Importer \(version 1\.1\)' >/dev/null || fail "the main window did not show"
  # A second live program beside it shows no window: it ends with 2 and says
  # why, so that `make live` fails where a person would see nothing.
  (cd "$dir/live/work" && FERRIMO_DISPLAY=live FERRIMO_DRIVES="E=../disc" "$ferrimo") >"$dir/out2.txt" 2>"$dir/err2.txt"
  code=$?
  [ "$code" -eq 2 ] || fail "a second live program ended with $code, not 2"
  grep -q "another Ferrimo is running" "$dir/err2.txt" || fail "a second live program did not say why it ended"
  kill "$xpid"
  wait "$xpid" 2>/dev/null
  xpid=""
  expect_exit 1
  [ -f "$dir/live/work/ferrimo.log" ] || fail "the import log was never opened"
  # The lock is free: a scripted run starts and cancels the path dialog (a
  # program that found the lock held would end at once, its step unused).
  echo 'click PathDlg 2' >"$dir/cancel.txt"
  (cd "$dir/live/work" && FERRIMO_DRIVES="E=../disc" "$ferrimo" "$dir/cancel.txt") >"$dir/out.txt" 2>"$dir/err.txt" ||
    fail "a second run did not start after the first"
  ;;
*)
  echo "live test: unknown case $case"
  exit 2
  ;;
esac
echo "live $case ok"
