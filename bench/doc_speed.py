#!/usr/bin/env python3
"""Per-document reading time of Word binary (.doc) files: the built-in reader against antiword and
catdoc, when those are installed (Debian packages antiword, catdoc).

    bench/doc_speed.py --sweep build/bench/corpus_sweep/corpus_sweep [--repeat 5] FILE_OR_FOLDER...

The built-in reader is timed in process by corpus_sweep (--repeat rounds, mean per file). antiword
and catdoc are separate programs, so their time is a whole process per document; the time of each
on an empty input is printed too, as the start-up share of it. Prints the median and mean per
document for each and the files on which the built-in reader was slowest.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def documents(paths):
    out = []
    for path in paths:
        if os.path.isdir(path):
            for root, _, names in os.walk(path):
                out += [os.path.join(root, n) for n in sorted(names)]
        else:
            out.append(path)
    keep = []
    for path in sorted(out):
        with open(path, "rb") as f:
            head = f.read(8)
        if head == bytes.fromhex("d0cf11e0a1b11ae1") or head[:4] in (b"\xdb\xa5\x2d\x00", b"\x9b\xa5\x21\x00"):
            keep.append(path)
    return keep


def sweep_times(sweep, files, repeat):
    run = subprocess.run([sweep, "--repeat", str(repeat)] + files, capture_output=True, text=True, check=True)
    times = {}
    for line in run.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) >= 4 and not line.startswith(("#", "file\t")):
            times[fields[0]] = (float(fields[3]), fields[1])  # already a mean over the rounds
    return times


def process_time(command, path, repeat):
    best = []
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run(command + [path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        best.append(time.perf_counter() - start)
    return 1000 * statistics.mean(best)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sweep", required=True)
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    files = documents(args.paths)
    if not files:
        sys.exit("no Word binary documents found")
    ours = sweep_times(args.sweep, files, args.repeat)
    rows = {"built-in": [ours[os.path.basename(f)][0] for f in files]}
    empty = "/dev/null"
    for name, command in (("antiword", ["antiword"]), ("catdoc", ["catdoc"])):
        if shutil.which(command[0]):
            rows[name] = [process_time(command, f, args.repeat) for f in files]
            print(f"{name}: {process_time(command, empty, args.repeat):.2f} ms for an empty input (start-up)")
    print(f"{len(files)} documents, {args.repeat} rounds")
    print("reader\tmedian ms\tmean ms\ttotal ms")
    for name, times in rows.items():
        print(f"{name}\t{statistics.median(times):.2f}\t{statistics.mean(times):.2f}\t{sum(times):.1f}")
    slowest = sorted(zip(rows["built-in"], files), reverse=True)[:5]
    print("slowest for the built-in reader:")
    for ms, path in slowest:
        others = "  ".join(f"{n} {rows[n][files.index(path)]:.2f}" for n in rows if n != "built-in")
        print(f"  {ms:.2f} ms  {os.path.basename(path)}  ({others})")


if __name__ == "__main__":
    main()
