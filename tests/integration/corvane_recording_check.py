"""Reads the recordings that the media thread made from the simulated camera, with ffprobe, ffmpeg
and djpeg as the independent readers, and checks them against what the camera sent.

Usage: corvane_recording_check.py RECORD_DIR FRAMES_DIR BEGAN ENDED
RECORD_DIR holds the recordings, two snapshots and manifest.txt ("<file> <what> <seconds>" a line:
how long the streams ran into that part; the control ran without a jitter buffer); FRAMES_DIR the camera's pictures as sent; BEGAN and ENDED the run's
Unix times (the stamp must show a time between them, in the local time zone TZ).
"""
import glob
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import time

# The stamp's glyphs, 8 x 8, as bit rows from the top (highest bit leftmost).
GLYPHS = {
    "0": [0x00, 0x38, 0x6C, 0x6C, 0x6C, 0x6C, 0x6C, 0x38], "1": [0x00, 0x18, 0x38, 0x18, 0x18, 0x18, 0x18, 0x3C],
    "2": [0x00, 0x38, 0x6C, 0x0C, 0x18, 0x30, 0x60, 0x7C], "3": [0x00, 0x38, 0x6C, 0x0C, 0x38, 0x0C, 0x6C, 0x38],
    "4": [0x0C, 0x0C, 0x1C, 0x3C, 0x6C, 0x7E, 0x0C, 0x0C], "5": [0x00, 0x7C, 0x60, 0x78, 0x0C, 0x0C, 0x6C, 0x38],
    "6": [0x00, 0x3C, 0x60, 0x60, 0x7C, 0x66, 0x66, 0x3C], "7": [0x00, 0x7C, 0x18, 0x18, 0x30, 0x30, 0x30, 0x30],
    "8": [0x00, 0x38, 0x6C, 0x6C, 0x38, 0x6C, 0x6C, 0x38], "9": [0x00, 0x38, 0x6C, 0x6C, 0x3C, 0x0C, 0x0C, 0x38],
    "-": [0x00, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0x00], ":": [0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x18],
    " ": [0] * 8,
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def run(*args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def probe(path, stream, entries, count=False):
    args = ["ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "stream=" + entries,
            "-of", "default=noprint_wrappers=1"]
    if count:
        args.insert(3, "-count_packets")
    out = run(*args, path).decode()
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


def streams(path):
    out = run("ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0", path).decode()
    return [line.strip() for line in out.splitlines() if line.strip()]


def audio_samples(path):
    raw = run("ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "1", "-ar", "8000", "-")
    return struct.unpack("<%dh" % (len(raw) // 2), raw)


def power_at(samples, hz, rate=8000):
    """Goertzel power of one frequency over the samples."""
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for x in samples:
        s1, s2 = x + k * s1 - s2, s1
    return s1 * s1 + s2 * s2 - k * s1 * s2


def pictures(path, folder):
    """The video packets of a recording, each as its own JPEG file, in order."""
    run("ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-c:v", "copy", "-f", "image2",
        os.path.join(folder, "p%05d.jpg"))
    return sorted(glob.glob(os.path.join(folder, "p*.jpg")))


def read_stamp(jpeg):
    """The 19 characters in the bottom-right 152 x 8 pixels of a picture, as djpeg decodes it."""
    pgm = run("djpeg", "-grayscale", "-pnm", jpeg)
    head = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", pgm)
    width, height = int(head.group(1)), int(head.group(2))
    luma = pgm[head.end():]
    text = ""
    for i in range(19):
        x0, y0 = width - 152 + 8 * i, height - 8
        best, best_score = " ", None
        for char, rows in GLYPHS.items():
            score = 0
            for r in range(8):
                for c in range(8):
                    want = 255 if (rows[r] >> (7 - c)) & 1 else 0
                    score += (want - luma[(y0 + r) * width + x0 + c]) ** 2
            if best_score is None or score < best_score:
                best, best_score = char, score
        text += best
    return text


def main():
    record_dir, frames_dir, began, ended = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    manifest = {}
    with open(os.path.join(record_dir, "manifest.txt")) as f:
        for line in f:
            name, what, seconds = line.split()
            manifest[name] = (what, float(seconds))
    camera = set()
    for frame in glob.glob(os.path.join(frames_dir, "frame*.jpg")):
        with open(frame, "rb") as f:
            camera.add(f.read())

    # Parts named as the recording's base name with ".Avi", then "_1.Avi"; nothing else.
    names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(record_dir, "*.Avi")))
    check(names == ["cam.Avi", "cam_1.Avi", "stamped.Avi"], "recordings: %s" % names)

    # The first part: audio only, as long as audio alone ran.
    path = os.path.join(record_dir, "cam.Avi")
    check(streams(path) == ["audio"], "cam.Avi streams: %s" % streams(path))
    audio = probe(path, "a:0", "codec_name,sample_rate,channels")
    check(audio == {"codec_name": "pcm_s16le", "sample_rate": "8000", "channels": "1"}, "cam.Avi audio: %s" % audio)
    seconds = len(audio_samples(path)) / 8000
    check(abs(seconds - manifest["cam.Avi"][1]) < 0.5, "cam.Avi: %.2f s of audio, %.2f s recorded" %
          (seconds, manifest["cam.Avi"][1]))

    # The second part: both streams, 640 x 480 pictures at 100 units a second, 25 pictures a
    # second as the camera sent them, placed by their time stamps; the tone.
    path = os.path.join(record_dir, "cam_1.Avi")
    check(sorted(streams(path)) == ["audio", "video"], "cam_1.Avi streams: %s" % streams(path))
    video = probe(path, "v:0", "codec_name,width,height,r_frame_rate,duration_ts,nb_read_packets", count=True)
    check({k: video.get(k) for k in ("codec_name", "width", "height", "r_frame_rate")} ==
          {"codec_name": "mjpeg", "width": "640", "height": "480", "r_frame_rate": "100/1"}, "cam_1.Avi video: %s" % video)
    ran = manifest["cam_1.Avi"][1]
    count = int(video["nb_read_packets"])
    check(abs(count - 25 * ran) <= 13, "cam_1.Avi: %d pictures in %.2f s" % (count, ran))
    check(abs(int(video["duration_ts"]) - 4 * count) <= 8, "cam_1.Avi: %s units for %d pictures" %
          (video["duration_ts"], count))
    with tempfile.TemporaryDirectory() as folder:
        sent = pictures(path, folder)
        check(len(sent) == count, "cam_1.Avi: %d pictures extracted" % len(sent))
        strangers = [p for p in sent if open(p, "rb").read() not in camera]
        check(not strangers, "cam_1.Avi: %d pictures are none of the camera's" % len(strangers))
    samples = audio_samples(path)
    check(abs(len(samples) / 8000 - ran) < 0.5, "cam_1.Avi: %.2f s of audio in %.2f s" % (len(samples) / 8000, ran))
    tone, other = power_at(samples, 440), power_at(samples, 1000)
    check(tone > 100 * other, "cam_1.Avi: the 440 Hz tone is not in the audio (%.3g against %.3g)" % (tone, other))
    run("ffmpeg", "-v", "error", "-i", path, "-f", "null", "-")  # every packet decodes

    # The stamped recording: every picture decodes with djpeg and shows the camera's time.
    path = os.path.join(record_dir, "stamped.Avi")
    allowed = {time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(t)) for t in range(began - 2, ended + 3)}
    with tempfile.TemporaryDirectory() as folder:
        stamped = pictures(path, folder)
        check(len(stamped) >= 25, "stamped.Avi: %d pictures" % len(stamped))
        texts = [read_stamp(p) for p in stamped]
        wrong = [t for t in texts if t not in allowed]
        check(not wrong, "stamped.Avi: stamps outside the run: %s" % wrong[:5])
        check(not any(open(p, "rb").read() in camera for p in stamped), "stamped.Avi: a camera picture unstamped")
        print("stamped.Avi: %d pictures, stamps %s .. %s" % (len(texts), texts[0] if texts else "", texts[-1] if texts else ""))

    # The snapshot taken during the stamped recording is stamped; the one taken after it is the
    # camera's own picture.
    stamp = read_stamp(os.path.join(record_dir, "stamped.jpg"))
    check(stamp in allowed, "stamped.jpg shows %r" % stamp)
    with open(os.path.join(record_dir, "snapshot.jpg"), "rb") as f:
        check(f.read() in camera, "snapshot.jpg is none of the camera's pictures")

    for name in ("cam.Avi", "cam_1.Avi"):
        print("%s: %s" % (name, ", ".join(streams(os.path.join(record_dir, name)))))
    print("cam_1.Avi: %d pictures, %.2f s" % (count, ran))
    if failures:
        for f in failures:
            print("FAILED:", f)
        sys.exit(1)


if __name__ == "__main__":
    main()
