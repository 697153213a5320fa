#!/usr/bin/env bash
# The Windows program: builds treskavine.exe with mingw-w64, runs its unit
# tests under wine, runs it end to end under wine in tmux beside the POSIX
# program on the same data and keys, and packs treskavine-windows.zip.
#
# End to end, each scenario gives both programs a copy of one data set from
# the data maker. The POSIX program reads its keys from a pipe (its stream
# console); the Windows program gets them typed into its console by tmux.
# Wherever both wait for input, their screens (80 x 25, as tmux shows them)
# must match row by row, cursor included, and at the end their exit statuses
# and the data files must be the same, byte for byte. The backup folder's
# name holds the local time of each run, so it is masked in the screens and
# its files are compared inside it; the change report in it is compared
# without its lines of the time and of the data path.
#
# The typed paths are the same for both programs: "P" is the current
# directory of drive P on Windows and the folder P on POSIX; "Q:PAF" is
# Q:\PAF\ on Windows and the folder "Q:PAF" on POSIX. Drives P and Q are
# folders of the scratch directory, mapped in the wine prefix.
#
# Environment: TRESKAVINE_POSIX_BUILD (default build) and
# TRESKAVINE_WINDOWS_BUILD (default build-windows) are the build folders;
# TRESKAVINE_KEEP_WORK=1 keeps the scratch directory for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
posix_build=${TRESKAVINE_POSIX_BUILD:-build}
windows_build=${TRESKAVINE_WINDOWS_BUILD:-build-windows}
jobs=$(nproc)

# --- Packages -------------------------------------------------------------

scripts/install-deps.sh g++-mingw-w64-x86-64 wine wine64 tmux zip groff-base
if command -v wine64 >/dev/null; then
  wine=$(command -v wine64)
elif [[ -x /usr/lib/wine/wine64 ]]; then
  wine=/usr/lib/wine/wine64
else
  wine=$(command -v wine)
fi

# --- Builds ---------------------------------------------------------------

cmake -S . -B "$posix_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESKAVINE_WERROR=ON >/dev/null
cmake --build "$posix_build" -j"$jobs" --target treskavine make_paf_data
cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESKAVINE_TESTS=ON -DTRESKAVINE_WERROR=ON >/dev/null
cmake --build "$windows_build" -j"$jobs"
posix_program=$root/$posix_build/treskavine
data_maker=$root/$posix_build/tools/make_paf_data
exe=$root/$windows_build/treskavine.exe

dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | sort | tr '\n' ' ')
if [[ $dlls != "KERNEL32.dll msvcrt.dll " ]]; then
  echo "treskavine.exe needs more than KERNEL32.dll and msvcrt.dll: $dlls" >&2
  exit 1
fi

# --- Scratch space and a wine prefix of its own ---------------------------

work=$(mktemp -d /tmp/treskavine-windows.XXXXXX)
sock=treskavine-windows-$$
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" LANG=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  tmux -L "$sock" kill-server 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  if [[ -n ${TRESKAVINE_KEEP_WORK:-} ]]; then
    echo "The scratch directory is kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
"$wine" wineboot.exe --init >/dev/null 2>&1
mkdir -p "$work/drive-p" "$work/drive-q"
ln -s "$work/drive-p" "$WINEPREFIX/dosdevices/p:"
ln -s "$work/drive-q" "$WINEPREFIX/dosdevices/q:"

# --- Unit tests -------------------------------------------------------------

failures=0
echo "== unit tests under wine"
if ! (cd "$work" && "$wine" "$root/$windows_build/tests/treskavine_tests.exe" --gtest_brief=1); then
  echo "FAIL: unit tests under wine" >&2
  failures=$((failures + 1))
fi

# --- End to end -------------------------------------------------------------

tm() { tmux -L "$sock" "$@"; }
tm -f /dev/null new-session -d -s idle -x 80 -y 25
tm set -g status off
tm set -g default-size 80x25

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The pane as 25 rows, the backup folder's time masked.
screen_of() {
  tm capture-pane -p -t "$1" |
    sed -E 's/treskavine-backup-[0-9]{8}-[0-9]{6}/treskavine-backup-YYYYMMDD-HHMMSS/'
}
cursor_of() { tm display -p -t "$1" '#{cursor_x},#{cursor_y}'; }
# The exit status of the program in session `$1`, once it has ended (the
# pane lives on with a silent sleep, so that its screen stays as it was).
status_file() { echo "$work/$scenario.$1.status"; }
exit_status() { cat "$(status_file "$1")" 2>/dev/null || true; }

# Waits until the pane shows `text` and then stops changing.
wait_for() {
  local session=$1 text=$2 deadline=$((SECONDS + 60)) last="" now
  until screen_of "$session" | grep -qF -- "$text"; do
    if ((SECONDS > deadline)); then
      fail "$session never showed: $text"
      screen_of "$session" >&2
      return 1
    fi
    sleep 0.1
  done
  while now=$(screen_of "$session")$(cursor_of "$session"); [[ $now != "$last" ]]; do
    last=$now
    sleep 0.4
  done
}

wait_for_end() {
  local session=$1 deadline=$((SECONDS + 60))
  until [[ -n $(exit_status "$session") ]]; do
    if ((SECONDS > deadline)); then
      fail "$session did not end"
      return 1
    fi
    sleep 0.1
  done
}

# Both programs wait at the same point: the screens and cursors must match.
compare_screens() {
  local label=$1 posix windows
  posix=$(screen_of posix)
  windows=$(screen_of windows)
  if [[ $posix != "$windows" ]]; then
    fail "$scenario, $label: the screens differ (< POSIX, > Windows)"
    diff <(echo "$posix") <(echo "$windows") >&2 || true
  fi
  if [[ $(cursor_of posix) != $(cursor_of windows) ]]; then
    fail "$scenario, $label: cursor $(cursor_of posix) on POSIX, $(cursor_of windows) on Windows"
  fi
}

# One step: bytes for the POSIX program's pipe, keys for tmux to type into
# the Windows console, the text both screens then show.
step() {
  local bytes=$1 text=$2
  shift 2
  printf '%b' "$bytes" >&"$keys"
  tm send-keys -t windows "$@"
  wait_for posix "$text"
  wait_for windows "$text"
  compare_screens "after $text"
}

# A line typed and Enter.
step_line() {
  local line=$1 text=$2
  printf '%s\n' "$line" >&"$keys"
  tm send-keys -t windows -l "$line"
  tm send-keys -t windows Enter
  wait_for posix "$text"
  wait_for windows "$text"
  compare_screens "after $text"
}

# Waits until the pane no longer shows `text`.
wait_until_gone() {
  local session=$1 text=$2 deadline=$((SECONDS + 60))
  while screen_of "$session" | grep -qF -- "$text"; do
    if ((SECONDS > deadline)); then
      fail "$session still shows: $text"
      return 1
    fi
    sleep 0.1
  done
  sleep 0.4
}

# Starts both programs; `posix_cwd` holds the typed path as a folder.
start_scenario() {
  scenario=$1
  local posix_cwd=$2
  mkfifo "$work/$scenario.keys"
  tm new-session -d -s posix -x 80 -y 25 -c "$posix_cwd" \
    "'$posix_program' < '$work/$scenario.keys'; echo \$? > '$(status_file posix)'; exec sleep 86400"
  exec {keys}>"$work/$scenario.keys"
  tm new-session -d -s windows -x 80 -y 25 -c "$work" \
    "'$wine' '$exe'; echo \$? > '$(status_file windows)'; exec sleep 86400"
  wait_for posix "Press <ENTER> to continue"
  wait_for windows "Press <ENTER> to continue"
  compare_screens "the title"
}

end_scenario() {
  local expected_status=$1
  exec {keys}>&-
  wait_for_end posix
  wait_for_end windows
  local posix_status windows_status
  posix_status=$(exit_status posix)
  windows_status=$(exit_status windows)
  [[ $posix_status == "$expected_status" ]] ||
    fail "$scenario: the POSIX program ended with $posix_status, not $expected_status"
  [[ $windows_status == "$expected_status" ]] ||
    fail "$scenario: the Windows program ended with $windows_status, not $expected_status"
  tm kill-session -t posix
  tm kill-session -t windows
}

# The data directories of both runs hold the same files, byte for byte; the
# backup folders' names differ in their time only.
files_of() {
  local backup
  backup=$(cd "$1" && find . -maxdepth 1 -type d -name 'treskavine-backup-*' -printf '%f')
  (cd "$1" && find . -type f | sed "s|^\./$backup/|./BACKUP/|" | sort)
}
backup_of() { (cd "$1" && find . -maxdepth 1 -type d -name 'treskavine-backup-*' -printf '%f'); }
compare_data() {
  local posix_dir=$1 windows_dir=$2 posix_files windows_files file
  posix_files=$(files_of "$posix_dir")
  windows_files=$(files_of "$windows_dir")
  if [[ $posix_files != "$windows_files" ]]; then
    fail "$scenario: the data directories hold other files (< POSIX, > Windows)"
    diff <(echo "$posix_files") <(echo "$windows_files") >&2 || true
    return 0
  fi
  local posix_file windows_file
  while read -r file; do
    posix_file=$posix_dir/${file/BACKUP/$(backup_of "$posix_dir")}
    windows_file=$windows_dir/${file/BACKUP/$(backup_of "$windows_dir")}
    if [[ $file == */changes.txt ]]; then
      # The change report names the run's time and the data path as typed
      # and tidied, which the rules of each system make differ.
      diff <(grep -v '^Run: \|^Data directory: ' "$posix_file") \
        <(grep -v '^Run: \|^Data directory: ' "$windows_file") >&2 ||
        fail "$scenario: $file differs"
    elif ! cmp -s "$posix_file" "$windows_file"; then
      fail "$scenario: $file differs"
    fi
  done <<<"$posix_files"
}

# Makes a data set into `$work/$1.data` and copies it to the places given.
make_data() {
  local name=$1
  shift
  "$data_maker" "$work/$name.data" --edge-cases --names 400 --individuals 300 \
    --marriages 120 --seed 8 >/dev/null
  local place
  for place in "$@"; do
    mkdir -p "$place"
    cp -p "$work/$name.data"/* "$place/"
  done
}

# The menu with one edit of each pair: the county term added (counties at
# level 2, 3, 2), state names to codes (states at level 3, 4, 3), USA at
# level four; then processing, and the exit.
every_edit_on_first_of_pairs() {
  step '1' "Counties entered in 2 or 3 ?" -l 1
  step '2' "What level are your christening" -l 2
  step '3' "What level are your burial" -l 3
  step '2' "Enter number of your next choice." -l 2
  step '3' "States entered in 3 or 4 ?" -l 3
  step '3' "What level are your christening" -l 3
  step '4' "What level are your burial" -l 4
  step '3' "Enter number of your next choice." -l 3
  step '5' "* 5>" -l 5
  step '7' "Press <ENTER> to exit to DOS" -l 7
}

# The other edit of each pair: the county term deleted, codes to state
# names, USA removed.
every_edit_on_second_of_pairs() {
  step '2' "Counties entered in 2 or 3 ?" -l 2
  step '3' "What level are your christening" -l 3
  step '3' "What level are your burial" -l 3
  step '3' "Enter number of your next choice." -l 3
  step '4' "States entered in 3 or 4 ?" -l 4
  step '4' "What level are your christening" -l 4
  step '3' "What level are your burial" -l 3
  step '4' "Enter number of your next choice." -l 4
  step '6' "* 6>" -l 6
  step '7' "Press <ENTER> to exit to DOS" -l 7
}

echo "== end to end: a drive letter alone, every edit on"
mkdir -p "$work/a/posix"
make_data a "$work/a/posix/P" "$work/drive-p"
start_scenario drive-letter "$work/a/posix"
step '\n' "Press <^P>rocede to continue" Enter
step '\x10' "Enter drive:\\path\\  of PAF data files" C-p
# Line editing, on the Windows console only (the pipe has none): a line
# erased with Esc leaves the prompt as the POSIX program shows it, and a
# character erased with Backspace leaves the line that the pipe gives.
tm send-keys -t windows -l "wrong"
wait_for windows "data files wrong"
tm send-keys -t windows Escape
wait_until_gone windows "wrong"
compare_screens "a line erased with Esc"
tm send-keys -t windows -l "PX"
wait_for windows "data files PX"
tm send-keys -t windows BSpace
wait_until_gone windows "data files PX"
step 'P\n' "Enter the number of your choice." Enter
every_edit_on_first_of_pairs
step '\n' "Press <ENTER> to exit to DOS" Enter
end_scenario 0
compare_data "$work/a/posix/P" "$work/drive-p"

echo "== end to end: a drive and a folder without backslashes, every edit on"
mkdir -p "$work/b/posix"
make_data b "$work/b/posix/Q:PAF" "$work/drive-q/PAF"
start_scenario drive-and-folder "$work/b/posix"
step '\n' "Press <^P>rocede to continue" Enter
step '\x10' "Enter drive:\\path\\  of PAF data files" C-p
step_line 'Q:PAF' "Enter the number of your choice."
every_edit_on_second_of_pairs
step '\n' "Press <ENTER> to exit to DOS" Enter
end_scenario 0
compare_data "$work/b/posix/Q:PAF" "$work/drive-q/PAF"

echo "== end to end: Ctrl-C in the edit menu"
rm -rf "$work/drive-p"/*
mkdir -p "$work/c/posix"
make_data c "$work/c/posix/P" "$work/drive-p"
start_scenario ctrl-c "$work/c/posix"
step '\n' "Press <^P>rocede to continue" Enter
step '\x10' "Enter drive:\\path\\  of PAF data files" C-p
step_line P "Enter the number of your choice."
printf '\x03' >&"$keys"
tm send-keys -t windows C-c
wait_for_end posix
wait_for_end windows
compare_screens "Ctrl-C"
end_scenario 255
compare_data "$work/c/posix/P" "$work/drive-p"
compare_data "$work/c.data" "$work/drive-p"

echo "== end to end: keys without a character at the warning screen"
# F1 is 0, 59: ignored. Page Down is 0, 81, and 81 is the code of Q, which
# the warning screen takes as DOS did: the run quits.
mkdir -p "$work/e/posix"
start_scenario keys-without-characters "$work/e/posix"
step '\n' "Press <^P>rocede to continue" Enter
step '\0;' "Press <^P>rocede to continue" F1
step '\0Q' "User Terminated" NPage
step '\n' "Press <ENTER> to exit to DOS" Enter
end_scenario 0

echo "== end to end: no console, input and output redirected, every edit on"
scenario=redirected
mkdir -p "$work/d/posix" "$work/d/windows"
make_data d "$work/d/posix/data" "$work/d/windows/data"
# "./data" is the folder data under both rules: POSIX makes it "./data/", DOS "./\data\".
printf '\n\x10./data\n1232\n3343\n5\n7\n' >"$work/d/keys"
(cd "$work/d/posix" && "$posix_program" <"$work/d/keys" >"$work/d/posix.out") ||
  fail "redirected: the POSIX program ended with $?"
(cd "$work/d/windows" && "$wine" "$exe" <"$work/d/keys" >"$work/d/windows.out") ||
  fail "redirected: the Windows program ended with $?"
mask_time() { sed -E 's/treskavine-backup-[0-9]{8}-[0-9]{6}/treskavine-backup-YYYYMMDD-HHMMSS/' "$1"; }
cmp -s <(mask_time "$work/d/posix.out") <(mask_time "$work/d/windows.out") ||
  fail "redirected: the Windows program wrote other bytes than the POSIX one"
compare_data "$work/d/posix/data" "$work/d/windows/data"

# --- The zip ------------------------------------------------------------------

package=$work/package
mkdir -p "$package"
x86_64-w64-mingw32-strip -o "$package/treskavine.exe" "$exe"
cp README.md "$package/README.md"
if [[ -f man/treskavine.1 ]]; then
  # Plain text with CR LF line ends, for Notepad.
  groff -man -Tascii -P-cbou man/treskavine.1 | sed 's/$/\r/' >"$package/treskavine.txt"
fi
rm -f "$windows_build/treskavine-windows.zip"
(cd "$package" && zip -q -X "$root/$windows_build/treskavine-windows.zip" ./*)
echo "== $windows_build/treskavine-windows.zip: $(cd "$package" && echo ./*)"
# Fault injection is test machinery: the shipped program holds none of it.
if strings -a "$package/treskavine.exe" | grep -q TRESKAVINE_FAULT; then
  fail "the zip's treskavine.exe holds fault injection (TRESKAVINE_FAULT)"
fi

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "All Windows checks passed."
