"""The simulated camera's live view: the "MO_O" control link and the "MO_V" data link.

The camera logs the control in against its account (--user/--password), answers stream starts
with a connection id, and on the data link that names that id streams real JPEG pictures (made
by cjpeg, an encoder of its own, from generated pictures) and a tone coded as IMA ADPCM, each
with time stamps in 10-ms units at a set rate. It records what it receives (--live-record): one
line per control packet "O <command> <payload hex>" and per talk-back frame
"T <time stamp> <serial> <time> <flag> <ADPCM hex>". On request it misbehaves (--live-misbehave).
Its packet and audio code are its own, written apart from the control's.
"""
import math
import os
import random
import socket
import struct
import subprocess
import tempfile
import threading
import time

import camera_tcp

CONTROL, DATA = b"MO_O", b"MO_V"

# Control link commands.
LOGIN_REQUEST, LOGIN_REPLY, LOGIN, LOGIN_RESULT = 0, 1, 2, 3
VIDEO_START, VIDEO_START_REPLY, VIDEO_STOP, VIDEO_RATE = 4, 5, 6, 7
AUDIO_START, AUDIO_START_REPLY, AUDIO_STOP = 8, 9, 10
TALK_START, TALK_START_REPLY, TALK_STOP = 11, 12, 13
GET_IMAGE_PARAMS, IMAGE_PARAMS, IMAGE_PARAM_CHANGED, SET_IMAGE_PARAM = 16, 17, 18, 19
ALARM, OTHER_DEVICES, KEEPALIVE = 25, 28, 255
# Data link commands.
CONNECT, VIDEO_FRAME, AUDIO_FRAME, TALK_FRAME = 0, 1, 2, 3

# The receive buffer of a stalled camera's connections, in bytes.
STALL_RECEIVE_BUFFER = 4096

MISBEHAVIOURS = ("none", "silent", "close", "reset", "stall", "oversize-control", "oversize-data",
                 "reset-data", "flood")

# ----------------------------------------------------------------------------- IMA ADPCM

STEPS = [7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73,
         80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449,
         494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272,
         2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493,
         10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767]
ADJUST = [-1, -1, -1, -1, 2, 4, 6, 8]


class Adpcm:
    """Four bits a sample, first sample in the high nibble; quantised as (4 * d) / step."""

    def __init__(self):
        self.predicted = 0
        self.index = 0

    def _step(self, magnitude, negative):
        step = STEPS[self.index]
        delta = (step * magnitude) // 4 + step // 8
        self.predicted = max(-32768, min(32767, self.predicted - delta if negative else self.predicted + delta))
        self.index = max(0, min(88, self.index + ADJUST[magnitude]))

    def encode(self, samples):
        out = bytearray((len(samples) + 1) // 2)
        for i, s in enumerate(samples):
            d = s - self.predicted
            negative = d < 0
            magnitude = min(7, (4 * abs(d)) // STEPS[self.index])
            self._step(magnitude, negative)
            code = (8 if negative else 0) | magnitude
            out[i // 2] |= code << 4 if i % 2 == 0 else code
        return bytes(out)

    def decode(self, data):
        samples = []
        for byte in data:
            for code in (byte >> 4, byte & 15):
                self._step(code & 7, bool(code & 8))
                samples.append(self.predicted)
        return samples


# ----------------------------------------------------------------------------- pictures

def make_jpegs(width, height, count, folder, grain=0):
    """Encodes `count` pictures with cjpeg; returns their bytes. A bar moves across a gradient;
    with `grain`, every pixel's brightness varies by up to that much, as a camera's sensor makes
    it, so that the pictures code to about the size of a camera's."""
    frames = []
    noise = random.Random(1)
    for n in range(count):
        pixels = bytearray()
        bar = (n * width // max(count, 1)) % width
        for y in range(height):
            for x in range(width):
                if abs(x - bar) < width // 16:
                    pixels += b"\xf0\xf0\x20"
                else:
                    pixels += bytes(((x * 255) // width, (y * 255) // height, (n * 40) % 256))
        if grain:
            offsets = [noise.randint(-grain, grain) for _ in range(width * height)]
            for i, d in enumerate(offsets):
                for c in range(3 * i, 3 * i + 3):
                    pixels[c] = min(255, max(0, pixels[c] + d))
        ppm = b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels)
        jpeg = subprocess.run(["cjpeg", "-quality", "80"], input=ppm, stdout=subprocess.PIPE, check=True).stdout
        frames.append(jpeg)
        if folder:
            with open(os.path.join(folder, "frame%03d.jpg" % n), "wb") as f:
                f.write(jpeg)
    return frames


# ----------------------------------------------------------------------------- notices

def field(value, width):
    data = value.encode("latin-1")[:width - 1]
    return data + b"\0" * (width - len(data))


# The other-devices table a camera reports: nine records of 128 bytes, one of them in use.
OTHER_DEVICE_INDEX = 2
OTHER_DEVICE = ("CAM000000009", "Porch", "10.0.0.9", 8081, "viewer", "porchpw", 1)


def other_devices_table():
    table = b""
    for i in range(9):
        if i == OTHER_DEVICE_INDEX:
            msid, alias, host, port, user, pwd, mode = OTHER_DEVICE
            table += (field(msid, 13) + field(alias, 21) + field(host, 65) + struct.pack("<H", port) +
                      field(user, 13) + field(pwd, 13) + struct.pack("B", mode))
        else:
            table += bytes(128)
    return table


def parse_notices(text):
    """'alarm:CODE', 'image:INDEX:VALUE' and 'others', comma-separated, into (command, payload)."""
    notices = []
    for item in filter(None, text.split(",")):
        kind, *values = item.split(":")
        if kind == "alarm":
            notices.append((ALARM, struct.pack("<BHHHH", int(values[0]), 0x0101, 0x0202, 0x0303, 0x0404)))
        elif kind == "image":
            notices.append((IMAGE_PARAM_CHANGED, bytes([int(values[0]), int(values[1])])))
        elif kind == "others":
            notices.append((OTHER_DEVICES, other_devices_table()))
        else:
            raise ValueError("unknown notice " + item)
    return notices


# ----------------------------------------------------------------------------- sessions

_sessions = {}  # connection id -> ControlSession
_sessions_lock = threading.Lock()
_record_lock = threading.Lock()


def record(args, line):
    if not args.live_record:
        return
    with _record_lock, open(args.live_record, "a") as f:
        f.write(line + "\n")


def reset_close(conn):
    try:
        conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    finally:
        conn.close()


class ControlSession:
    def __init__(self, conn, args):
        self.conn = conn
        self.args = args
        self.send_lock = threading.Lock()
        self.logged_in = False
        self.video = self.audio = self.talk = False
        self.data = None
        self.connection_id = random.randrange(1, 0x7FFFFFFF)
        self.image = list(args.image_params)
        self.ended = threading.Event()

    def send(self, command, payload=b""):
        with self.send_lock:
            self.conn.sendall(camera_tcp.packet(CONTROL, command, payload))

    def run(self, head):
        a = self.args
        with _sessions_lock:
            _sessions[self.connection_id] = self
        try:
            while True:
                tag, command, payload = camera_tcp.read_packet(self.conn, head, 1 << 16)
                head = None
                if tag != CONTROL:
                    continue
                record(a, "O %d %s" % (command, payload.hex()))
                if a.live_misbehave == "silent":
                    continue
                if command == LOGIN_REQUEST:
                    if a.live_misbehave == "close":
                        self.conn.close()
                        return
                    if a.live_misbehave == "reset":
                        reset_close(self.conn)
                        return
                    self.send(LOGIN_REPLY, struct.pack("<h13sIII", a.login_reply_result, a.id.encode()[:12],
                                                       a.live_version, 0, 0))
                elif command == LOGIN:
                    user = payload[:13].split(b"\0")[0].decode("latin-1")
                    password = payload[13:26].split(b"\0")[0].decode("latin-1")
                    if user == a.user and password == a.password:
                        self.logged_in = True
                        self.send(LOGIN_RESULT, struct.pack("<hB", 0, a.privilege))
                        if a.live_misbehave == "stall":
                            self.ended.wait()  # neither reads nor writes any more
                            return
                        if a.live_misbehave == "oversize-control":
                            self.conn.sendall(camera_tcp.HEADER.pack(CONTROL, 17, 0, b"\0" * 8, 0x7FFFFFFF, 0))
                        if a.live_misbehave == "flood":
                            threading.Thread(target=self.flood_notices, daemon=True).start()
                    else:
                        self.send(LOGIN_RESULT, struct.pack("<h", a.login_refusal))
                elif self.logged_in:
                    self.command(command, payload)
        except (OSError, ConnectionError):
            pass
        finally:
            self.ended.set()
            with _sessions_lock:
                _sessions.pop(self.connection_id, None)
            self.conn.close()
            if self.data:
                self.data.close()

    def flood_notices(self):
        """Sends image settings, setting changes, alarms and the other-devices table as fast as the
        link takes them, until the session ends."""
        blob = bytearray()
        for n in range(64):
            blob += camera_tcp.packet(CONTROL, IMAGE_PARAMS, bytes((n + i) % 256 for i in range(6)))
            blob += camera_tcp.packet(CONTROL, IMAGE_PARAM_CHANGED, bytes((n % 6, n)))
            blob += camera_tcp.packet(CONTROL, ALARM, struct.pack("<BHHHH", n & 1, n, 2, 3, 4))
            blob += camera_tcp.packet(CONTROL, OTHER_DEVICES, bytes((n + i) % 256 for i in range(9 * 128)))
        blob = bytes(blob)
        try:
            while not self.ended.is_set():
                with self.send_lock:
                    self.conn.sendall(blob)
        except OSError:
            pass

    def send_notices(self):
        """Notices the camera sends of its own, all in one write."""
        blob = b"".join(camera_tcp.packet(CONTROL, notice, payload) for notice, payload in self.args.notices)
        if blob:
            with self.send_lock:
                self.conn.sendall(blob)

    def command(self, command, payload):
        if command == KEEPALIVE:
            self.send(KEEPALIVE)  # keeps the control's silence clock from running out
        elif command == GET_IMAGE_PARAMS:
            self.send(IMAGE_PARAMS, bytes(self.image))
            if self.args.notices_after == "image-values":
                self.send_notices()
        elif command == SET_IMAGE_PARAM and len(payload) >= 2:
            if payload[0] < 6:
                self.image[payload[0]] = payload[1]
            self.send(IMAGE_PARAM_CHANGED, payload[:2])
        elif command in (VIDEO_START, AUDIO_START, TALK_START):
            reply = {VIDEO_START: VIDEO_START_REPLY, AUDIO_START: AUDIO_START_REPLY,
                     TALK_START: TALK_START_REPLY}[command]
            self.send(reply, struct.pack("<hI", 0, self.connection_id))
            if command == VIDEO_START:
                self.video = True
                if self.args.notices_after == "video-start":
                    self.send_notices()
            elif command == AUDIO_START:
                self.audio = True
            else:
                self.talk = True
        elif command == VIDEO_STOP:
            self.video = False
        elif command == AUDIO_STOP:
            self.audio = False
        elif command == TALK_STOP:
            self.talk = False


def serve_control(conn, head, args):
    ControlSession(conn, args).run(head)


def serve_data(conn, head, args):
    try:
        tag, command, payload = camera_tcp.read_packet(conn, head, 64)
        if command != CONNECT or len(payload) < 4:
            raise ConnectionError("no connect")
        with _sessions_lock:
            session = _sessions.get(struct.unpack("<I", payload[:4])[0])
        if session is None:
            raise ConnectionError("unknown connection id")
        session.data = conn
        threading.Thread(target=stream, args=(session, conn, args), daemon=True).start()
        while True:  # talk-back frames
            tag, command, payload = camera_tcp.read_packet(conn, None, 1 << 16)
            if tag == DATA and command == TALK_FRAME and len(payload) >= 17:
                ts, serial, clock, flag, n = struct.unpack("<IIIBI", payload[:17])
                record(args, "T %d %d %d %d %s" % (ts, serial, clock, flag, payload[17:17 + n].hex()))
    except (OSError, ConnectionError):
        pass
    finally:
        conn.close()


def stream(session, conn, args):
    """Sends video and audio frames while their streams are on, at their rates."""
    frames = args.jpeg_frames
    encoder = Adpcm()
    samples_per_frame = args.audio_frame_bytes * 2
    start = time.monotonic()
    next_video = next_audio = start
    video_count = audio_count = sample_at = 0
    jump = 0
    flood = args.live_misbehave == "flood"
    video_since = None
    try:
        while not session.ended.is_set():
            now = time.monotonic()
            ts = (args.timestamp_base + int((now - start) * 100) + jump) & 0xFFFFFFFF
            if flood:
                # As fast as the link takes them: a picture and a tone frame in turn.
                if session.video:
                    jpeg = frames[video_count % len(frames)]
                    video_count += 1
                    conn.sendall(camera_tcp.packet(DATA, VIDEO_FRAME, struct.pack("<IIBI", ts, int(time.time()), 0, len(jpeg)) + jpeg))
                if session.audio:
                    adpcm = bytes(args.audio_frame_bytes)
                    conn.sendall(camera_tcp.packet(DATA, AUDIO_FRAME, struct.pack("<IIIBI", ts, audio_count, int(time.time()), 0, len(adpcm)) + adpcm))
                    audio_count += 1
                if not session.video and not session.audio:
                    time.sleep(0.002)
                continue
            # With a limit, the pictures begin a moment after the start reply, so that none
            # overtakes it, and stop after that many.
            if session.video and video_since is None:
                video_since = now
            if not session.video:
                video_since = None
            limited = bool(session.video and args.video_limit and
                           (video_count >= args.video_limit or now - video_since < 0.2))
            if limited:
                next_video = max(next_video, now)
            if session.video and now >= next_video and not limited:
                jpeg = frames[video_count % len(frames)]
                video_count += 1
                if args.live_misbehave == "oversize-data" and video_count > 3:
                    conn.sendall(camera_tcp.HEADER.pack(DATA, VIDEO_FRAME, 0, b"\0" * 8, 0x7FFFFFFF, 0))
                    session.ended.wait()
                    return
                if args.live_misbehave == "reset-data" and video_count > 3:
                    reset_close(conn)
                    return
                payload = struct.pack("<IIBI", ts, int(time.time()), 0, len(jpeg)) + jpeg
                conn.sendall(camera_tcp.packet(DATA, VIDEO_FRAME, payload))
                next_video += 1.0 / args.video_fps
                if args.jump_every and video_count % args.jump_every == 0:
                    jump += args.timestamp_jump
                if args.video_limit and video_count == args.video_limit:
                    record(args, "V %d" % video_count)
            if session.audio and now >= next_audio:
                tone = [int(args.tone_amplitude * math.sin(2 * math.pi * args.tone_hz * (sample_at + i) / 8000))
                        for i in range(samples_per_frame)]
                sample_at += samples_per_frame
                adpcm = encoder.encode(tone)
                payload = struct.pack("<IIIBI", ts, audio_count, int(time.time()), 0, len(adpcm)) + adpcm
                audio_count += 1
                conn.sendall(camera_tcp.packet(DATA, AUDIO_FRAME, payload))
                next_audio += samples_per_frame / 8000.0
            if not session.video:
                next_video = max(next_video, now)
            if not session.audio:
                next_audio = max(next_audio, now)
            time.sleep(0.002)
    except OSError:
        pass


def add_arguments(p):
    g = p.add_argument_group("live view (TCP, with --live-port)")
    g.add_argument("--live-port", type=int, help="serve the camera's TCP channels on this port")
    g.add_argument("--live-version", type=lambda v: int(v, 0), default=0x00010000,
                   help="protocol version in the login reply")
    g.add_argument("--login-reply-result", type=int, default=0)
    g.add_argument("--login-refusal", type=int, default=1, help="login result for a wrong account")
    g.add_argument("--privilege", type=int, default=2)
    g.add_argument("--image-params", type=lambda v: [int(x) for x in v.split(",")], default=[8, 128, 128, 128, 128, 0])
    g.add_argument("--video-size", default="320x240")
    g.add_argument("--video-fps", type=float, default=25.0)
    g.add_argument("--video-frames", type=int, default=10, help="distinct pictures, sent in turn")
    g.add_argument("--video-grain", type=int, default=0,
                   help="brightness noise of each pixel, up to this much (a camera-like picture size)")
    g.add_argument("--frames-dir", help="folder that receives the pictures as sent")
    g.add_argument("--audio-frame-bytes", type=int, default=160, help="ADPCM bytes an audio frame")
    g.add_argument("--tone-hz", type=float, default=440.0)
    g.add_argument("--tone-amplitude", type=int, default=8000)
    g.add_argument("--timestamp-base", type=int, default=0)
    g.add_argument("--timestamp-jump", type=int, default=0, help="added to the time stamps every --jump-every frames")
    g.add_argument("--jump-every", type=int, default=0)
    g.add_argument("--video-limit", type=int, default=0, help="pictures sent in all, then no more")
    g.add_argument("--live-record", help="file that receives the control packets and talk-back frames")
    g.add_argument("--live-misbehave", choices=MISBEHAVIOURS, default="none")
    g.add_argument("--notices", type=parse_notices, default=[],
                   help="sent in one write: alarm:CODE, image:INDEX:VALUE, others (comma-separated)")
    g.add_argument("--notices-after", choices=("image-values", "video-start"), default="image-values",
                   help="what the notices follow: the image values sent after login, or each video start reply")


def start(args):
    """Starts the camera's TCP port when --live-port was given."""
    if not args.live_port:
        return None
    width, height = (int(v) for v in args.video_size.split("x"))
    args.jpeg_frames = make_jpegs(width, height, args.video_frames, args.frames_dir, args.video_grain)
    camera_tcp.register(CONTROL, serve_control)
    camera_tcp.register(DATA, serve_data)
    # A stalled camera takes little before the control's sends block, as a busy one would.
    small = STALL_RECEIVE_BUFFER if args.live_misbehave == "stall" else None
    return camera_tcp.start(args.bind, args.live_port, args, receive_buffer=small)
