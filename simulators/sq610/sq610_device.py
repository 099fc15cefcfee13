#!/usr/bin/env python3
"""A simulated "SQ610" device (Wendle's family 0) on UDP port 4000.

It answers a query (an "SQ610" datagram whose items include the firmware-version tag 0x21) with its
settings as tag/length/value items in a 256-byte datagram, and takes a configuration datagram whose
first item (tag 0x10) names its MAC address: the changed items are applied, so the next reply shows
them. Every configuration datagram it receives is written whole as one hex line to the --record
file. Its packet code is its own, written apart from Wendle's, so that a mistake on either side shows.
"""
import argparse
import ipaddress
import os
import socket
import struct
import sys

PREFIX = b"SQ610"
SIZE = 256
MODES = {"pppoe": b"\x01\x00\x00\x00", "dhcp": b"\x00\x00\x01\x00", "fixed": b"\xff\xff\xff\xff"}


def text(value, width):
    data = value.encode("latin-1")[:width]
    return data + b"\0" * (width - len(data))


def address(value):
    return ipaddress.IPv4Address(value).packed


def items(datagram):
    """The (tag, value) items behind the prefix; None when an item runs past the end."""
    out = []
    t = len(PREFIX)
    while t < len(datagram) and datagram[t] != 0:
        if t + 1 >= len(datagram):
            return None
        tag, length = datagram[t], datagram[t + 1]
        if t + 2 + length > len(datagram):
            return None
        out.append((tag, datagram[t + 2:t + 2 + length]))
        t += 2 + length
    return out


class Device:
    def __init__(self, a):
        self.mac = bytes.fromhex(a.mac)
        self.name, self.version = a.name, a.version
        self.ip, self.mask, self.gateway = a.ip, a.mask, a.gateway
        self.http_port, self.mode = a.http_port, a.mode
        self.ddns_user, self.ddns_password, self.ddns_host = a.ddns_user, a.ddns_password, a.ddns_host
        self.dns1, self.dns2, self.port_in_url = a.dns1, a.dns2, a.port_in_url

    def reply(self):
        body = PREFIX
        body += b"\x10\x06" + self.mac
        body += b"\x20\x10" + text(self.name, 16)
        body += b"\x21\x10" + text(self.version, 16)
        body += b"\x11\x04" + address(self.ip)
        body += b"\x12\x04" + address(self.mask)
        body += b"\x13\x04" + address(self.gateway)
        body += b"\x14\x04" + struct.pack("<HH", self.http_port, 0)
        body += b"\x1f\x04" + MODES[self.mode]
        body += b"\x22\x10" + text(self.ddns_user, 16)
        body += b"\x23\x10" + text(self.ddns_password, 16)
        body += b"\x24\x04" + address(self.dns1)
        body += b"\x28\x04" + address(self.dns2)
        body += b"\x25\x1e" + text(self.ddns_host, 30)
        body += b"\x26\x01" + bytes([self.port_in_url & 0xFF])
        return body.ljust(SIZE, b"\0")

    def apply(self, changes):
        for tag, value in changes:
            if tag == 0x10 and len(value) == 6:
                self.mac = bytes(value)
            elif tag == 0x20:
                self.name = value.split(b"\0")[0].decode("latin-1")
            elif tag in (0x11, 0x12, 0x13, 0x24, 0x28) and len(value) == 4:
                setattr(self, {0x11: "ip", 0x12: "mask", 0x13: "gateway", 0x24: "dns1", 0x28: "dns2"}[tag],
                        str(ipaddress.IPv4Address(bytes(value))))
            elif tag == 0x14:
                digits = value.split(b"\0")[0]
                if digits.isdigit():
                    self.http_port = int(digits)
            elif tag == 0x1f and len(value) == 4:
                if value[0] == 1 and value[1] == 1:
                    self.mode = "pppoe"
                elif value[2] == 1 and value[3] == 1:
                    self.mode = "dhcp"
                else:
                    self.mode = "fixed"
            elif tag == 0x22:
                self.ddns_user = value.split(b"\0")[0].decode("latin-1")
            elif tag == 0x23:
                self.ddns_password = value.split(b"\0")[0].decode("latin-1")
            elif tag == 0x25:
                self.ddns_host = value.split(b"\0")[0].decode("latin-1")
            elif tag == 0x26 and len(value) == 1:
                self.port_in_url = value[0]

    def handle(self, datagram, sender, sock, args):
        if not datagram.startswith(PREFIX):
            return
        parsed = items(datagram)
        if parsed is None:
            return
        if any(tag == 0x21 for tag, _ in parsed):
            destination = ("255.255.255.255", args.reply_port or sender[1]) if args.reply_to == "broadcast" else sender
            sock.sendto(self.reply(), destination)
            return
        if args.record:
            with open(args.record, "a") as f:
                f.write(datagram.hex() + "\n")
        if parsed and parsed[0][0] == 0x10 and bytes(parsed[0][1]) == self.mac and not args.no_apply:
            self.apply(parsed[1:])


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--bind", default="0.0.0.0")
    p.add_argument("--port", type=int, default=4000, help="0 takes any free port (see --ready-file)")
    p.add_argument("--mac", default="001A2B3C4D5E", help="12 hex digits")
    p.add_argument("--name", default="SQ610 device")
    p.add_argument("--version", default="V1.0.0")
    p.add_argument("--ip", default="10.77.0.30")
    p.add_argument("--mask", default="255.255.255.0")
    p.add_argument("--gateway", default="10.77.0.1")
    p.add_argument("--http-port", type=int, default=80)
    p.add_argument("--mode", choices=sorted(MODES), default="fixed")
    p.add_argument("--ddns-user", default="")
    p.add_argument("--ddns-password", default="")
    p.add_argument("--ddns-host", default="")
    p.add_argument("--dns1", default="10.77.0.1")
    p.add_argument("--dns2", default="0.0.0.0")
    p.add_argument("--port-in-url", type=int, default=0)
    p.add_argument("--reply-to", choices=("sender", "broadcast"), default="sender")
    p.add_argument("--reply-port", type=int, default=0, help="port of a broadcast reply (default: the sender's)")
    p.add_argument("--no-apply", action="store_true", help="record configurations without taking them")
    p.add_argument("--record", help="file that receives each configuration datagram as a hex line")
    p.add_argument("--ready-file", help="file that receives the bound port once the socket is ready")
    args = p.parse_args()

    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    sock.bind((args.bind, args.port))
    if args.ready_file:
        with open(args.ready_file + ".tmp", "w") as f:
            f.write("%d\n" % sock.getsockname()[1])
        os.replace(args.ready_file + ".tmp", args.ready_file)
    device = Device(args)
    while True:
        datagram, sender = sock.recvfrom(65536)
        device.handle(datagram, sender, sock, args)


if __name__ == "__main__":
    sys.exit(main())
