#!/usr/bin/env bash
# Scale benchmark: counts a generated plain-text corpus with and without --memory-limit and prints wall
# time, CPU time, peak memory (RSS) and rows of each run, whether the rows are identical, and the
# machine's load. Builds the corpus generator (bench/text_corpus) with the system compiler; builds
# nothing else. See bench/README.md.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"

usage() {
    cat <<'HELP'
usage: bench/scale_bench.sh [options]

  --count PATH       lexomira-count to time (default build/lexomira-count of the repository)
  --words N          words in the corpus (default 30000000)
  --lengths TEXT     phrase lengths (default 2,3,...,19)
  --fraction F       also count with --memory-limit at 1/F of the unbounded peak (default 4; 0: skip)
  --limit SIZE       also count with --memory-limit SIZE
  --unbounded-only   only the run with the default limit
  --corpus DIR       use or make the corpus in DIR and keep it (default: a temporary folder, removed)
  --help             show this text
HELP
}

count="$root/build/lexomira-count"
words=30000000
lengths="$(seq -s, 2 19)"
fraction=4
limit=""
only=0
corpus=""
while [[ $# -gt 0 ]]; do
    case "$1" in
    --count) count="$2"; shift 2 ;;
    --words) words="$2"; shift 2 ;;
    --lengths) lengths="$2"; shift 2 ;;
    --fraction) fraction="$2"; shift 2 ;;
    --limit) limit="$2"; shift 2 ;;
    --unbounded-only) only=1; shift ;;
    --corpus) corpus="$2"; shift 2 ;;
    --help | -h) usage; exit 0 ;;
    *) echo "scale_bench.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done
[[ -x "$count" ]] || { echo "scale_bench.sh: no lexomira-count at \"$count\"" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "scale_bench.sh: /usr/bin/time is missing (Debian package \"time\")" >&2; exit 1; }

scratch="$(mktemp -d -t lexomira-scale.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
c++ -O2 -std=c++20 -o "$scratch/make_text_corpus" "$here/text_corpus/make_text_corpus.cpp"
if [[ -z "$corpus" ]]; then
    corpus="$scratch/corpus"
fi
if [[ ! -d "$corpus" ]] || [[ -z "$(ls -A "$corpus")" ]]; then
    start=$(date +%s.%N)
    "$scratch/make_text_corpus" "$corpus" "$words" | tail -1
    echo "corpus: $words words in $(echo "$(date +%s.%N) - $start" | bc) s, $(du -sh "$corpus" | cut -f1)"
fi
files=("$corpus"/*.txt)

# run NAME ARGS...: times one count, keeps its rows in $scratch/NAME.tsv and prints a line of figures.
run() {
    local name="$1"
    shift
    echo "load before $name: $(uptime | sed 's/.*load average: //')"
    /usr/bin/time -v "$count" --lengths "$lengths" "$@" "${files[@]}" >"$scratch/$name.tsv" 2>"$scratch/$name.time" || {
        cat "$scratch/$name.time" >&2
        return 1
    }
    local wall user sys peak rows
    wall=$(grep "Elapsed (wall clock)" "$scratch/$name.time" | awk '{print $NF}')
    user=$(grep "User time" "$scratch/$name.time" | awk '{print $NF}')
    sys=$(grep "System time" "$scratch/$name.time" | awk '{print $NF}')
    peak=$(grep "Maximum resident" "$scratch/$name.time" | awk '{print $NF}')
    rows=$(($(wc -l <"$scratch/$name.tsv") - 1))
    grep -v "Command being timed\|^\s" "$scratch/$name.time" || true
    printf '%-10s wall %8s  cpu %8.1f s  peak %7d MiB  rows %d\n' "$name" "$wall" "$(echo "$user + $sys" | bc)" \
        $((peak / 1024)) "$rows"
    eval "${name}_cpu=$(echo "$user + $sys" | bc)"
    eval "${name}_peak=$peak"
}

run unbounded
[[ $only == 1 ]] && exit 0
bounded() {
    local name="$1" size="$2"
    run "$name" --memory-limit "$size"
    if cmp -s "$scratch/unbounded.tsv" "$scratch/$name.tsv"; then echo "$name: rows identical"; else echo "$name: ROWS DIFFER"; fi
    local cpu peak
    cpu=$(eval echo "\$${name}_cpu")
    peak=$(eval echo "\$${name}_peak")
    echo "$name: cpu ratio $(echo "scale=2; $cpu / $unbounded_cpu" | bc), peak $((peak / 1024)) MiB against the limit $size"
}
if [[ "$fraction" != 0 ]]; then
    bounded quarter "$((unbounded_peak / fraction / 1024))M"
fi
if [[ -n "$limit" ]]; then
    bounded limited "$limit"
fi
