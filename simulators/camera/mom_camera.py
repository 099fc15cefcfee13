"""The management side ("MO_M" over TCP) of the simulated camera.

Each connection is served on a thread of its own: the login (request, reply, user name and password, result),
the seven parameter blocks kept as the camera's state (a set changes them, a later get answers
with them), the DDNS and UPnP status, the DDNS restart, reboot and default configuration (both
close the connection; the default configuration restores the first blocks), and firmware and web
UI uploads in chunks, reassembled into files. It records every packet it receives and every block
it sends as lines "recv <command> <hex payload>" / "sent <command> <hex payload>" (chunks as
"recv <command> part <p> <n>") in the --mom-record file. On request it misbehaves: it stays silent,
resets the connection after a number of chunks, or announces a payload far larger than it sends.

Its own packet code and block layouts, written apart from the control's, so that a mistake on
either side shows.
"""
import os
import socket
import struct
import threading

HEADER = struct.Struct("<4sHB8sII")  # tag, command, scramble flag, key, payload length, copy
TAG = b"MO_M"

LOGIN_REQUEST, LOGIN_REPLY, LOGIN, LOGIN_RESULT = 0, 1, 2, 3
KEEPALIVE = 255
REBOOT, DEFAULTS, SYSWARE, APPWARE, RESTART_DDNS = 11, 10, 12, 13, 28
GET_DDNS_STATUS, DDNS_STATUS, GET_UPNP_STATUS, UPNP_STATUS = 26, 27, 41, 42

# Block name: (get command, reply command, set command, reply size, set size).
BLOCKS = {
    "management": (4, 5, 6, 2507, 2495),
    "net2": (17, 18, 19, 192, 192),
    "mail2": (29, 30, 31, 125, 125),
    "wlan": (32, 33, 34, 236, 237),
    "ftp2": (35, 36, 37, 268, 268),
    "datetime": (38, 39, 40, 76, 76),
    "otherdevices": (43, 44, 45, 1152, 1152),
}


def add_arguments(parser):
    parser.add_argument("--mom-port", type=int, help="serve the management channel on this TCP port (0: any)")
    parser.add_argument("--mom-port-file", help="file that receives the management port once bound")
    parser.add_argument("--mom-record", help="file that receives one line per management packet")
    parser.add_argument("--upgrade-dir", help="folder that receives each uploaded file")
    parser.add_argument("--mom-silent", action="store_true", help="never answer the login request")
    parser.add_argument("--mom-reset-after-chunks", type=int, default=0,
                        help="reset the connection once this many upload chunks arrived")
    parser.add_argument("--mom-oversized", action="store_true",
                        help="answer the first get with a header that announces 1 MB")
    parser.add_argument("--mom-version", type=lambda v: int(v, 0), default=0x01000000,
                        help="protocol version in the login reply")


def text(value, width):
    data = value.encode("utf-8")[:width - 1]
    return data + b"\0" * (width - len(data))


def addr(dotted):
    return socket.inet_aton(dotted)


def management_block(args):
    users = b""
    accounts = [(args.user, args.password, 2), ("viewer", "view", 1)]
    for i in range(8):
        name, pwd, pri = accounts[i] if i < len(accounts) else ("", "", 0)
        users += text(name, 13) + text(pwd, 13) + bytes([pri])
    schedule = struct.pack("<21I", *([0] * 20 + [0x000000F0]))  # day 6, hour 17: all quarters
    commands = bytearray(94 * 20)
    commands[0:4] = b"\xff\x01\x00\x08"
    body = (bytes([1, 0, 2, 3]) + bytes(int(p) for p in args.sysver.split(".")) +
            bytes(int(p) for p in args.appver.split(".")) +
            addr(args.ip) + addr(args.mask) + addr(args.gateway) + addr(args.dns) +
            struct.pack(">H", args.http_port) + text(args.alias, 21) + users + b"\x00" +
            text("", 21) +                                   # SMTP server, second part
            b"\x01" + struct.pack("<I", 5) + struct.pack("<4H", 1, 2, 3, 4) +
            b"\x00\x01" + text("ftp.example", 21) + text("ftpuser", 21) + text("ftppass", 21) +
            b"\x01" + text("cam@example", 41) + text("me@example", 41) +
            text("smtp.example", 21) + text("smtpuser", 21) + text("smtppass", 21) +
            b"\x02" + bytes(range(19)) + b"\x01" + b"\x05" + struct.pack("<I", 9) +
            b"\x00" + b"\x04" + bytes(commands) + b"\x00" + b"\x01" + schedule)
    assert len(body) == 2507, len(body)
    return bytearray(body)


def net2_block():
    body = (b"\x00" + text("pppuser", 21) + text("ppppass", 21) + b"\x00" + b"\x01" +
            text("ddns.example", 21) + struct.pack("<H", 80) + text("ddnsuser", 21) + text("ddnspass", 21) +
            text("cam.ddns.example", 41) + text("", 41))
    assert len(body) == 192
    return bytearray(body)


def mail2_block():
    return bytearray(text("second@example", 41) + text("third@example", 41) + text("", 41) + struct.pack("<H", 25))


def wlan_block():
    body = (b"\x01" + text("camnet", 41) + b"\x01" + b"\x00" + text("key1", 30) + text("", 30) + text("", 30) +
            text("", 30) + struct.pack("<8b", 0, 1, 64, 0, 0, 0, 6, 0) + text("wpa-secret", 65))
    assert len(body) == 237
    return bytearray(body)


def ftp2_block():
    body = (b"\x00" + text("ftp2.example", 65) + struct.pack("<H", 21) + text("ftp2user", 65) +
            text("ftp2pass", 65) + b"\x00" + text("/upload", 65) + struct.pack("<HH", 60, 0))
    assert len(body) == 268
    return bytearray(body)


def datetime_block():
    return bytearray(b"\x01" + text("pool.ntp.example", 65) + struct.pack("<Hii", 24, -3600, 1700000000))


def otherdevices_block():
    entries = b""
    for i in range(9):
        if i == 0:
            entries += (text("CAM000000002", 13) + text("Garage", 21) + text("10.0.0.8", 65) +
                        struct.pack("<H", 81) + text("guest", 13) + text("guestpw", 13) + b"\x01")
        else:
            entries += bytes(128)
    return bytearray(entries)


def initial_blocks(args):
    return {
        "management": management_block(args), "net2": net2_block(), "mail2": mail2_block(),
        "wlan": wlan_block(), "ftp2": ftp2_block(), "datetime": datetime_block(),
        "otherdevices": otherdevices_block(),
    }


def packet(command, payload=b"", announced=None):
    length = len(payload) if announced is None else announced
    return HEADER.pack(TAG, command, 0, b"\0" * 8, length, length) + payload


class Connection:
    """One management connection: reads whole packets and answers them."""

    def __init__(self, camera, conn):
        self.camera = camera
        self.conn = conn
        self.buffer = b""
        self.upload = None  # (command, bytearray) while chunks arrive
        self.chunks = 0
        self.oversized_sent = False

    def packets(self):
        while True:
            while len(self.buffer) >= HEADER.size:
                tag, command, flag, key, length, _ = HEADER.unpack_from(self.buffer)
                if tag != TAG:
                    self.buffer = self.buffer[1:]  # resynchronise on the next tag
                    continue
                if len(self.buffer) < HEADER.size + length:
                    break
                payload = bytearray(self.buffer[HEADER.size:HEADER.size + length])
                self.buffer = self.buffer[HEADER.size + length:]
                if flag == 1:
                    for i in range(len(payload)):
                        payload[i] ^= key[i % 8]
                yield command, bytes(payload)
            data = self.conn.recv(65536)
            if not data:
                return
            self.buffer += data

    def send(self, command, payload=b"", announced=None):
        self.conn.sendall(packet(command, payload, announced))

    def run(self):
        cam = self.camera
        for command, payload in self.packets():
            if command in (SYSWARE, APPWARE) and len(payload) >= 5:
                part, n = payload[0], struct.unpack_from("<I", payload, 1)[0]
                cam.record("recv %d part %d %d" % (command, part, n))
                if not self.chunk(command, part, payload[5:5 + n]):
                    return
                continue
            cam.record("recv %d %s" % (command, payload.hex()))
            if command == LOGIN_REQUEST:
                if cam.args.mom_silent:
                    continue
                self.send(LOGIN_REPLY, struct.pack("<h13sIII", 0, text(cam.args.id, 13), cam.args.mom_version, 0, 0))
            elif command == LOGIN:
                user = payload[0:13].split(b"\0")[0].decode("latin-1")
                pwd = payload[13:26].split(b"\0")[0].decode("latin-1")
                ok = user == cam.args.user and pwd == cam.args.password
                self.send(LOGIN_RESULT, struct.pack("<h", 0 if ok else 1))
            elif command in (REBOOT, DEFAULTS):
                if command == DEFAULTS:
                    cam.reset_blocks()
                return  # the camera restarts: the connection goes
            elif command == GET_DDNS_STATUS:
                self.send(DDNS_STATUS, b"\x02\x01" + text("cam.oray.example", 200))
            elif command == GET_UPNP_STATUS:
                self.send(UPNP_STATUS, b"\x01")
            else:
                self.block_request(command, payload)

    def block_request(self, command, payload):
        cam = self.camera
        for name, (get, reply, setc, reply_size, set_size) in BLOCKS.items():
            if command == get:
                if cam.args.mom_oversized and not self.oversized_sent:
                    self.oversized_sent = True
                    self.send(reply, b"", announced=1 << 20)
                    return
                with cam.lock:
                    body = bytes(cam.blocks[name][:reply_size])
                cam.record("sent %d %s" % (reply, body.hex()))
                self.send(reply, body)
                return
            if command == setc:
                if len(payload) >= set_size:
                    with cam.lock:
                        block = cam.blocks[name]
                        start = len(block) - set_size  # a ManagementParams set starts at IP
                        block[start:] = payload[:set_size]
                return

    def chunk(self, command, part, data):
        """Takes one upload chunk; False when the connection is to end."""
        cam = self.camera
        if part == 0 or self.upload is None:
            self.upload = (command, bytearray())
        self.upload[1].extend(data)
        self.chunks += 1
        if cam.args.mom_reset_after_chunks and self.chunks >= cam.args.mom_reset_after_chunks:
            self.conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return False
        if part == 2:
            name = "sysware" if command == SYSWARE else "appware"
            cam.save_upload(name, bytes(self.upload[1]))
            self.upload = None
        return True


class ManagementCamera:
    def __init__(self, args):
        self.args = args
        self.lock = threading.Lock()
        self.blocks = initial_blocks(args)
        self.uploads = 0
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind((args.bind, args.mom_port))
        self.server.listen(4)
        if args.mom_port_file:
            with open(args.mom_port_file + ".tmp", "w") as f:
                f.write("%d\n" % self.server.getsockname()[1])
            os.replace(args.mom_port_file + ".tmp", args.mom_port_file)

    def reset_blocks(self):
        with self.lock:
            self.blocks = initial_blocks(self.args)

    def record(self, line):
        if self.args.mom_record:
            with self.lock, open(self.args.mom_record, "a") as f:
                f.write(line + "\n")

    def save_upload(self, name, data):
        with self.lock:
            self.uploads += 1
            count = self.uploads
        if self.args.upgrade_dir:
            path = os.path.join(self.args.upgrade_dir, "%s-%d.bin" % (name, count))
            with open(path + ".part", "wb") as f:
                f.write(data)
            os.replace(path + ".part", path)
        self.record("saved %s %d" % (name, len(data)))

    def serve(self):
        while True:
            conn, _ = self.server.accept()
            threading.Thread(target=self.serve_one, args=(conn,), daemon=True).start()

    def serve_one(self, conn):
        try:
            Connection(self, conn).run()
        except OSError:
            pass
        finally:
            conn.close()


def start(args):
    """Binds the management port now and serves it on a thread of its own."""
    camera = ManagementCamera(args)
    threading.Thread(target=camera.serve, daemon=True).start()
    return camera
