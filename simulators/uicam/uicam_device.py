#!/usr/bin/env python3
"""A simulated family-3 device on UDP port 10139.

It answers "uicam query" with its "uiv2" record: a fixed part (version bytes, MAC, HTTP port, IP,
gateway, mask, two DNS servers, flags and the address-mode byte) and seven zero-terminated strings that
begin at offset 8 + byte 52 (its account "user:password", two opaque strings, the DDNS host, the DDNS
request text with user and password, an extra "head:tail" string and a last opaque one). It takes a
520-byte "uisp" record that carries its MAC, the marker byte 44 = 0x80 and its own account echoed in
string 1: the new addresses, port, address mode and DDNS values become its own, so the next reply shows
them. Every datagram it receives is recorded. Its record code is its own, written apart from Wendle's.
"""
import argparse
import ipaddress
import os
import struct
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import udp_device  # noqa: E402

RECORD = 520
MODE_BITS = {"fixed": 0x00, "pppoe": 0x08, "dhcp": 0x80}


def packed(text):
    return ipaddress.IPv4Address(text).packed


def dotted(data):
    return str(ipaddress.IPv4Address(bytes(data)))


def strings_at(record, start):
    """The seven strings from start, each to its zero byte or the end of the record."""
    out = []
    at = start
    for _ in range(7):
        if at >= len(record):
            out.append(b"")
            continue
        end = record.find(b"\0", at)
        if end < 0:
            end = len(record)
        out.append(record[at:end])
        at = end + 1
    return out


class Device:
    def __init__(self, a):
        self.a = a
        self.mac = bytes.fromhex(a.mac)
        self.http_port, self.ip, self.gateway, self.mask = a.http_port, a.ip, a.gateway, a.mask
        self.dns1, self.dns2, self.mode = a.dns1, a.dns2, a.mode
        self.ddns_host, self.ddns_user, self.ddns_password = a.ddns_host, a.ddns_user, a.ddns_password

    def reply(self):
        a = self.a
        fixed = b"uiv2" + bytes.fromhex(a.version) + b"\x5a\xa5" + self.mac + struct.pack(">H", self.http_port)
        fixed += packed(self.ip) + packed(self.gateway) + packed(self.mask) + packed(self.dns1) + packed(self.dns2)
        fixed += bytes(range(0x30, 0x40))  # 36-51, opaque
        fixed += bytes([a.string_offset, a.flags, MODE_BITS[self.mode] | (a.mode_low & 0x07)])
        fixed += b"\x01\x02\x03\x04\x05\x06\x07"  # 55-61, opaque
        body = fixed.ljust(8 + a.string_offset, b"\xee")
        request = "GET /api/userip.asp?username=%s&userpwd=%s&tcpport=%d&lanip=%s&\r\n\r\n" % (
            self.ddns_user, self.ddns_password, self.http_port, self.ip)
        for s in (a.account, "second", self.ddns_host, "fourth", request, a.extra, "seventh"):
            body += s.encode("latin-1") + b"\0"
        return body.ljust(a.reply_size, b"\0")[:RECORD] if a.reply_size else body[:RECORD]

    def configure(self, record):
        a = self.a
        if len(record) != RECORD or record[8:14] != self.mac or record[44] != 0x80 or a.no_apply:
            return
        strings = strings_at(record, 8 + record[52])
        if strings[0].decode("latin-1") != a.account:
            return
        self.http_port = struct.unpack(">H", record[14:16])[0]
        self.ip, self.gateway, self.mask, self.dns1, self.dns2 = (dotted(record[o:o + 4]) for o in (16, 20, 24, 28, 32))
        self.mode = "dhcp" if record[54] & 0x80 else "pppoe" if record[54] & 0x08 else "fixed"
        self.ddns_host = strings[2].decode("latin-1")
        request = strings[4].decode("latin-1")
        query = urllib.parse.parse_qs(request.split("?", 1)[-1].split("\r\n")[0], keep_blank_values=True)
        self.ddns_user = query.get("username", [""])[0]
        self.ddns_password = query.get("userpwd", [""])[0]

    def handle(self, datagram, sender, sock):
        if datagram == b"uicam query":
            sock.sendto(self.reply(), sender)
        elif datagram[:4] == b"uisp":
            self.configure(datagram)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    udp_device.add_socket_arguments(p, 10139)
    p.add_argument("--mac", default="00AABBCC0003")
    p.add_argument("--version", default="0A1B", help="the two version bytes as hex")
    p.add_argument("--http-port", type=int, default=80)
    p.add_argument("--ip", default="10.77.0.13")
    p.add_argument("--gateway", default="10.77.0.1")
    p.add_argument("--mask", default="255.255.255.0")
    p.add_argument("--dns1", default="10.77.0.1")
    p.add_argument("--dns2", default="0.0.0.0")
    p.add_argument("--mode", choices=sorted(MODE_BITS), default="fixed")
    p.add_argument("--mode-low", type=int, default=0, help="bits 0-2 of the address-mode byte")
    p.add_argument("--flags", type=int, default=0, help="byte 53")
    p.add_argument("--string-offset", type=int, default=54, help="byte 52: the strings begin at 8 + this")
    p.add_argument("--account", default="admin:uicam", help="string 1, echoed by a set the device accepts")
    p.add_argument("--ddns-host", default="")
    p.add_argument("--ddns-user", default="")
    p.add_argument("--ddns-password", default="")
    p.add_argument("--extra", default="head:tail", help="string 6")
    p.add_argument("--reply-size", type=int, default=0, help="pad the reply with zero bytes to this size")
    args = p.parse_args()

    sock = udp_device.open_socket(args)
    udp_device.announce(args, sock)
    device = Device(args)
    udp_device.serve(args, sock, lambda d, s: device.handle(d, s, sock))


if __name__ == "__main__":
    sys.exit(main())
