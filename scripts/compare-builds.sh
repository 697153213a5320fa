#!/usr/bin/env bash
# Compares two builds of the program: both run the same dialogues on the same
# data sets, and their screens (the bytes a piped run writes, standard error
# and exit status included) and the files they leave must be the same. The
# data sets are written by both builds' data maker too, and those files must
# be the same byte for byte.
#
#   scripts/compare-builds.sh [--quick] [-j N] BEFORE AFTER
#
# BEFORE and AFTER are each a build directory (holding treskavine and
# tools/make_paf_data) or the program itself, with make_paf_data in the same
# folder or in its tools/. Keep a copy of the old binaries before rebuilding:
#
#   mkdir -p /tmp/before && cp build/treskavine build/tools/make_paf_data /tmp/before/
#   ... change and rebuild ...
#   scripts/compare-builds.sh /tmp/before build
#
# Every sound data set is run with every combination of the edits and their
# place levels (county edit none, 1 or 2, each with the 8 answers of the three
# level questions; the same for the state edit; USA edit none, 5 or 6), and
# with menu dialogues that toggle, replace and mistype; every data set with a
# bad input with a few dialogues; after each run --check of the directory,
# and after some a --restore of the backup. --quick keeps, of the level
# answers, all-low, all-high and one mix.
#
# What differs by the clock alone is made equal before comparing: backup
# folder names (the n-th of a directory, in name order, becomes BACKUP-n),
# times "YYYY-MM-DD HH:MM:SS" in the screens and the text files, and the
# values the progress display draws before the last one of each counter. Exits 0 when
# everything is the same, 1 with the differences listed (kept under the work
# folder) otherwise, 2 for a wrong argument.
set -uo pipefail

# --- One job, run by xargs in a child: "--job LINE" of the job list. ---

normalise() {  # sed script for the backup names of $1, applied to stdin
  local data=$1 script='' n=0 name
  if [[ -d $data ]]; then
    while IFS= read -r name; do
      n=$((n + 1))
      script="s/$name/BACKUP-$n/g;$script"
    done < <(find "$data" -mindepth 1 -maxdepth 1 -name 'treskavine-backup-*' -printf '%f\n' |
      LC_ALL=C sort)
  fi
  LC_ALL=C sed -E "${script}s/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/DATE TIME/g" |
    perl -0777 -pe "$counters"
}
# The record counters of the progress display are drawn as often as the clock
# allows: only the values drawn at the end of each pass (the individual
# counter, row 5, before the heading of the marriage pass; the marriage
# counter, row 9, before "FINISHED") are kept.
counters='s/\e\[5;47H\d++\r?+\n?+(?!\e\[8;25H)//g; s/\e\[9;47H\d++\r?+\n?+(?!\r?\n\r?\n *FINISHED)//g'



snapshot() {  # every entry under $1: path, kind, mode, content hash
  local data=$1 path
  [[ -d $data ]] || {
    echo "(no directory)"
    return
  }
  (cd "$data" && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort) | while IFS= read -r path; do
    if [[ -d $data/$path ]]; then
      echo "$path d $(stat -c %a "$data/$path")"
    elif [[ ${path,,} == *.dat ]]; then
      echo "$path f $(stat -c %a "$data/$path") $(sha256sum <"$data/$path" | cut -c1-16)"
    else
      echo "$path f $(stat -c %a "$data/$path") $(normalise "$data" <"$data/$path" | sha256sum |
        cut -c1-16)"
    fi
  done | normalise "$data" | LC_ALL=C sort
}

# Runs program $1 with stdin $2 and arguments $3...; appends a section to
# $result.
section() {
  local program=$1 input=$2
  shift 2
  local out=$job_dir/out err=$job_dir/err rc
  printf '%b' "$input" | timeout 60 "$program" "$@" >"$out" 2>"$err"
  rc=$?
  {
    echo "=== treskavine $* (input $(printf '%q' "$input")) exit $rc" | normalise "$job_dir/data"
    echo "--- output"
    normalise "$job_dir/data" <"$out"
    echo
    echo "--- errors"
    normalise "$job_dir/data" <"$err"
  } >>"$result"
}

# One side of a job: fresh copy of the set, the steps, the snapshot.
one_side() {
  local program=$1 set=$2 kind=$3 argument=$4 backup
  result=$job_dir/$5
  : >"$result"
  rm -rf "$job_dir/data"
  [[ $set == - ]] || cp -rp "$work/sets/$set" "$job_dir/data"
  local input=${argument//PATH/$job_dir\/data}
  case $kind in
    run | run+restore)
      section "$program" "\\n\\x10$job_dir/data/\\n$input\\n"
      section "$program" '' --check "$job_dir/data"
      if [[ $kind == run+restore ]]; then
        backup=$(find "$job_dir/data" -mindepth 1 -maxdepth 1 -name 'treskavine-backup-*' \
          -printf '%f\n' | LC_ALL=C sort | head -n1)
        if [[ -n $backup ]]; then
          section "$program" 'y\n' --restore "$job_dir/data/$backup"
          section "$program" '' --check "$job_dir/data"
        fi
      fi
      ;;
    raw) section "$program" "$input" ;;
    args)
      # shellcheck disable=SC2086  # the arguments are words
      section "$program" '' $input
      ;;
  esac
  echo "=== files" >>"$result"
  snapshot "$job_dir/data" >>"$result"
}

run_job() {
  local line=$1 set kind argument
  IFS=$'\t' read -r set kind argument < <(sed -n "${line}p" "$work/jobs")
  job_dir=$work/jobs.d/$line
  mkdir -p "$job_dir"
  one_side "$before_program" "$set" "$kind" "$argument" before.txt
  [[ -d $job_dir/data ]] && mv "$job_dir/data" "$job_dir/before-data"
  one_side "$after_program" "$set" "$kind" "$argument" after.txt
  if cmp -s "$job_dir/before.txt" "$job_dir/after.txt"; then
    rm -rf "$job_dir"
  else
    echo "DIFFERENT: set $set, $kind $(printf '%q' "$argument") (see $job_dir)"
  fi
}

if [[ ${1-} == --job ]]; then
  run_job "$2"
  exit 0
fi

# --- The comparison. ---

usage() {
  echo "usage: scripts/compare-builds.sh [--quick] [-j N] BEFORE AFTER" >&2
  exit 2
}
quick=false
jobs=6
while (($# > 0)) && [[ $1 == -* ]]; do
  case $1 in
    --quick) quick=true ;;
    -j)
      (($# >= 2)) || usage
      jobs=$2
      shift
      ;;
    *) usage ;;
  esac
  shift
done
(($# == 2)) || usage

binaries() {  # BUILD_OR_PROGRAM -> "program maker"
  local program=$1 folder maker
  [[ -d $program ]] && program=$program/treskavine
  folder=$(dirname "$program")
  for maker in "$folder/make_paf_data" "$folder/tools/make_paf_data"; do
    [[ -x $maker ]] && break
  done
  if [[ ! -x $program || ! -x $maker ]]; then
    echo "compare-builds: no treskavine and make_paf_data at $1" >&2
    exit 2
  fi
  echo "$(realpath "$program") $(realpath "$maker")"
}
read -r before_program before_maker < <(binaries "$1") || exit 2
read -r after_program after_maker < <(binaries "$2") || exit 2
[[ -n ${before_maker-} && -n ${after_maker-} ]] || exit 2

work=$(mktemp -d /tmp/compare-builds.XXXXXX)
export work before_program after_program
mkdir -p "$work/sets" "$work/maker"
failures=$work/failures
: >"$failures"

# The data sets: name, then the data maker's options.
sound_sets=(
  "demo --demo"
  "plain"
  "edge --edge-cases"
  "edge-sorted --edge-cases --sorted --seed 7"
  "edge-lower --edge-cases --lower-case --no-alpha --seed 3"
  "sorted --sorted --names 500 --individuals 400 --marriages 150 --seed 2"
  "sparse --deleted 0.3 --unused 0.5 --seed 11"
  "medium --edge-cases --names 3000 --individuals 4000 --marriages 1500 --seed 5"
)
bad_sets=()
for bad in partial-name partial-indiv partial-marr pointer-at-end pointer-past-end empty-indiv \
  indiv-header-only marr-header-only; do
  bad_sets+=("bad-$bad --edge-cases --bad $bad")
done
bad_sets+=("bad-too-many-names --names 65535 --individuals 30000 --unused 0 --bad too-many-names")

# The data maker: every set, by both makers, and its argument errors.
for entry in "${sound_sets[@]}" "${bad_sets[@]}"; do
  read -r name options <<<"$entry"
  # shellcheck disable=SC2086  # the options are words
  {
    (cd "$work/maker" && "$before_maker" $options "b-$name" >"b-$name.out" 2>&1)
    echo "exit $?" >>"$work/maker/b-$name.out"
    (cd "$work/maker" && "$after_maker" $options "a-$name" >"a-$name.out" 2>&1)
    echo "exit $?" >>"$work/maker/a-$name.out"
  }
  if ! diff -r "$work/maker/b-$name" "$work/maker/a-$name" >/dev/null ||
    ! diff <(sed "s/b-$name/SET/" "$work/maker/b-$name.out") \
      <(sed "s/a-$name/SET/" "$work/maker/a-$name.out") >/dev/null; then
    echo "DIFFERENT: data maker, set $name ($options) (see $work/maker)" | tee -a "$failures"
  fi
  cp -rp "$work/maker/b-$name" "$work/sets/$name"
done
maker_arguments=("--help" "" "--names" "--names x d" "--names 70000 d" "--seed" "--deleted 2 d"
  "--bad nope d" "--bad" "--demo --sorted d" "--frobnicate d" "d e"
  "--edge-cases --names 65535 --individuals 30000 --unused 0 --bad too-many-names d"
  "--names 1 --individuals 0 --bad pointer-at-end d")
for arguments in "${maker_arguments[@]}"; do
  # shellcheck disable=SC2086
  b=$(cd "$work/maker" && rm -rf d && "$before_maker" $arguments 2>&1; echo "exit $?")
  # shellcheck disable=SC2086
  a=$(cd "$work/maker" && rm -rf d && "$after_maker" $arguments 2>&1; echo "exit $?")
  [[ $a == "$b" ]] || echo "DIFFERENT: data maker $arguments" | tee -a "$failures"
done

# The dialogues.
if $quick; then
  county_levels=(222 333 232)
  state_levels=(333 444 343)
else
  county_levels=() state_levels=()
  for a in 2 3; do for b in 2 3; do for c in 2 3; do county_levels+=("$a$b$c"); done; done; done
  for a in 3 4; do for b in 3 4; do for c in 3 4; do state_levels+=("$a$b$c"); done; done; done
fi
county_answers=("")
for edit in 1 2; do for levels in "${county_levels[@]}"; do
  county_answers+=("$edit$levels")
done; done
state_answers=("")
for edit in 3 4; do for levels in "${state_levels[@]}"; do
  state_answers+=("$edit$levels")
done; done
menu_scripts=()
for county in "${county_answers[@]}"; do for state in "${state_answers[@]}"; do
  for usa in "" 5 6; do menu_scripts+=("$county$state${usa}7"); done
done; done
# Toggling, replacing and mistyping; Q and q.
menu_scripts+=("Q" "q" "x80\\n 9Q" "1x9232a37" "122223337" "122217" "344443333444\\x1b7" "56657"
  "5567" "1232343452323434367" "7x" "12")
# Input that ends early, paths that are wrong, the warning screen answered.
raw_inputs=("" "\\n" "\\n\\x10" "\\nQ" "\\nq" "\\nx\\x10PATH/\\n" "\\n\\x10PATH" "\\n\\x10PATH/\\n1"
  "\\n\\x10PATH/\\n12" "\\n\\x10PATH/nothere/\\n\\n" "\\n\\x10PATH/INDIV2.DAT/\\n\\n"
  "\\n\\x10PATH\\n7\\n" "\\n\\x10PATH/\\n7" "\\n\\x10PATH/\\n135\\n")

{
  for entry in "${sound_sets[@]}"; do
    read -r name _ <<<"$entry"
    for keys in "${menu_scripts[@]}"; do
      kind=run
      [[ $keys == 7 || $keys == 1232343452323434367 ]] && kind=run+restore
      printf '%s\t%s\t%s\n' "$name" "$kind" "$keys"
    done
    for input in "${raw_inputs[@]}"; do printf '%s\traw\t%s\n' "$name" "$input"; done
    printf '%s\targs\t%s\n' "$name" "--check PATH" "$name" "--restore PATH"
  done
  for entry in "${bad_sets[@]}"; do
    read -r name _ <<<"$entry"
    for keys in 7 Q 12223444357 2333435 6; do printf '%s\trun\t%s\n' "$name" "$keys"; done
    printf '%s\targs\t%s\n' "$name" "--check PATH"
  done
  for arguments in "--help" "--version" "--check" "--restore" "--bogus" "--help x" \
    "--check PATH/nothere" "--restore PATH/nothere" "--check a b"; do
    printf -- '-\targs\t%s\n' "$arguments"
  done
} >"$work/jobs"

count=$(wc -l <"$work/jobs")
echo "compare-builds: $count runs of each build in $work" >&2
seq 1 "$count" | xargs -P "$jobs" -I{} "$0" --job {} | tee -a "$failures"

if [[ -s $failures ]]; then
  echo "compare-builds: $(wc -l <"$failures") differences (details under $work)"
  exit 1
fi
rm -rf "$work"
echo "compare-builds: no differences ($count runs of each build, data maker on" \
  "$((${#sound_sets[@]} + ${#bad_sets[@]})) sets)"
