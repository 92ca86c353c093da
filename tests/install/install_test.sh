#!/usr/bin/env bash
# Installs the build folder $1 into a temporary prefix and runs the installed
# programs from there: the layout, zentyr-calc --check on the installed data,
# and the desktop program (offscreen) keeping its files under XDG_DATA_HOME.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/zentyr bin/zentyr-calc share/zentyr/Data/Ships.dat share/zentyr/Data/Categories.dat \
         share/zentyr/Icons/TrueColor share/zentyr/FAQ.txt share/applications/zentyr.desktop \
         share/icons/hicolor/scalable/apps/zentyr.svg; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ ! -e "$prefix/bin/Data" ] || fail "the data pack is installed beside the programs"
grep -q '^Exec=zentyr$' "$prefix/share/applications/zentyr.desktop" || fail "desktop entry Exec"

# The calculator finds the installed data and writes no file.
export HOME=$tmp/home
mkdir -p "$HOME"
unset XDG_DATA_HOME ZENTYR_HOME
out=$("$prefix/bin/zentyr-calc" --check) || fail "zentyr-calc --check: $out"
grep -q "^Ships: .* in .* classes" <<<"$out" || fail "zentyr-calc --check printed: $out"
[ -z "$(find "$HOME" -type f)" ] || fail "zentyr-calc --check wrote into HOME: $(find "$HOME" -type f)"

# The desktop program starts offscreen, closes on SIGTERM as on its close
# button, and writes its first config.ini into the user folder, not the prefix.
export XDG_DATA_HOME=$tmp/xdg
QT_QPA_PLATFORM=offscreen "$prefix/bin/zentyr" >"$tmp/zentyr.log" 2>&1 &
pid=$!
sleep 3
kill -TERM "$pid"
status=0
for _ in $(seq 1 120); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fail "zentyr did not close on SIGTERM"; fi
wait "$pid" || status=$?
[ "$status" -eq 0 ] || fail "zentyr ended with status $status: $(cat "$tmp/zentyr.log")"
[ -f "$XDG_DATA_HOME/zentyr/config.ini" ] || fail "no config.ini in XDG_DATA_HOME/zentyr: $(find "$tmp/xdg" 2>/dev/null)"
[ ! -e "$prefix/share/zentyr/config.ini" ] || fail "config.ini written into the installed data folder"

# Ends process $1 with SIGTERM within a minute and checks its status is $2.
term_and_wait() {
  local pid=$1 want=$2 status=0
  kill -TERM "$pid"
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fail "zentyr ($3) did not end on SIGTERM"; fi
  wait "$pid" || status=$?
  [ "$status" -eq "$want" ] || fail "zentyr ($3) ended with status $status: $(cat "$tmp/zentyr.log")"
}
lock=$XDG_DATA_HOME/zentyr/.zentyr.lock
# Waits until a running copy holds the user folder's lock.
wait_for_lock() {
  for _ in $(seq 1 120); do
    flock -n "$lock" true 2>/dev/null || return 0
    sleep 0.5
  done
  fail "the first copy never took the lock of its user folder"
}

# SIGTERM while the start-up message is open (a damaged config.ini is set
# aside and told) still ends the program.
printf 'Main_X=1\r\n\0' >"$XDG_DATA_HOME/zentyr/config.ini"
QT_QPA_PLATFORM=offscreen "$prefix/bin/zentyr" >"$tmp/zentyr.log" 2>&1 &
pid=$!
wait_for_lock
sleep 2
term_and_wait "$pid" 0 "start-up message"
[ -f "$XDG_DATA_HOME/zentyr/config.ini.damaged" ] || fail "the damaged config.ini was not set aside"

# A second copy on the same folder is asked whether to run read-only; a
# SIGTERM while it asks ends it (as No would), and it wrote nothing.
QT_QPA_PLATFORM=offscreen "$prefix/bin/zentyr" >"$tmp/zentyr.log" 2>&1 &
first=$!
wait_for_lock
QT_QPA_PLATFORM=offscreen "$prefix/bin/zentyr" >"$tmp/second.log" 2>&1 &
second=$!
sleep 3
kill -0 "$second" 2>/dev/null || fail "the second copy did not wait for its question: $(cat "$tmp/second.log")"
term_and_wait "$second" 0 "second copy"
kill -0 "$first" 2>/dev/null || fail "the first copy ended with the second"
term_and_wait "$first" 0 "first copy"

# An installed program without HOME and XDG_DATA_HOME refuses to start and
# writes nothing into its installed data.
(unset HOME XDG_DATA_HOME; QT_QPA_PLATFORM=offscreen exec "$prefix/bin/zentyr") >"$tmp/zentyr.log" 2>&1 &
pid=$!
sleep 2
term_and_wait "$pid" 0 "no HOME"
[ -z "$(find "$prefix/share/zentyr" -newer "$lock" -type f)" ] || fail "files written into the installed data: $(find "$prefix/share/zentyr" -newer "$lock" -type f)"
echo "install layout and installed programs: ok"
