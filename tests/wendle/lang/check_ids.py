#!/usr/bin/env python3
"""Every IDS_ string id named in Wendle's source must be a key of section [StrRes] in each table.

Usage: check_ids.py SOURCE_DIR TABLE.ini [TABLE.ini ...]
The tables are read with Python's own INI parser (an independent reader of the table format); the Chinese
table is decoded as GB2312, so an encoding fault fails here too.
"""
import configparser
import os
import re
import sys

ID = re.compile(rb"\bIDS_[A-Z0-9_]+\b")


def ids_in_sources(root):
    found = {}
    for folder, _, files in os.walk(root):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                for match in ID.findall(f.read()):
                    found.setdefault(match.decode(), path)
    return found


def table_ids(path):
    encoding = "gb2312" if path.endswith("_cn.ini") else "ascii"
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",), strict=True)
    parser.optionxform = str.upper  # keys compared without regard to case
    with open(path, encoding=encoding, newline="") as f:
        parser.read_file(f)
    return {k for k in parser["StrRes"]}, parser


def main():
    root, tables = sys.argv[1], sys.argv[2:]
    used = ids_in_sources(root)
    failed = False
    sections = None
    for table in tables:
        keys, parser = table_ids(table)
        for ident, where in sorted(used.items()):
            if ident.upper() not in keys:
                print(f"{table}: missing {ident} (used in {where})")
                failed = True
        shape = {s.upper(): {k for k in parser[s]} for s in parser.sections()}
        if sections is not None and shape != sections:
            print(f"{table}: sections or keys differ from the first table")
            failed = True
        sections = shape
    print(f"{len(used)} ids used in the source; {len(tables)} tables checked")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
