#!/usr/bin/env python3
"""Reads an exported device list with Python's csv module (TAB as delimiter) and compares it with
the rows of a JSON file (a list of lists of texts, latin-1). Also checks that every line ends in
CR LF. Exit 0 when all agrees; otherwise the differences are printed."""
import csv
import json
import sys


def main(export_path, expected_path):
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    with open(export_path, "rb") as f:
        raw = f.read()
    problems = []
    if raw and not raw.endswith(b"\r\n"):
        problems.append("the file does not end with CR LF")
    if raw.replace(b"\r\n", b"").count(b"\n") or raw.replace(b"\r\n", b"").count(b"\r"):
        problems.append("a line break other than CR LF")
    with open(export_path, newline="", encoding="latin-1") as f:
        rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    if rows != expected:
        problems.append("rows differ:\n read     %r\n expected %r" % (rows, expected))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
