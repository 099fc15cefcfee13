"""The simulated camera's management channel, driven over loopback with hand-built packets."""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = os.environ.get("CAMTOOLS_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
CAMERA = os.path.join(SOURCE, "simulators", "camera", "moi_camera.py")
HEADER = struct.Struct("<4sHB8sII")


def packet(command, payload=b""):
    return HEADER.pack(b"MO_M", command, 0, b"\0" * 8, len(payload), len(payload)) + payload


class Camera:
    def __init__(self, *extra):
        self.dir = tempfile.mkdtemp()
        self.record = os.path.join(self.dir, "record")
        port_file = os.path.join(self.dir, "port")
        self.proc = subprocess.Popen(
            [sys.executable, CAMERA, "--bind", "127.0.0.1", "--port", "0", "--mom-port", "0",
             "--mom-port-file", port_file, "--mom-record", self.record, "--upgrade-dir", self.dir,
             "--password", "pw"] + list(extra))
        for _ in range(200):
            if os.path.exists(port_file):
                break
            time.sleep(0.02)
        with open(port_file) as f:
            self.port = int(f.read())
        self.links = []

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=5)
        self.links.append(s)
        return Link(s)

    def lines(self):
        with open(self.record) as f:
            return [line.split() for line in f]

    def close(self):
        for s in self.links:
            s.close()
        self.proc.kill()
        self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


class Link:
    def __init__(self, sock):
        self.sock = sock
        self.buffer = b""

    def send(self, command, payload=b""):
        self.sock.sendall(packet(command, payload))

    def next(self):
        """(command, payload, announced length), or None when the camera closed."""
        while True:
            if len(self.buffer) >= 23:
                tag, command, _, _, length, _ = HEADER.unpack_from(self.buffer)
                if length > 65536:
                    return command, b"", length
                if len(self.buffer) >= 23 + length:
                    payload = self.buffer[23:23 + length]
                    self.buffer = self.buffer[23 + length:]
                    return command, payload, length
            try:
                data = self.sock.recv(65536)
            except ConnectionResetError:
                return None
            if not data:
                return None
            self.buffer += data

    def login(self, user=b"admin", pwd=b"pw"):
        self.send(0)
        command, reply, _ = self.next()
        assert command == 1 and len(reply) == 27, (command, len(reply))
        self.send(2, user.ljust(13, b"\0") + pwd.ljust(13, b"\0"))
        return self.next()


class ManagementChannel(unittest.TestCase):
    def setUp(self):
        self.camera = Camera()

    def tearDown(self):
        self.camera.close()

    def test_login_checks_the_account(self):
        self.assertEqual(self.camera.connect().login(pwd=b"wrong")[:2], (3, b"\x01\x00"))
        self.assertEqual(self.camera.connect().login()[:2], (3, b"\x00\x00"))

    def test_blocks_are_state_a_set_changes(self):
        link = self.camera.connect()
        link.login()
        sizes = {4: (5, 2507), 17: (18, 192), 29: (30, 125), 32: (33, 236), 35: (36, 268), 38: (39, 76),
                 43: (44, 1152), 26: (27, 202), 41: (42, 1)}
        replies = {}
        for get, (reply, size) in sizes.items():
            link.send(get)
            command, payload, _ = link.next()
            self.assertEqual((command, len(payload)), (reply, size))
            replies[reply] = payload
        # A ManagementParams set starts at IP: the first 12 bytes stay the camera's own.
        changed = bytearray(replies[5][12:])
        changed[0:4] = bytes([192, 168, 7, 9])
        link.send(6, bytes(changed))
        wlan = bytearray(replies[33]) + b"\x00"
        wlan[1:5] = b"new\0"
        link.send(34, bytes(wlan))
        link.send(4)
        command, payload, _ = link.next()
        self.assertEqual(payload, replies[5][:12] + bytes(changed))
        link.send(32)
        self.assertEqual(link.next()[1], bytes(wlan[:236]))
        recorded = [l for l in self.camera.lines() if l[0] == "recv" and l[1] == "6"]
        self.assertEqual(recorded[0][2], bytes(changed).hex())

    def test_upload_is_reassembled_and_reboot_closes(self):
        link = self.camera.connect()
        link.login()
        data = os.urandom(3000)
        for part, start in ((0, 0), (1, 1024), (2, 2048)):
            chunk = data[start:start + 1024]
            link.send(12, struct.pack("<BI", part, len(chunk)) + chunk)
        link.send(11)
        self.assertIsNone(link.next())
        with open(os.path.join(self.camera.dir, "sysware-1.bin"), "rb") as f:
            self.assertEqual(f.read(), data)
        self.assertIn(["recv", "12", "part", "2", "952"], self.camera.lines())

    def test_default_configuration_restores_the_first_blocks(self):
        link = self.camera.connect()
        link.login()
        link.send(29)
        first = link.next()[1]
        link.send(31, b"x" * 125)
        link.send(10)
        self.assertIsNone(link.next())
        link = self.camera.connect()
        link.login()
        link.send(29)
        self.assertEqual(link.next()[1], first)


class Misbehaviour(unittest.TestCase):
    def test_silent_camera_never_answers_the_login(self):
        camera = Camera("--mom-silent")
        try:
            link = camera.connect()
            link.sock.settimeout(0.5)
            link.send(0)
            with self.assertRaises(socket.timeout):
                link.next()
        finally:
            camera.close()

    def test_reset_after_chunks_and_oversized_reply(self):
        camera = Camera("--mom-reset-after-chunks", "2", "--mom-oversized")
        try:
            link = camera.connect()
            link.login()
            link.send(17)
            self.assertEqual(link.next()[2], 1 << 20)
            link = camera.connect()
            link.login()
            for part in (0, 1, 1, 1):
                try:
                    link.send(13, struct.pack("<BI", part, 1024) + bytes(1024))
                except (BrokenPipeError, ConnectionResetError):
                    break
            self.assertIsNone(link.next())
        finally:
            camera.close()


if __name__ == "__main__":
    unittest.main()
