#!/usr/bin/env python3
"""The same workbook written with openpyxl in write-only mode, for comparison with export_speed.

    openpyxl_write.py CELLS.tsv OUT.xlsx

CELLS.tsv is what `export_speed --cells` writes. Prints the CPU time of writing the cells (reading the
file is left out) and the peak memory of the process.
"""
import resource
import sys
import time

from openpyxl import Workbook
from openpyxl.styles import Font


def main():
    rows = []
    with open(sys.argv[1], encoding="utf-8", newline="\n") as cells:
        for line in cells:
            phrase, words, frequency = line.rstrip("\n").split("\t")
            rows.append((phrase, int(words), int(frequency)))
    start = time.process_time()
    book = Workbook(write_only=True)
    sheet = book.create_sheet()
    sheet.freeze_panes = "A2"
    sheet.append(["Results", " Word Count", "Frequency"])
    for row in rows:
        sheet.append(row)
    book.save(sys.argv[2])
    cpu = time.process_time() - start
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    print(f"openpyxl write-only: rows {len(rows)}, cpu {cpu:.3f} s, peak {peak:.1f} MB")


if __name__ == "__main__":
    main()
