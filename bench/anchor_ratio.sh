#!/usr/bin/env bash
# Times lexomira-count against anchor_count (the classic suffix-array counter) on the same documents,
# in turns, and prints median CPU (user + system), wall time and peak memory of each and the ratios
# ours / anchor. Builds nothing; see bench/README.md.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(git -C "$here" rev-parse --show-toplevel 2>/dev/null || dirname "$here")"

usage() {
    cat <<'EOF'
usage: bench/anchor_ratio.sh [options] PATH...

  --count PATH     lexomira-count to time (default build/lexomira-count of the repository)
  --anchor PATH    anchor_count to time (default build/bench/anchor/anchor_count)
  --lengths TEXT   phrase lengths, as lexomira-count reads them (default 2,3,...,19)
  --jobs N         threads for lexomira-count (default 1); the anchor always runs on one
  --rounds N       pairs of runs, taken in turns (default 5)
  --check          first compare the two outputs byte for byte (cmp) and stop if they differ
  --help           show this text
EOF
}

count="$root/build/lexomira-count"
anchor="$root/build/bench/anchor/anchor_count"
lengths="2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19"
jobs=1
rounds=5
check=0
paths=()

while [[ $# -gt 0 ]]; do
    case "$1" in
    --count) count="$2"; shift 2 ;;
    --anchor) anchor="$2"; shift 2 ;;
    --lengths) lengths="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --check) check=1; shift ;;
    --help | -h) usage; exit 0 ;;
    -*) echo "anchor_ratio.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) paths+=("$1"); shift ;;
    esac
done

if [[ ${#paths[@]} -eq 0 ]]; then
    usage >&2
    exit 2
fi
for program in "$count" "$anchor" /usr/bin/time; do
    if [[ ! -x "$program" ]]; then
        echo "anchor_ratio.sh: $program not found (build with -DLEXOMIRA_BENCH=ON; GNU time is in package time)" >&2
        exit 2
    fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ours=("$count" --lengths "$lengths" --jobs "$jobs" "${paths[@]}")
theirs=("$anchor" --quiet --lengths "$lengths" --jobs 1 "${paths[@]}")

if [[ $check -eq 1 ]]; then
    "${ours[@]}" >"$work/ours.tsv"
    "${theirs[@]}" >"$work/anchor.tsv"
    if ! cmp "$work/ours.tsv" "$work/anchor.tsv"; then
        echo "anchor_ratio.sh: the rows differ" >&2
        exit 1
    fi
    rows=$(($(wc -l <"$work/ours.tsv") - 1))
    echo "rows identical: $rows rows"
    if [[ $rows -eq 0 ]]; then
        echo "anchor_ratio.sh: no rows (a folder is searched for Word documents only)" >&2
    fi
fi

# One run: "user system wall peak-KiB" appended to the named file.
run() {
    local out="$1"
    shift
    /usr/bin/time -f "%U %S %e %M" -o "$work/time" "$@" >/dev/null
    cat "$work/time" >>"$work/$out"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((round = 1; round <= rounds; ++round)); do
    # Alternate which goes first, so that neither always follows the other.
    if ((round % 2)); then
        run ours "${ours[@]}"
        run anchor "${theirs[@]}"
    else
        run anchor "${theirs[@]}"
        run ours "${ours[@]}"
    fi
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work/ours" "$work/anchor" "$lengths" "$jobs" <<'EOF'
import statistics, sys

def load(path):
    runs = [list(map(float, line.split())) for line in open(path) if line.strip()]
    return [(u + s, w, m / 1024) for u, s, w, m in runs]

ours, anchor = load(sys.argv[1]), load(sys.argv[2])
print(f"lengths {sys.argv[3]}; lexomira-count --jobs {sys.argv[4]}, anchor one thread; {len(ours)} runs each")
print(f"{'':16}{'CPU s':>10}{'wall s':>10}{'peak MiB':>10}   (medians)")
for name, runs in (("lexomira-count", ours), ("anchor", anchor)):
    print(f"{name:16}" + "".join(f"{statistics.median(r[i] for r in runs):10.2f}" for i in range(3)))
for i, what in ((0, "CPU"), (1, "wall")):
    ratio = statistics.median(o[i] for o in ours) / statistics.median(a[i] for a in anchor)
    paired = statistics.median(o[i] / a[i] for o, a in zip(ours, anchor))
    print(f"ours / anchor, {what}: {ratio:.2f} (median of the pairs' ratios {paired:.2f})")
print(f"lexomira-count wall / CPU: {statistics.median(o[1] / o[0] for o in ours):.2f}")
EOF
