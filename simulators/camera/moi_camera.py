#!/usr/bin/env python3
"""A simulated camera on the "MO_I" channel (UDP port 10000).

It answers a search with a description of itself (64, 65 or 195 payload bytes) and a set-network
request that names its id with a set result; it records every datagram it receives as a line
"<command> <hex of the whole datagram>" in the --record file. Its own packet code, written apart
from the programs' codec, so that a mistake on either side shows.
"""
import argparse
import ipaddress
import os
import socket
import struct
import sys
import threading
import urllib.parse

import live_view

HEADER = struct.Struct("<4sHB8sII")  # tag, command, scramble flag, key, payload length, copy
SEARCH, SEARCH_REPLY, SET_NETWORK, SET_RESULT = 0, 1, 2, 3


def packet(command, payload):
    return HEADER.pack(b"MO_I", command, 0, b"\0" * 8, len(payload), len(payload)) + payload


def parse(datagram):
    """Returns (command, payload) of a whole "MO_I" packet, or None."""
    if len(datagram) < HEADER.size:
        return None
    tag, command, flag, key, length, _copy = HEADER.unpack_from(datagram)
    if tag != b"MO_I" or len(datagram) != HEADER.size + length:
        return None
    payload = bytearray(datagram[HEADER.size:])
    if flag == 1:
        for i in range(len(payload)):
            payload[i] ^= key[i % 8]
    return command, bytes(payload)


def field(text, width):
    data = text.encode("utf-8")[:width]
    return data + b"\0" * (width - len(data))


def addr(text):
    return ipaddress.IPv4Address(text).packed


def version(text):
    return bytes(int(p) for p in text.split("."))


class Camera:
    def __init__(self, args):
        self.args = args
        self.ip, self.mask, self.gateway, self.dns = args.ip, args.mask, args.gateway, args.dns
        self.http_port = args.http_port

    def reply_payload(self):
        a = self.args
        body = (field(a.id, 13) if not a.raw_id else bytes.fromhex(a.raw_id)[:13].ljust(13, b"\0"))
        body += field(a.alias, 21) if not a.raw_alias else bytes.fromhex(a.raw_alias)[:21].ljust(21, b"\0")
        body += addr(self.ip) + addr(self.mask) + addr(self.gateway) + addr(self.dns)
        body += b"\xde\xad\xbe\xef"  # reserved
        body += version(a.sysver) + version(a.appver) + struct.pack(">H", self.http_port)
        if a.reply_size == 65:
            body += b"\0"
        elif a.reply_size == 195:
            body += bytes([1 if a.dhcp else 0]) + field(a.ddns_host, 65) + field(a.ddns_user, 65)
        return body

    def handle(self, data, sender, sock):
        parsed = parse(data)
        command = parsed[0] if parsed else -1
        if self.args.record:
            with open(self.args.record, "a") as f:
                f.write("%d %s\n" % (command, data.hex()))
        if not parsed:
            return
        command, payload = parsed
        if command == SEARCH:
            self.send(sock, sender, packet(SEARCH_REPLY, self.reply_payload()))
        elif command == SET_NETWORK and len(payload) >= 61:
            target = payload[4:17]
            mine = field(self.args.id, 13)
            if target != mine:
                return
            user = payload[17:30].split(b"\0")[0].decode("latin-1")
            pwd = payload[30:43].split(b"\0")[0].decode("latin-1")
            ok = (user == self.args.user and pwd == self.args.password)
            result = self.args.set_result if ok else 1
            if ok and self.args.apply_settings:
                ip, mask, gw, dns = (str(ipaddress.IPv4Address(payload[o:o + 4])) for o in (43, 47, 51, 55))
                if ip != "0.0.0.0":
                    self.ip, self.mask, self.gateway, self.dns = ip, mask, gw, dns
                self.http_port = struct.unpack(">H", payload[59:61])[0]
            self.send(sock, sender, packet(SET_RESULT, struct.pack("<h", result)))

    def send(self, sock, sender, data):
        if self.args.reply_to == "broadcast":
            sock.sendto(data, ("255.255.255.255", self.args.port))
        else:
            sock.sendto(data, sender)


UPGRADE_PATHS = ("/upgrade_firmware.cgi", "/upgrade_htmls.cgi")


def serve_web(args):
    """The camera's upgrade page: takes a multipart POST, records the whole request in the
    --upload-dir folder (one file per request) and answers as the camera does."""
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((args.bind, args.web_port))
    server.listen(4)
    count = 0
    while True:
        conn, _ = server.accept()
        conn.settimeout(30)
        count += 1
        try:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                data += chunk
            head, _, body = data.partition(b"\r\n\r\n")
            length = 0
            for line in head.split(b"\r\n")[1:]:
                name, _, value = line.partition(b":")
                if name.strip().lower() == b"content-length":
                    length = int(value.strip())
            while len(body) < length:
                chunk = conn.recv(65536)
                if not chunk:
                    break
                body += chunk
            if args.upload_dir:
                with open(os.path.join(args.upload_dir, "upload-%d.bin" % count), "wb") as f:
                    f.write(head + b"\r\n\r\n" + body)
            request_line = head.split(b"\r\n")[0].decode("latin-1")
            parts = request_line.split(" ")
            target = urllib.parse.urlsplit(parts[1] if len(parts) > 1 else "")
            query = urllib.parse.parse_qs(target.query)
            user = query.get("user", [""])[0]
            pwd = query.get("pwd", [""])[0]
            if target.path not in UPGRADE_PATHS:
                answer = b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
            elif user != args.user or pwd != args.password:
                answer = b"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n"
            else:
                answer = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n" + args.upgrade_answer.encode()
            conn.sendall(answer)
        except OSError:
            pass
        finally:
            conn.close()


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--bind", default="0.0.0.0")
    p.add_argument("--port", type=int, default=10000)
    p.add_argument("--id", default="CAM000000001")
    p.add_argument("--raw-id", help="13 id bytes as hex (for ids without a terminator)")
    p.add_argument("--alias", default="Simulated camera")
    p.add_argument("--raw-alias", help="21 name bytes as hex (for names in a code page)")
    p.add_argument("--ip", default="10.77.0.20")
    p.add_argument("--mask", default="255.255.255.0")
    p.add_argument("--gateway", default="10.77.0.1")
    p.add_argument("--dns", default="10.77.0.1")
    p.add_argument("--sysver", default="1.2.3.4")
    p.add_argument("--appver", default="0.0.0.7")
    p.add_argument("--http-port", type=int, default=80)
    p.add_argument("--reply-size", type=int, choices=(64, 65, 195), default=64)
    p.add_argument("--dhcp", action="store_true")
    p.add_argument("--ddns-host", default="")
    p.add_argument("--ddns-user", default="")
    p.add_argument("--user", default="admin", help="account the camera accepts for set-network")
    p.add_argument("--password", default="", help="password the camera accepts for set-network")
    p.add_argument("--set-result", type=int, default=0, help="result sent for an accepted request")
    p.add_argument("--apply-settings", action="store_true", help="take the new addresses after a set")
    p.add_argument("--reply-to", choices=("sender", "broadcast"), default="sender")
    p.add_argument("--record", help="file that receives one line per datagram")
    p.add_argument("--ready-file", help="file written once the socket is bound")
    p.add_argument("--web-port", type=int, help="serve the upgrade page on this TCP port")
    p.add_argument("--upload-dir", help="folder that receives each upload request whole")
    p.add_argument("--upgrade-answer", default="ok.\n", help="body of the answer to an accepted upload")
    live_view.add_arguments(p)
    args = p.parse_args()

    live_view.start(args)  # the camera's TCP channels, before the ready file is written

    if args.web_port:
        threading.Thread(target=serve_web, args=(args,), daemon=True).start()

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.bind((args.bind, args.port))
    if args.ready_file:
        open(args.ready_file, "w").close()
    camera = Camera(args)
    while True:
        data, sender = sock.recvfrom(65536)
        camera.handle(data, sender, sock)


if __name__ == "__main__":
    sys.exit(main())
