#!/usr/bin/env python3
"""A simulated device that takes a firmware image by Wendle's UDP flash protocol (port 10139), with
the web page that Wendle's probe asks for before a flash.

Flash: an erase command (16 bytes: "uier", 4 zero bytes, the device's MAC, 2 zero bytes) is
answered "oker"; write packets (274 bytes: "uiew", 4 zero bytes, the MAC, the block number modulo
256, 0, 1, 0, then 256 data bytes) are acknowledged with a 16-byte datagram "ok", 12 zero bytes,
the block byte and 0. Blocks are put together in the order they arrive: a block whose number
follows the last one taken is appended, a repeated one is acknowledged again. Packets for another
MAC are ignored. After every packet the state is written to --record (JSON: erase and write counts,
sends per block, blocks taken) and the image so far to --image.

Faults, to test the sender:
  --erase-answer-at N      answer only the Nth erase command and later ones (0: never)
  --drop-ack B[,B...]      do not acknowledge the first write of these blocks (block indexes from 0)
  --delay-ack MS           acknowledge every write only after MS milliseconds
  --silent-from-block B    never acknowledge block B or any later one
  --forge-ack B[,B...]     at the first write of these blocks: a correct-looking acknowledgement
                           comes from --forge-from (another address of this machine) while the
                           device itself stays silent
  --false-ack B[,B...]     at the first write of these blocks: the device answers with wrong
                           acknowledgements (short, other block byte, non-zero byte 15) instead

Search (--answer-search): the text "uicam query" is answered with the device's record ("uiv2", a
version, the MAC, the web port, the addresses of --ip, --gateway and --mask, and no strings), so
that a finder lists the device.

Probe page (--http-port): GET /image.jpg with "Authorization: Basic" and the Base64 text of
user:password followed by one more "=". The right account gets a 200 answer that names the device
kind ("vid=easy", or --kind other for a device of another kind); a wrong one gets 401.
"""
import argparse
import base64
import ipaddress
import json
import os
import socket
import sys
import threading
import time

ERASE, WRITE = b"uier", b"uiew"
QUERY = b"uicam query"


def search_record(o, http_port):
    """The device's answer to a search: the 62-byte record with its fixed part only."""
    record = bytearray(62)
    record[0:4] = b"uiv2"
    record[4:6] = b"\x01\x02"
    record[8:14] = bytes.fromhex(o.mac)
    record[14:16] = http_port.to_bytes(2, "big")
    record[16:20] = ipaddress.IPv4Address(o.ip).packed
    record[20:24] = ipaddress.IPv4Address(o.gateway).packed
    record[24:28] = ipaddress.IPv4Address(o.mask).packed
    record[52] = 54  # the strings (none here) begin at offset 62
    return bytes(record)


def numbers(text):
    return {int(x) for x in text.split(",") if x.strip()} if text else set()


class Flash:
    def __init__(self, o):
        self.o = o
        self.mac = bytes.fromhex(o.mac)
        self.reset()
        self.erases = 0

    def reset(self):
        self.image = bytearray()
        self.blocks = 0          # blocks taken
        self.sends = []          # write packets received per block index
        self.writes = 0
        self.seen_first = set()  # block indexes whose first write has been seen

    def save(self):
        o = self.o
        if o.image:
            with open(o.image + ".tmp", "wb") as f:
                f.write(self.image)
            os.replace(o.image + ".tmp", o.image)
        if o.record:
            state = {"erases": self.erases, "writes": self.writes, "blocks": self.blocks, "sends": self.sends}
            with open(o.record + ".tmp", "w") as f:
                json.dump(state, f)
            os.replace(o.record + ".tmp", o.record)

    def handle(self, data, sender, sock, forger):
        """Takes one datagram; the state is saved before any answer goes out, so that whoever
        reads it after the answer sees the packet counted."""
        answers = []  # (socket, bytes)
        o = self.o
        if data == QUERY:
            if o.answer_search:
                sock.sendto(search_record(o, self.http_port), sender)
            return
        if len(data) == 16 and data[:4] == ERASE and data[8:14] == self.mac:
            self.erases += 1
            self.reset()
            if o.erase_answer_at and self.erases >= o.erase_answer_at:
                answers.append((sock, b"oker"))
        elif len(data) == 274 and data[:4] == WRITE and data[8:14] == self.mac:
            answers = self.write(data, sock, forger)
        else:
            return
        self.save()
        for via, answer in answers:
            if via is sock and o.delay_ack and answer != b"oker":
                time.sleep(o.delay_ack / 1000.0)
            via.sendto(answer, sender)

    def write(self, data, sock, forger):
        o = self.o
        self.writes += 1
        number = data[14]
        # The index this write stands for: the next block, or the last one taken again.
        if number == self.blocks % 256:
            index = self.blocks
        elif self.blocks and number == (self.blocks - 1) % 256:
            index = self.blocks - 1
        else:
            return []
        while len(self.sends) <= index:
            self.sends.append(0)
        self.sends[index] += 1
        first = index not in self.seen_first
        self.seen_first.add(index)
        ack = b"ok" + b"\0" * 12 + bytes([number, 0])
        if first and index in o.forge_ack:
            # The write is lost on its way; someone else acknowledges it.
            return [(forger, ack)]
        if index == self.blocks:
            self.image += data[18:274]
            self.blocks += 1
        if o.silent_from_block is not None and index >= o.silent_from_block:
            return []
        if first and index in o.drop_ack:
            return []
        if first and index in o.false_ack:
            return [(sock, b"ok" + b"\0" * 12 + bytes([number])),
                    (sock, b"ok" + b"\0" * 12 + bytes([(number + 1) % 256, 0])),
                    (sock, b"ok" + b"\0" * 12 + bytes([number, 1]))]
        return [(sock, ack)]


def probe_listener(o):
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((o.bind, o.http_port))
    server.listen(4)
    return server


def serve_probe(o, server):
    expected = "%s:%s" % (o.user, o.password)
    while True:
        conn, _ = server.accept()
        conn.settimeout(10)
        try:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
            account = None
            for line in data.split(b"\r\n"):
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"authorization" and value.strip().startswith(b"Basic "):
                    token = value.strip()[6:]
                    # Wendle adds one "=" after the Base64 text.
                    if token.endswith(b"="):
                        token = token[:-1]
                    try:
                        account = base64.b64decode(token + b"=" * (-len(token) % 4)).decode("latin-1")
                    except ValueError:
                        account = None
            if o.probe_log:
                with open(o.probe_log, "ab") as f:
                    f.write(data)
            if account != expected:
                conn.sendall(b"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n")
            else:
                kind = b"vid=easy" if o.kind == "easy" else b"vid=other"
                head = b"HTTP/1.1 200 OK\r\nServer: " + kind + b"\r\nContent-Type: image/jpeg\r\n"
                picture = b"\xff\xd8" + b"\0" * 2048 + b"\xff\xd9"
                conn.sendall(head + b"Content-Length: %d\r\n\r\n" % len(picture) + picture)
        except OSError:
            pass
        finally:
            conn.close()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--bind", default="127.0.0.1", help="the device's address")
    p.add_argument("--port", type=int, default=10139, help="0 picks a free port (see --ready-file)")
    p.add_argument("--mac", default="00AABB0000F1", help="12 hex digits")
    p.add_argument("--erase-answer-at", type=int, default=1)
    p.add_argument("--drop-ack", type=numbers, default=set())
    p.add_argument("--delay-ack", type=int, default=0)
    p.add_argument("--silent-from-block", type=int)
    p.add_argument("--forge-ack", type=numbers, default=set())
    p.add_argument("--forge-from", default="127.0.0.2")
    p.add_argument("--false-ack", type=numbers, default=set())
    p.add_argument("--http-port", type=int, help="serve the probe page on this TCP port (0: a free one)")
    p.add_argument("--user", default="admin")
    p.add_argument("--password", default="")
    p.add_argument("--kind", choices=("easy", "other"), default="easy")
    p.add_argument("--probe-log", help="file that receives every probe request")
    p.add_argument("--record", help="JSON state after every packet")
    p.add_argument("--image", help="the image put together so far")
    p.add_argument("--ready-file", help="receives the UDP and the HTTP port once the sockets are bound")
    p.add_argument("--answer-search", action="store_true", help='answer "uicam query" with the record')
    p.add_argument("--ip", default="127.0.0.1", help="the address the record gives")
    p.add_argument("--gateway", default="0.0.0.0")
    p.add_argument("--mask", default="255.255.255.0")
    o = p.parse_args()

    http_port = 0
    if o.http_port is not None:
        listener = probe_listener(o)
        http_port = listener.getsockname()[1]
        threading.Thread(target=serve_probe, args=(o, listener), daemon=True).start()
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((o.bind, o.port))
    forger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    forger.bind((o.forge_from, 0))
    flash = Flash(o)
    flash.http_port = http_port
    if o.ready_file:
        with open(o.ready_file + ".tmp", "w") as f:
            f.write("%d %d\n" % (sock.getsockname()[1], http_port))
        os.replace(o.ready_file + ".tmp", o.ready_file)
    while True:
        data, sender = sock.recvfrom(65536)
        flash.handle(data, sender, sock, forger)


if __name__ == "__main__":
    sys.exit(main())
