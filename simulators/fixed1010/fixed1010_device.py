#!/usr/bin/env python3
"""A simulated family-8 device on UDP port 6801: fixed-layout datagrams that begin 0x10 0x10.

It answers the search (10 10 01 0F) with a summary reply (10 10 01 8F, two session bytes, and its
128-byte settings block from offset 12), answers a detail request (10 10 0F 0F) that carries those
session bytes and the 128 bytes back with its detail reply (10 10 0F 8F, the settings block at offset
8 and the dynamic-DNS texts behind it), and takes a set (10 10 02 0F 00 00 00 01, 264 bytes) whose old
block names its MAC and device id: the new block's values become its own, so the next reply shows them.
Every datagram it receives is recorded. Its packet code is its own, written apart from Wendle's.
"""
import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import udp_device  # noqa: E402

SEARCH = bytes.fromhex("1010010f00000000")
SET_HEAD = bytes.fromhex("1010020f00000001")


def text(value, width):
    data = value.encode("latin-1")[:width]
    return data + b"\0" * (width - len(data))


def read_text(data):
    return data.split(b"\0")[0].decode("latin-1")


class Device:
    def __init__(self, a):
        self.a = a
        self.session = bytes.fromhex(a.session)
        self.mac, self.device_id = bytes.fromhex(a.mac), bytes.fromhex(a.device_id)
        self.ip, self.mask, self.gateway, self.dns1, self.dns2 = a.ip, a.mask, a.gateway, a.dns1, a.dns2
        self.http_port, self.data_port, self.word94, self.mode = a.http_port, a.data_port, a.word94, a.mode_byte
        self.name = a.name

    def block(self):
        b = b"".join(text(t, 16) for t in (self.ip, self.mask, self.gateway, self.dns1, self.dns2))
        b += struct.pack("<HHHH", self.http_port, self.http_port, self.http_port, self.data_port)
        b += self.mac + struct.pack("<H", self.word94) + self.device_id + bytes([self.mode])
        b += text(self.name, 24)
        assert len(b) == 128
        return b

    def summary(self):
        body = b"\x10\x10\x01\x8f" + self.session + struct.pack("<H", 132) + b"\x00\x00\x00\x01" + self.block()
        return body[:self.a.summary_size] if self.a.summary_size else body

    def detail(self):
        a = self.a
        ddns = b"\x01\x00\x00\x00\x00\x00" + text(a.ddns_host, 130) + text(a.ddns_user, 64) + text(a.ddns_password, 64)
        return b"\x10\x10\x0f\x8f" + self.session + struct.pack("<H", 128 + len(ddns)) + self.block() + ddns

    def configure(self, datagram):
        old, new = datagram[8:136], datagram[136:264]
        if old[88:94] != self.mac or old[96:103] != self.device_id or self.a.no_apply:
            return
        self.ip, self.mask, self.gateway, self.dns1, self.dns2 = (read_text(new[o:o + 16]) for o in range(0, 80, 16))
        self.http_port, _, _, self.data_port = struct.unpack("<HHHH", new[80:88])
        self.mac = new[88:94]
        self.word94 = struct.unpack("<H", new[94:96])[0]
        self.device_id = new[96:103]
        self.mode = new[103]
        self.name = read_text(new[104:128])

    def handle(self, datagram, sender, sock):
        if datagram == SEARCH:
            sock.sendto(self.summary(), sender)
        elif (len(datagram) == 136 and datagram[:4] == b"\x10\x10\x0f\x0f" and datagram[4:6] == self.session and
              datagram[6:8] == b"\x80\x00" and datagram[8:] == self.block()):
            sock.sendto(self.detail(), sender)
        elif len(datagram) == 264 and datagram[:8] == SET_HEAD:
            self.configure(datagram)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    udp_device.add_socket_arguments(p, 6801)
    p.add_argument("--session", default="a1b2", help="the two session bytes as hex")
    p.add_argument("--mac", default="00AABBCC0008")
    p.add_argument("--device-id", default="0102030405AB08", help="7 bytes as hex")
    p.add_argument("--ip", default="10.77.0.18")
    p.add_argument("--mask", default="255.255.255.0")
    p.add_argument("--gateway", default="10.77.0.1")
    p.add_argument("--dns1", default="10.77.0.1")
    p.add_argument("--dns2", default="0.0.0.0")
    p.add_argument("--http-port", type=int, default=80)
    p.add_argument("--data-port", type=int, default=5000)
    p.add_argument("--word94", type=int, default=0x1234)
    p.add_argument("--mode-byte", type=int, default=0, help="0 fixed, anything else DHCP")
    p.add_argument("--name", default="Fixed 1010")
    p.add_argument("--ddns-host", default="")
    p.add_argument("--ddns-user", default="")
    p.add_argument("--ddns-password", default="")
    p.add_argument("--summary-size", type=int, default=0, help="cut the summary reply to this many bytes")
    args = p.parse_args()

    sock = udp_device.open_socket(args)
    udp_device.announce(args, sock)
    device = Device(args)
    udp_device.serve(args, sock, lambda d, s: device.handle(d, s, sock))


if __name__ == "__main__":
    sys.exit(main())
