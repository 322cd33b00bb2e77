#!/usr/bin/env bash
# End-to-end benchmark: times lexomira-count on a generated corpus of Word documents and prints wall
# time, CPU time, peak memory and memory per input word. Builds nothing; see bench/README.md.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(git -C "$here" rev-parse --show-toplevel 2>/dev/null || dirname "$here")"

usage() {
    cat <<'EOF'
usage: bench/run_bench.sh [options]

  --count PATH       lexomira-count to time (default ./build/lexomira-count, else build/ of the repository)
  --count-cmd CMD    time this command line instead (a stand-in); it gets the same arguments
  --jobs N           pass --jobs N to lexomira-count
  --docs N           documents in the generated corpus (default 200)
  --words N          words per document (default 10000)
  --seed S           corpus seed (default 1)
  --rounds N         rounds of runs, taken in turns; medians are printed (default 3)
  --files            give the counter the corpus's files instead of its folder
  --corpus DIR       generate the corpus into DIR and keep it (default: a temporary folder)
  --yardstick        also time the yardstick script and docx2txt on the yardstick corpus
                     (needs ../shared/bench beside the repository)
  --sweep PATH       corpus_sweep for the yardstick's reading against inflating alone
                     (default build/bench/corpus_sweep/corpus_sweep when it exists)
  --help             show this text
EOF
}

count=""
count_cmd=""
jobs=""
docs=200
words=10000
seed=1
rounds=3
corpus=""
yardstick=0
pass_files=0
sweep=""

while [[ $# -gt 0 ]]; do
    case "$1" in
    --count) count="$2"; shift 2 ;;
    --count-cmd) count_cmd="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --docs) docs="$2"; shift 2 ;;
    --words) words="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --rounds) rounds="$2"; shift 2 ;;
    --corpus) corpus="$2"; shift 2 ;;
    --yardstick) yardstick=1; shift ;;
    --sweep) sweep="$2"; shift 2 ;;
    --files) pass_files=1; shift ;;
    --help | -h) usage; exit 0 ;;
    *) echo "run_bench.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

for number in "$docs" "$words" "$rounds"; do
    [[ "$number" =~ ^[1-9][0-9]*$ ]] || { echo "run_bench.sh: \"$number\" is not a positive whole number" >&2; exit 2; }
done
if [[ ! -x /usr/bin/time ]]; then
    echo "run_bench.sh: /usr/bin/time is missing (Debian package \"time\")" >&2
    exit 1
fi

# The command under test, as an array.
if [[ -n "$count_cmd" ]]; then
    read -r -a counter <<<"$count_cmd"
else
    if [[ -z "$count" ]]; then
        count="./build/lexomira-count"
        [[ -x "$count" ]] || count="$root/build/lexomira-count"
    fi
    if [[ ! -x "$count" ]]; then
        echo "run_bench.sh: no lexomira-count at \"$count\" (build it first, or pass --count PATH)" >&2
        exit 1
    fi
    counter=("$count")
fi
[[ -n "$jobs" ]] && counter+=(--jobs "$jobs")

scratch="$(mktemp -d -t lexomira-bench.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
if [[ -z "$corpus" ]]; then
    corpus="$scratch/corpus"
elif [[ -e "$corpus" && -n "$(ls -A "$corpus" 2>/dev/null)" ]]; then
    # Never write over files someone made: the corpus goes into a new or empty folder.
    echo "run_bench.sh: corpus folder \"$corpus\" is not empty; give a new or empty folder" >&2
    exit 1
fi

results="$scratch/results"
: >"$results"

# measure LABEL WORDS COMMAND... : runs the command once, output discarded, and records
# "LABEL wall cpu peak-KB words", tab-separated, in the results.
measure() {
    local label="$1" word_count="$2"
    shift 2
    local status=0
    /usr/bin/time -f "%e %U %S %M" -o "$scratch/time" "$@" >/dev/null 2>"$scratch/stderr" || status=$?
    local wall user sys peak
    read -r wall user sys peak < <(tail -n 1 "$scratch/time")
    local cpu
    cpu="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')"
    printf '  %-34s wall %7.2f s   cpu %7.2f s   peak %8.1f MB\n' "$label" "$wall" "$cpu" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
    if [[ $status -ne 0 ]]; then
        echo "  (exit status $status; first lines of its error output follow)"
        head -n 5 "$scratch/stderr" | sed 's/^/    /'
    fi
    printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$wall" "$cpu" "$peak" "$word_count" >>"$results"
}

median() { # LABEL FIELD (2 wall, 3 cpu, 4 peak KB)
    awk -F '\t' -v l="$1" -v f="$2" '$1 == l { print $f }' "$results" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

words_of() { awk -F '\t' -v l="$1" '$1 == l { print $5; exit }' "$results"; }

summary_row() { # LABEL
    local w peak
    w="$(words_of "$1")"
    peak="$(median "$1" 4)"
    printf '%-36s %8.2f %8.2f %9.1f %11.1f\n' "$1" "$(median "$1" 2)" "$(median "$1" 3)" \
        "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$(awk -v k="$peak" -v w="$w" 'BEGIN { print k * 1024 / w }')"
}

summary_header() {
    printf '%-36s %8s %8s %9s %11s\n' "run (median of $rounds)" "wall s" "cpu s" "peak MB" "bytes/word"
}

ratio() { # A B FIELD: median of A over median of B
    awk -v a="$(median "$1" "$3")" -v b="$(median "$2" "$3")" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "n/a" }'
}

all_lengths="2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19"

echo "== corpus: $docs documents x $words words, seed $seed, in $corpus"
start=$(date +%s.%N)
summary_json="$(python3 "$here/make_corpus.py" "$corpus" --docs "$docs" --words "$words" --seed "$seed" | tail -n 1)"
corpus_words="$(sed -E 's/.*"words": ([0-9]+).*/\1/' <<<"$summary_json")"
printf 'generated %s words in %.1f s\n' "$corpus_words" "$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')"
echo "command: ${counter[*]}"
inputs=("$corpus")
if [[ $pass_files -eq 1 ]]; then
    mapfile -t inputs < <(find "$corpus" -maxdepth 1 -name '*.docx' | LC_ALL=C sort)
fi

for ((round = 1; round <= rounds; round++)); do
    echo "round $round"
    measure "lexomira --lengths 2" "$corpus_words" "${counter[@]}" --lengths 2 "${inputs[@]}"
    measure "lexomira --lengths 2,3,4" "$corpus_words" "${counter[@]}" --lengths 2,3,4 "${inputs[@]}"
    measure "lexomira --lengths 2,...,19" "$corpus_words" "${counter[@]}" --lengths "$all_lengths" "${inputs[@]}"
done

echo
summary_header
for label in "lexomira --lengths 2" "lexomira --lengths 2,3,4" "lexomira --lengths 2,...,19"; do
    summary_row "$label"
done
echo "peak memory, lengths 2 to 19 over lengths 2: $(ratio "lexomira --lengths 2,...,19" "lexomira --lengths 2" 4)x"

[[ $yardstick -eq 1 ]] || exit 0

yard="$root/../shared/bench"
if [[ ! -f "$yard/gen_corpus.py" || ! -f "$yard/ngram_script.py" ]]; then
    echo
    echo "== yardstick: no yardstick scripts beside the repository (../shared/bench); skipped"
    exit 0
fi
yard_corpus="$scratch/yardstick"
echo
echo "== yardstick corpus: 200 documents x 10000 words, seed 1"
python3 "$yard/gen_corpus.py" "$yard_corpus" --docs 200 --words 10000 --seed 1 >/dev/null
mapfile -t yard_files < <(find "$yard_corpus" -maxdepth 1 -name '*.docx' | LC_ALL=C sort)
yard_words="$(python3 "$yard/ngram_script.py" --extract zipre --extract-only "${yard_files[@]}" | wc -w)"
echo "${#yard_files[@]} documents, $yard_words words (as the script splits them)"
have_docx2txt=0
command -v docx2txt >/dev/null && have_docx2txt=1

docx2txt_all() {
    local f
    for f in "$@"; do docx2txt "$f" -; done
}
export -f docx2txt_all
[[ -n "$sweep" ]] || sweep="$root/build/bench/corpus_sweep/corpus_sweep"
have_sweep=0
[[ -x "$sweep" ]] && have_sweep=1

for ((round = 1; round <= rounds; round++)); do
    echo "round $round"
    measure "Y lexomira 2,...,19" "$yard_words" "${counter[@]}" --lengths "$all_lengths" "${yard_files[@]}"
    measure "Y script 2-19" "$yard_words" python3 "$yard/ngram_script.py" --extract zipre --lengths 2-19 "${yard_files[@]}"
    measure "Y lexomira 2" "$yard_words" "${counter[@]}" --lengths 2 "${yard_files[@]}"
    measure "Y script 2" "$yard_words" python3 "$yard/ngram_script.py" --extract zipre --lengths 2 "${yard_files[@]}"
    measure "Y lexomira 1 (reading)" "$yard_words" "${counter[@]}" --lengths 1 "${yard_files[@]}"
    measure "Y script extract only" "$yard_words" python3 "$yard/ngram_script.py" --extract zipre --extract-only "${yard_files[@]}"
    if [[ $have_docx2txt -eq 1 ]]; then
        measure "Y docx2txt (reading)" "$yard_words" bash -c 'docx2txt_all "$@"' docx2txt_all "${yard_files[@]}"
    fi
    if [[ $have_sweep -eq 1 ]]; then
        # Three passes each, so that starting the process weighs little.
        measure "Y corpus_sweep reading" "$yard_words" "$sweep" --quiet --repeat 3 "${yard_files[@]}"
        measure "Y corpus_sweep inflating only" "$yard_words" "$sweep" --quiet --repeat 3 --inflate-only "${yard_files[@]}"
    fi
done

echo
summary_header
for label in "Y lexomira 2,...,19" "Y script 2-19" "Y lexomira 2" "Y script 2" "Y lexomira 1 (reading)" \
    "Y script extract only" "Y docx2txt (reading)" "Y corpus_sweep reading" "Y corpus_sweep inflating only"; do
    [[ -n "$(words_of "$label")" ]] && summary_row "$label"
done
echo
echo "script over lexomira, lengths 2 to 19: cpu $(ratio "Y script 2-19" "Y lexomira 2,...,19" 3)x, wall $(ratio "Y script 2-19" "Y lexomira 2,...,19" 2)x, memory $(ratio "Y script 2-19" "Y lexomira 2,...,19" 4)x"
echo "script over lexomira, lengths 2:       cpu $(ratio "Y script 2" "Y lexomira 2" 3)x, wall $(ratio "Y script 2" "Y lexomira 2" 2)x, memory $(ratio "Y script 2" "Y lexomira 2" 4)x"
echo "memory, lengths 2 to 19 over lengths 2: lexomira $(ratio "Y lexomira 2,...,19" "Y lexomira 2" 4)x, script $(ratio "Y script 2-19" "Y script 2" 4)x"
if [[ $have_docx2txt -eq 1 ]]; then
    echo "reading, docx2txt over lexomira --lengths 1: cpu $(ratio "Y docx2txt (reading)" "Y lexomira 1 (reading)" 3)x, wall $(ratio "Y docx2txt (reading)" "Y lexomira 1 (reading)" 2)x"
fi
if [[ $have_sweep -eq 1 ]]; then
    echo "reading alone over inflating the same parts (corpus_sweep): cpu $(ratio "Y corpus_sweep reading" "Y corpus_sweep inflating only" 3)x"
fi
