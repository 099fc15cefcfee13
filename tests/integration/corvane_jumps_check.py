"""Reads the parts of a recording made from a camera whose clock jumped, with ffprobe as the
independent reader: together they hold every picture the camera sent, no part holds only a few
pictures, and no stream of a part starts after an empty stretch of timeline.

Usage: corvane_jumps_check.py RECORD_DIR PICTURES
"""
import glob
import os
import subprocess
import sys

EMPTY_START_LIMIT = 0.5  # seconds before a stream's first sample
FEWEST_PICTURES = 10     # in a part that has video at all


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-show_entries",
                          "stream=codec_type,start_time,nb_read_packets", "-of", "csv=p=0", path],
                         check=True, capture_output=True).stdout.decode()
    streams = []
    for line in out.splitlines():
        fields = line.strip().split(",")
        if len(fields) >= 3:
            streams.append((fields[0], float(fields[1]) if fields[1] not in ("", "N/A") else 0.0, int(fields[2])))
    return streams


def main():
    folder, pictures = sys.argv[1], int(sys.argv[2])
    parts = sorted(glob.glob(os.path.join(folder, "*.Avi")))
    failures = []
    total = 0
    for part in parts:
        for kind, start, packets in probe(part):
            print("%s: %s from %.2f s, %d packets" % (os.path.basename(part), kind, start, packets))
            if start > EMPTY_START_LIMIT:
                failures.append("%s: %s starts at %.2f s" % (part, kind, start))
            if kind == "video":
                total += packets
                if packets < FEWEST_PICTURES:
                    failures.append("%s: only %d pictures" % (part, packets))
    print("%d parts, %d pictures recorded of %d sent" % (len(parts), total, pictures))
    if total != pictures:
        failures.append("%d pictures recorded, %d sent" % (total, pictures))
    for f in failures:
        print("FAILED: " + f, file=sys.stderr)
    sys.exit(1 if failures else 0)


main()
