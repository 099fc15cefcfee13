#!/usr/bin/env python3
"""A simulated family-6 device speaking "HDS/1.0" text messages over IP multicast.

It joins the group 239.255.255.250 on its own interface (--interface) and listens on port 8002. It
answers "SEARCH * HDS/1.0" with "HDS/1.0 200 OK" and "Key=value" lines sent to the group, and takes
"CMD * HDS/1.0" messages that name its Device-ID, carry its account in the Authorization line and a
Content-Length that matches the command text: "netconf set", "dnameset set", "ddnsset set" and
"httpport set" change its values, so the next reply shows them (a "netconf" without "-fdnsip" or
"-sdnsip" keeps that server). Every datagram it receives is recorded. With --no-join it does not
join the group (and so receives nothing sent to the group). With --reply-to HOST:PORT it answers by
unicast instead (loopback tests). Its text code is its own, written apart from Wendle's.
"""
import argparse
import os
import re
import socket
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
import udp_device  # noqa: E402

GROUP = "239.255.255.250"
OPTION = re.compile(r"-(\w+) (\S*)")


class Device:
    def __init__(self, a):
        self.a = a
        self.v = {"Device-ID": a.device_id, "Device-Name": a.name, "IP": a.ip, "MASK": a.mask,
                  "Gateway": a.gateway, "Http-Port": str(a.http_port), "Fdns": a.dns1, "Sdns": a.dns2,
                  "MAC": a.mac, "Dhcp": "1" if a.dhcp else "0", "Ddns": "1" if a.auto_dns else "0",
                  "DDNS-Enable": "y" if a.ddns_enable else "n", "DDNS-User": a.ddns_user,
                  "DDNS-Passwd": a.ddns_password, "DDNS-Host": a.ddns_host, "DDNS-Port": str(a.ddns_port),
                  "Software-Version": a.version}

    def reply(self, client_id):
        lines = ["HDS/1.0 200 OK", "CSeq:1", "Client-ID:" + client_id, "Content-Type:text/HDP"]
        lines += ["%s=%s" % kv for kv in self.v.items()]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def command(self, text):
        verb = text.split(" ", 2)[:2]
        options = dict(OPTION.findall(text))
        v = self.v
        if verb == ["netconf", "set"]:
            v["IP"], v["MASK"], v["Gateway"] = options["ipaddr"], options["netmask"], options["gateway"]
            v["Dhcp"] = "1" if options["dhcp"] == "on" else "0"
            # A DNS option left out keeps the server the device has.
            v["Fdns"], v["Sdns"] = options.get("fdnsip", v["Fdns"]), options.get("sdnsip", v["Sdns"])
            v["Ddns"], v["MAC"] = options["dnsstat"], options["hwaddr"]
        elif verb == ["dnameset", "set"] and text.startswith("dnameset set -name "):
            v["Device-Name"] = text[len("dnameset set -name "):]
        elif verb == ["ddnsset", "set"]:
            v["DDNS-Enable"] = "y" if options["fenable"] == "on" else "n"
            v["DDNS-Port"], v["DDNS-User"] = options["fport"], options["fuser"]
            v["DDNS-Passwd"], v["DDNS-Host"] = options["fpasswd"], options["fhost"]
        elif verb == ["httpport", "set"]:
            v["Http-Port"] = options["httpport"]

    def configure(self, text):
        head, sep, rest = text.partition("\r\n\r\n")
        lines = head.split("\r\n")
        fields = dict(line.split(":", 1) for line in lines[1:] if ":" in line)
        if not sep or not rest.endswith("\r\n\r\n"):
            return
        command = rest[:-4]
        if fields.get("Device-ID") != self.v["Device-ID"] or fields.get("Content-Length") != str(len(command)):
            return
        if fields.get("Authorization") != "Basic %s:%s" % (self.a.user, self.a.password) or self.a.no_apply:
            return
        try:
            self.command(command)
        except KeyError:
            pass  # a command without one of its options changes nothing

    def handle(self, datagram, sender, sock, reply_to):
        text = datagram.decode("latin-1")
        if text.startswith("SEARCH * HDS/1.0\r\n"):
            client = re.search(r"\r\nClient-ID:([^\r]*)\r\n", text)
            sock.sendto(self.reply(client.group(1) if client else ""), reply_to)
        elif text.startswith("CMD * HDS/1.0\r\n"):
            self.configure(text)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    udp_device.add_socket_arguments(p, 8002)
    p.add_argument("--interface", default="", help="address of the interface that joins the group")
    p.add_argument("--no-join", action="store_true")
    p.add_argument("--reply-to", default="", help="HOST:PORT for unicast answers instead of the group")
    p.add_argument("--device-id", default="HDS-0006")
    p.add_argument("--name", default="HDS device")
    p.add_argument("--ip", default="10.77.0.16")
    p.add_argument("--mask", default="255.255.255.0")
    p.add_argument("--gateway", default="10.77.0.1")
    p.add_argument("--http-port", type=int, default=80)
    p.add_argument("--dns1", default="10.77.0.1")
    p.add_argument("--dns2", default="0.0.0.0")
    p.add_argument("--mac", default="00-AA-BB-CC-00-06")
    p.add_argument("--dhcp", action="store_true")
    p.add_argument("--auto-dns", action="store_true")
    p.add_argument("--ddns-enable", action="store_true")
    p.add_argument("--ddns-user", default="")
    p.add_argument("--ddns-password", default="")
    p.add_argument("--ddns-host", default="")
    p.add_argument("--ddns-port", type=int, default=808)
    p.add_argument("--version", default="V6.0.1")
    p.add_argument("--user", default="admin", help="account the device accepts")
    p.add_argument("--password", default="pelut")
    args = p.parse_args()

    sock = udp_device.open_socket(args, broadcast=False)
    interface = socket.inet_aton(args.interface) if args.interface else socket.inet_aton("0.0.0.0")
    if not args.no_join:
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, socket.inet_aton(GROUP) + interface)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_TTL, 2)
    sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_LOOP, 0)  # it does not hear its own answers
    if args.interface:
        sock.setsockopt(socket.IPPROTO_IP, socket.IP_MULTICAST_IF, interface)
    if args.reply_to:
        host, _, port = args.reply_to.rpartition(":")
        reply_to = (host, int(port))
    else:
        reply_to = (GROUP, args.port)
    udp_device.announce(args, sock)
    device = Device(args)
    udp_device.serve(args, sock, lambda d, s: device.handle(d, s, sock, reply_to))


if __name__ == "__main__":
    sys.exit(main())
