#!/usr/bin/env python3
"""Checks the sound of the live-view run: the camera's 440 Hz tone reached the sound output
(recorded from the null sink's monitor as 16-bit mono at 8000 samples a second), and the talk-back
frames the camera recorded decode, with the camera's own ADPCM decoder, to the 1000 Hz tone the
test played into the capture device. A tone counts as heard in a 100-ms window when most of the
window's energy lies at its frequency; it must be heard for at least a second.
Usage: corvane_sound_check.py SIMULATOR_DIR PLAYED_RAW CAMERA_RECORD
"""
import math
import struct
import sys

sys.path.insert(0, sys.argv[1])
import live_view  # noqa: E402  the camera's ADPCM coder

RATE = 8000
WINDOW = 800


def tone_share(samples, hz):
    """Share of the window's energy at `hz` (Goertzel), 0 for a quiet window."""
    energy = sum(s * s for s in samples)
    if energy < len(samples) * 300 ** 2:
        return 0.0
    k = 2 * math.cos(2 * math.pi * hz / RATE)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    return 2 * power / (len(samples) * energy)


def heard_windows(samples, hz):
    return sum(1 for i in range(0, len(samples) - WINDOW, WINDOW) if tone_share(samples[i:i + WINDOW], hz) > 0.5)


def main():
    raw = open(sys.argv[2], "rb").read()
    played = list(struct.unpack("<%dh" % (len(raw) // 2), raw[:len(raw) // 2 * 2]))
    heard = heard_windows(played, 440)
    print("sound output: %.1f s recorded, 440 Hz heard in %d windows" % (len(played) / RATE, heard))
    ok = heard >= 10

    frames = []
    for line in open(sys.argv[3]):
        if line.startswith("T "):
            _, ts, serial, clock, flag, data = line.split()
            frames.append((int(serial), int(flag), bytes.fromhex(data)))
    serials = [f[0] for f in frames]
    print("talk-back: %d frames, serials %s..%s" % (len(frames), serials[:1], serials[-1:]))
    if not frames or serials != list(range(len(frames))) or any(f[1] != 0 for f in frames):
        print("FAILED: talk-back frames missing or out of order", file=sys.stderr)
        return 1
    if any(len(f[2]) != 160 for f in frames[:-1]):
        print("FAILED: talk-back frames are not 160 ADPCM bytes", file=sys.stderr)
        return 1
    decoder = live_view.Adpcm()
    talk = []
    for _, _, data in frames:
        talk += decoder.decode(data)
    heard_talk = heard_windows(talk, 1000)
    print("talk-back: %.1f s decoded, 1000 Hz heard in %d windows, 440 Hz in %d" %
          (len(talk) / RATE, heard_talk, heard_windows(talk, 440)))
    ok = ok and heard_talk >= 10
    if not ok:
        print("FAILED: a tone did not come through", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
