#!/usr/bin/env bash
# The window against lexomira-count at the scale a count reaches: makes a plain-text corpus of WORDS words
# and a copy of it (so that most phrases repeat: 9 million words give about 129 million rows at lengths
# 2 to 19), runs window_scale on it offscreen (the count in the window, the filter typed key by key,
# Clear List), then lexomira-count --range on the same files, with the default memory limit and with
# --limit. Prints each run's figures and the window's peak and CPU over the command line's. Builds the
# corpus generator with the system compiler and nothing else: window_scale comes from a build with
# -DLEXOMIRA_BENCH=ON. See bench/README.md.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="$root/build"
words=9000000
lengths="2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"
limit=256M
filter=pub
corpus=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --build) build="$2"; shift 2 ;;
    --words) words="$2"; shift 2 ;;
    --lengths) lengths="$2"; shift 2 ;;
    --limit) limit="$2"; shift 2 ;;
    --filter) filter="$2"; shift 2 ;;
    --corpus) corpus="$2"; shift 2 ;;
    --help | -h)
        echo "usage: bench/window_scale.sh [--build DIR] [--words N] [--lengths TEXT] [--limit SIZE] [--filter TEXT] [--corpus DIR]"
        exit 0 ;;
    *) echo "window_scale.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
window="$build/bench/window_scale/window_scale"
count="$build/lexomira-count"
[[ -x "$window" ]] || { echo "window_scale.sh: no $window (configure with -DLEXOMIRA_BENCH=ON)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "window_scale.sh: /usr/bin/time is missing (Debian package \"time\")" >&2; exit 1; }

scratch="$(mktemp -d -t lexomira-window-scale.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
[[ -n "$corpus" ]] || corpus="$scratch/corpus"
if [[ ! -d "$corpus/copy" ]]; then
    c++ -O2 -std=c++20 -o "$scratch/make_text_corpus" "$here/text_corpus/make_text_corpus.cpp"
    "$scratch/make_text_corpus" "$corpus/first" "$words" | tail -1
    cp -r "$corpus/first" "$corpus/copy"
fi
files=("$corpus"/first/*.txt "$corpus"/copy/*.txt)

run_window() { # memory limit ("" for Automatic)
    local extra=()
    [[ -z "$1" ]] || extra=(--memory-limit "$1")
    QT_QPA_PLATFORM=offscreen "$window" --lengths "$lengths" --filter "$filter" "${extra[@]}" "${files[@]}" 2>/dev/null |
        grep -v '^  slow:'
}
run_count() { # memory limit ("" for the default)
    local extra=()
    [[ -z "$1" ]] || extra=(--memory-limit "$1")
    /usr/bin/time -f "lexomira-count: %e s wall, %U s user + %S s system, peak %M KiB" \
        "$count" --range --lengths "$lengths" "${extra[@]}" "${files[@]}" 2>&1 >/dev/null | tail -1
}
# window line "count: R rows, W s wall, C s CPU, peak P MiB" and command line "...: W s wall, U s user + S s
# system, peak K KiB": the window's peak and CPU over the command line's.
compare() {
    local window_line="$1" count_line="$2"
    local wpeak wcpu cpeak ccpu
    wpeak=$(sed -E 's/.*peak ([0-9.]+) MiB.*/\1/' <<<"$window_line")
    wcpu=$(sed -E 's/.*wall, ([0-9.]+) s CPU.*/\1/' <<<"$window_line")
    cpeak=$(sed -E 's/.*peak ([0-9]+) KiB.*/\1/' <<<"$count_line")
    ccpu=$(sed -E 's/.*wall, ([0-9.]+) s user \+ ([0-9.]+) s system.*/\1 + \2/' <<<"$count_line" | bc)
    echo "window over lexomira-count: peak $(echo "scale=2; $wpeak * 1024 / $cpeak" | bc), CPU $(echo "scale=2; $wcpu / $ccpu" | bc)"
}

for memory in "" "$limit"; do
    echo "== memory limit: ${memory:-Automatic}"
    window_out="$(run_window "$memory")"
    echo "$window_out"
    count_out="$(run_count "$memory")"
    echo "$count_out"
    compare "$(grep '^count:' <<<"$window_out")" "$count_out"
    echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
done
