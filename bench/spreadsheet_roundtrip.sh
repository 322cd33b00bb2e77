#!/usr/bin/env bash
# Opens the workbook that lexomira-count writes in a real spreadsheet (LibreOffice, headless), saves it
# as CSV and compares every row with the tab-separated output of the same count. Phrases that start
# with "=", "+", "-" or "@" must come back as the text they are, not as computed values.
#
#     bench/spreadsheet_roundtrip.sh [--count PATH/lexomira-count] [--lengths TEXT] [PATH...]
#
# Without PATH it counts a small document of its own with formula-like phrases and the bundled samples.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
count="$here/../build/lexomira-count"
lengths="2,3,4"
paths=()
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --lengths) lengths=$2; shift 2 ;;
    *) paths+=("$1"); shift ;;
  esac
done
office=$(command -v soffice || command -v libreoffice || true)
if [ -z "$office" ]; then
  echo "spreadsheet_roundtrip: LibreOffice (soffice) is not installed; nothing to compare" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ${#paths[@]} -eq 0 ]; then
  printf '=1+1 total +cmd|x @sum(a1) -2 minus\r\n=1+1 total +cmd|x @sum(a1) -2 minus\r\n' > "$work/formulas.txt"
  paths=("$work/formulas.txt" "$here/../Samples")
fi
"$count" --lengths "$lengths" --output "$work/rows.xlsx" "${paths[@]}"
"$count" --lengths "$lengths" --format tsv "${paths[@]}" > "$work/rows.tsv"
(cd "$work" && timeout 300 "$office" --headless "-env:UserInstallation=file://$work/profile" \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false' rows.xlsx >/dev/null 2>&1)
python3 - "$work/rows.csv" "$work/rows.tsv" <<'PY'
import csv, sys
sheet = list(csv.reader(open(sys.argv[1], encoding="utf-8", newline="")))
lines = open(sys.argv[2], encoding="utf-8", newline="\n").read().split("\n")[1:-1]
expected = [[" " + l.split("\t")[0]] + l.split("\t")[1:] for l in lines]
assert sheet[0] == ["Results", " Word Count", "Frequency"], sheet[0]
rows = sheet[1:]
bad = [(i + 2, got, want) for i, (got, want) in enumerate(zip(rows, expected)) if got != want]
print(f"rows in the sheet {len(rows)}, rows counted {len(expected)}, differing {len(bad) + abs(len(rows) - len(expected))}")
for row, got, want in bad[:5]:
    print(f"  sheet row {row}: {got!r} != {want!r}")
formulas = [r[0] for r in rows if r[0][1:2] in ("=", "+", "-", "@")]
print(f"phrases starting with = + - @ that came back as text: {len(formulas)}, e.g. {formulas[:3]}")
sys.exit(1 if bad or len(rows) != len(expected) else 0)
PY
