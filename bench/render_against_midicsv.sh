#!/bin/sh
# Whole runs of `orvel-host render IN.mid -o OUT.mid` (the default box) against Debian's
# midicsv reading the same file (`midicsv IN.mid /dev/null`): the best elapsed time of RUNS runs
# of each and the largest resident size, on the benchmark files (midi_files.h) of 200,000 to
# 5,000,000 note events and on 400,000 drum hits without note-offs.
#
#   bench/render_against_midicsv.sh [BUILD] [RUNS]     BUILD defaults to build/release
#
# Build first: cmake --preset release && cmake --build --preset bench. Pin it to a core for
# steadier times: taskset -c 3 bench/render_against_midicsv.sh.
set -eu
build=${1:-build/release}
runs=${2:-5}
host=$build/bin/orvel-host
maker=$build/bench/zor-midi-file
for program in "$host" "$maker" /usr/bin/time midicsv; do
    command -v "$program" >/dev/null || { echo "$0: $program not found" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The best elapsed milliseconds and the largest resident kilobytes of RUNS runs of a command.
measure() {
    best= largest=0
    i=0
    while [ "$i" -lt "$runs" ]; do
        start=$(date +%s%N)
        /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null
        elapsed=$((($(date +%s%N) - start) / 1000000))
        rss=$(cat "$work/rss")
        if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
        if [ "$rss" -gt "$largest" ]; then largest=$rss; fi
        i=$((i + 1))
    done
    echo "$best $largest"
}

printf '%-22s %10s %12s %12s %14s %14s\n' file "size KB" "render ms" "midicsv ms" "render RSS KB" "midicsv RSS KB"
for file in "band 200000" "band 1000000" "band 5000000" "drums 400000"; do
    set -- $file
    in=$work/$1-$2.mid
    "$maker" "$1" "$2" "$in"
    render=$(measure "$host" render "$in" -o "$work/out.mid")
    midicsv=$(measure midicsv "$in" /dev/null)
    printf '%-22s %10s %12s %12s %14s %14s\n' "$1 $2" $(($(wc -c <"$in") / 1024)) \
        "${render% *}" "${midicsv% *}" "${render#* }" "${midicsv#* }"
done
