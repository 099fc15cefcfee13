#!/usr/bin/env python3
"""Wendle under Wine with one simulated device of every family, inside the private network that
wendle_every_family.sh makes (run that script, not this one).

Every device answers Wendle's searches and is listed with its family, display code, name, addresses
and version. Then the program's test driver applies one change to each listed device (a name, or the
HTTP port where the panel keeps the name): each simulated device must record exactly the set message
that this script builds on its own from the device's values, take the new values, and the next search
must show them. Family 7 has no set message: its device records none and its entry stays. The family-6
search and set travel by multicast: a second family-6 device that has not joined the group receives
nothing. Pictures of the window go to SCREENSHOT_DIR.

Usage (inside the network): wendle_every_family.py WENDLE_EXE SORREL_DLL [SCREENSHOT_DIR [PRINT_ADAPTERS_EXE]]
"""
import ipaddress
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SIM = os.path.join(ROOT, "simulators")
sys.path.insert(0, os.path.join(SIM, "uicam"))
sys.path.insert(0, os.path.join(SIM, "common"))

ADMIN, PRESET = "admin", "pelut"  # the program's default administrator name and preset password


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


# ---- the devices: their namespace, simulator, starting values, and the change Apply makes ----

DEVICES = [
    dict(family=0, ns="sq", code="E", mac="00AABBCC0000", name="Dev E", ip="10.77.0.30", port=80,
         version="V1.0.0", edit=("New E", ""),
         sim=["sq610/sq610_device.py", "--ip", "10.77.0.30", "--mac", "00AABBCC0000", "--name", "Dev E"]),
    dict(family=1, ns="imagia", code="M", mac="00AABBCC0001", name="Dev M", ip="10.77.0.11", port=80,
         version="1.0.7", edit=("New M", ""),
         sim=["commatext/commatext_device.py", "--family", "1", "--mac", "00AABBCC0001", "--name", "Dev M",
              "--ip", "10.77.0.11"]),
    dict(family=2, ns="cam", code="AJ", mac="CAMEVERY0002", name="Dev AJ", ip="10.77.0.20", port=81,
         version="4.2.0.1:0.0.0.7", edit=("", "82"),
         sim=["camera/moi_camera.py", "--ip", "10.77.0.20", "--id", "CAMEVERY0002", "--alias", "Dev AJ",
              "--sysver", "4.2.0.1", "--http-port", "81", "--apply-settings"]),
    dict(family=3, ns="uicam", code="F1", mac="00AABBCC0003", name="", ip="10.77.0.13", port=80,
         version="0A-1B", edit=("", "8081"),
         sim=["uicam/uicam_device.py", "--mac", "00AABBCC0003", "--ip", "10.77.0.13", "--ddns-user", "du",
              "--ddns-password", "dp", "--ddns-host", "dh.example"]),
    dict(family=4, ns=None, code="H", mac="00AABBCC0004", name="Dev H", ip="10.77.0.14", port=80,
         version="", edit=("New H", "")),
    dict(family=5, ns="ctp", code="H2", mac="00:AA:BB:CC:00:05", name="Dev H2", ip="10.77.0.15", port=80,
         version="", edit=("New H2", ""),
         sim=["ctp/ctp_device.py", "--ip", "10.77.0.15", "--name", "Dev H2"]),
    dict(family=6, ns="hds", code="AH", mac="00-AA-BB-CC-00-06", name="Dev AH", ip="10.77.0.16", port=80,
         version="V6.0.1", edit=("New AH", ""),
         sim=["hds/hds_device.py", "--interface", "10.77.0.16", "--ip", "10.77.0.16", "--name", "Dev AH"]),
    dict(family=7, ns="tolva", code="F2", mac="00AABBCC0007", name="Dev F2", ip="10.77.0.17", port=80,
         version="1.0.7", edit=("New F2", ""),
         sim=["commatext/commatext_device.py", "--family", "7", "--mac", "00AABBCC0007", "--name", "Dev F2",
              "--ip", "10.77.0.17"]),
    dict(family=8, ns="tenten", code="AH", mac="00AABBCC0008", name="Dev 8", ip="10.77.0.18", port=80,
         version="", edit=("New 8", ""),
         sim=["fixed1010/fixed1010_device.py", "--mac", "00AABBCC0008", "--ip", "10.77.0.18", "--name", "Dev 8"]),
    dict(family=999, ns="tolvacam", code="NAS", mac="00AABBCC0999", name="Dev NAS", ip="10.77.0.19", port=80,
         version="1.0.7", edit=("", "8099"),
         sim=["commatext/commatext_device.py", "--family", "999", "--mac", "00AABBCC0999", "--name", "Dev NAS",
              "--ip", "10.77.0.19"]),
]
MASK, GATEWAY = "255.255.255.0", "10.77.0.1"
MUTE = dict(ns="hdsmute", sim=["hds/hds_device.py", "--interface", "10.77.0.26", "--ip", "10.77.0.26",
                               "--no-join", "--device-id", "HDS-MUTE", "--mac", "00-AA-BB-CC-00-26"])
HISI_SCRIPT = "Dev H|10.77.0.14|00AABBCC0004|80|5000|255.255.255.0|10.77.0.1|p10|10.77.0.1|7|99|0\n"


# ---- the set messages, built here from the devices' values ----

def new_values(d):
    name, port = d["edit"]
    return (name or d["name"]), int(port or d["port"])


def expected_sets(d, client_id):
    """The set datagrams the device must record, as hex, or None where another record checks it."""
    name, port = new_values(d)
    f = d["family"]
    if f == 0:
        body = b"SQ610" + b"\x10\x06" + bytes.fromhex(d["mac"]) + b"\x20\x10" + name.encode().ljust(16, b"\0")
        body += b"\x1f\x04\xff\xff\xff\xff"  # fixed address mode
        return [body.ljust(256, b"\0").hex()]
    if f == 1:
        line = ",".join(["IMAGIAQUERY", "1", d["mac"], d["mac"], d["ip"], str(port), MASK, GATEWAY, name, "", "", "",
                         "0", "0", "0", GATEWAY, "0.0.0.0", ADMIN, ""])
        return [line.encode().hex()]
    if f == 999:
        line = ",".join(["TOLVACAMQUERY", "1", d["mac"], d["mac"], d["ip"], str(port), MASK, GATEWAY, "", "", "",
                         "0", "0", "0", GATEWAY, "0.0.0.0", ADMIN, ""])
        return [line.encode().hex()]
    if f == 2:
        payload = b"\0\0\0\0" + d["mac"].encode().ljust(13, b"\0") + ADMIN.encode().ljust(13, b"\0") + b"\0" * 13
        for a in (d["ip"], MASK, GATEWAY, GATEWAY):
            payload += ipaddress.IPv4Address(a).packed
        payload += struct.pack(">H", port)
        header = b"MO_I" + struct.pack("<HB8sII", 2, 0, b"\0" * 8, len(payload), 0)
        return ["2 " + (header + payload).hex()]
    if f == 3:
        return [uisp_from_reply(d, port).hex()]
    if f == 5:
        body = "\r\n" + "".join("%s %s\r\n" % kv for kv in [
            ("-sn", "CTP-0005"), ("-interface", d["ip"]), ("-pswd", PRESET), ("-dhcpen", "0"), ("-ip", d["ip"]),
            ("-netmask", MASK), ("-defgw", GATEWAY), ("-name", name), ("-mdns", GATEWAY), ("-sdns", "0.0.0.0"),
            ("-mac", d["mac"]), ("-port", str(port))]) + "\r\n"
        return [("CMD setip CTP/1.0\r\nContent-Length: %d\r\n" % len(body) + body).encode().hex()]
    if f == 6:
        command = "dnameset set -name " + name
        message = ("CMD * HDS/1.0\r\nCSeq:2\r\nClient-ID:%s\r\nAccept-Type:text/HDP\r\nAuthorization:Basic %s:%s\r\n"
                   "Device-ID:HDS-0006\r\nContent-Length:%d\r\n\r\n%s\r\n\r\n" %
                   (client_id, ADMIN, PRESET, len(command), command))
        return [message.encode().hex()]
    if f == 8:
        def block(device_name, http_port):
            b = b"".join(t.encode().ljust(16, b"\0") for t in (d["ip"], MASK, GATEWAY, GATEWAY, "0.0.0.0"))
            b += struct.pack("<HHHH", http_port, http_port, http_port, 5000) + bytes.fromhex(d["mac"])
            b += struct.pack("<H", 0x1234) + bytes.fromhex("0102030405AB08") + b"\0"
            return b + device_name.encode().ljust(24, b"\0")
        return [(bytes.fromhex("1010020f00000001") + block(d["name"], d["port"]) + block(name, port)).hex()]
    return None


def uisp_from_reply(d, port):
    """The device's own reply with the new port patched in, the marker byte set and the strings rewritten."""
    import argparse
    import uicam_device
    parser = argparse.ArgumentParser()
    uicam_device.udp_device.add_socket_arguments(parser, 10139)
    for option, default in (("--mac", ""), ("--version", "0A1B"), ("--ip", ""), ("--gateway", GATEWAY),
                            ("--mask", MASK), ("--dns1", GATEWAY), ("--dns2", "0.0.0.0"), ("--mode", "fixed"),
                            ("--account", "admin:uicam"), ("--ddns-host", ""), ("--ddns-user", ""),
                            ("--ddns-password", ""), ("--extra", "head:tail")):
        parser.add_argument(option, default=default)
    for option, default in (("--http-port", 80), ("--mode-low", 0), ("--flags", 0), ("--string-offset", 54),
                            ("--reply-size", 0)):
        parser.add_argument(option, type=int, default=default)
    reply = bytearray(uicam_device.Device(parser.parse_args(d["sim"][1:])).reply().ljust(520, b"\0"))
    reply[0:4] = b"uisp"
    reply[14:16] = struct.pack(">H", port)
    reply[44] = 0x80
    request = "GET /api/userip.asp?username=du&userpwd=dp&tcpport=%d&lanip=%s&\r\n\r\n" % (port, d["ip"])
    strings = b"".join(s.encode() + b"\0" for s in
                       ("admin:uicam", "", "dh.example", "fourth", request, "head:tail", "seventh"))
    reply[62:62 + len(strings)] = strings
    return bytes(reply)


# ---- running ----

def netns(ns, argv, **kw):
    return subprocess.Popen(["ip", "netns", "exec", os.environ["NETNS_" + ns]] + argv, **kw)


def wine_env(extra):
    env = dict(os.environ, WINEPREFIX=os.environ["NETNS_WINEPREFIX"], WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.update(extra)
    return env


def start_simulators(work):
    procs = {}
    for d in DEVICES + [MUTE]:
        if not d.get("sim"):
            continue
        key = d["ns"]
        argv = ["python3", os.path.join(SIM, d["sim"][0])] + d["sim"][1:] + [
            "--record", os.path.join(work, key + ".rec"), "--ready-file", os.path.join(work, key + ".ready")]
        procs[key] = netns(key, argv)
    deadline = time.time() + 30
    while time.time() < deadline and not all(os.path.exists(os.path.join(work, k + ".ready")) for k in procs):
        time.sleep(0.1)
    check(all(os.path.exists(os.path.join(work, k + ".ready")) for k in procs), "a simulated device did not start")
    return procs


def records(work, key):
    path = os.path.join(work, key + ".rec")
    return open(path).read().split() if os.path.exists(path) else []


def read_log(path):
    """(tick, device lines as tuples, applied lines) of the list log, or None while it is being replaced."""
    try:
        lines = open(path).read().splitlines()
    except OSError:
        return None
    if not lines or not lines[0].startswith("tick "):
        return None
    devices = [tuple(l.split("\t")[1:]) for l in lines if l.startswith("device\t")]
    applied = [tuple(l.split("\t")[1:]) for l in lines if l.startswith("applied\t")]
    return int(lines[0].split()[1]), devices, applied


def main():
    wendle_exe, sorrel_dll = sys.argv[1], sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else os.path.join(os.getcwd(), "screenshots")
    seed_exe = sys.argv[4] if len(sys.argv) > 4 else ""
    work = tempfile.mkdtemp()
    procs = {}
    try:
        app = os.path.join(work, "app")
        os.makedirs(os.path.join(app, "Dorrak"))
        shutil.copy(wendle_exe, os.path.join(app, "Wendle.exe"))
        shutil.copy(sorrel_dll, os.path.join(app, "Dorrak", "SORRELClient.dll"))
        script = os.path.join(work, "sorrel.txt")
        open(script, "w").write(HISI_SCRIPT)
        procs = start_simulators(work)
        if seed_exe:
            subprocess.run(["ip", "netns", "exec", os.environ["NETNS_PC"], "wine", seed_exe, "--seed"],
                           env=wine_env({}), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        run(work, app, script, shots)
    except Failure as e:
        print("FAILED: %s" % e, file=sys.stderr)
        return 1
    finally:
        for p in procs.values():
            p.send_signal(signal.SIGTERM)
        for p in procs.values():
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(work, ignore_errors=True)
    print("wendle_every_family: passed; window at %s" % os.path.join(shots, "wendle_every_family.png"))
    return 0


def run(work, app, script, shots):
    log = os.path.join(work, "list.txt")
    applies = ";".join("%s|%s|%s" % (d["mac"], d["edit"][0], d["edit"][1]) for d in DEVICES)
    quit_tick = 26
    env = wine_env({
        "NETNS_SUBNETS": os.environ["NETNS_SUBNETS"], "WENDLE_TEST_LOG": "Z:" + log,
        "WENDLE_TEST_SCREENSHOT": "Z:" + os.path.join(work, "window.bmp"),
        "WENDLE_TEST_SCREENSHOT_END": "Z:" + os.path.join(work, "window-end.bmp"),
        # The tick after a text query: the family-7 entry, which expires just before each one, is back.
        "WENDLE_TEST_SCREENSHOT_TICK": str(quit_tick - 1), "WENDLE_TEST_APPLY_LIST": applies,
        "WENDLE_TEST_APPLY_TICK": "3", "WENDLE_TEST_QUIT_TICK": str(quit_tick),
        "SORREL_TEST_SCRIPT": "Z:" + script, "SORREL_TEST_APPLY": "1",
        "SORREL_TEST_LOG": "Z:" + os.path.join(work, "sorrel.log")})
    out = open(os.path.join(work, "wendle.out"), "w")
    wendle = subprocess.Popen(["ip", "netns", "exec", os.environ["NETNS_PC"], "timeout", "150", "wine",
                               os.path.join(app, "Wendle.exe")], env=env, stdout=out, stderr=subprocess.STDOUT)
    seen = {}        # (family, mac) -> every distinct device line
    applied = {}     # mac -> (tick, outcome)
    first_tick = {}  # mac -> first tick its entry was listed
    while wendle.poll() is None:
        time.sleep(0.2)
        state = read_log(log)
        if not state:
            continue
        tick, devices, done = state
        for line in devices:
            seen.setdefault(line[-1], []).append((tick, line))
            first_tick.setdefault(line[-1], tick)
        for mac, at, outcome in done:
            applied[mac] = (int(at), outcome)
    status = wendle.wait()
    final = open(log).read()
    if os.environ.get("WENDLE_EVERY_FAMILY_SHOW"):
        print(final)
    output = open(os.path.join(work, "wendle.out")).read()
    check(status == 0, "Wendle ended with %d: %s" % (status, output))
    check("Unhandled" not in output, "Wendle crashed: " + output)
    verify(work, seen, applied)
    for name in ("window", "window-end"):
        bmp = os.path.join(work, name + ".bmp")
        check(os.path.getsize(bmp) > 0, "no picture " + name)
        os.makedirs(shots, exist_ok=True)
        png = os.path.join(shots, "wendle_every_family%s.png" % ("" if name == "window" else "_end"))
        subprocess.run(["convert", bmp, png], check=True)


def verify(work, seen, applied):
    client_id = None
    for hexline in records(work, "hds"):
        text = bytes.fromhex(hexline).decode("latin-1")
        if text.startswith("SEARCH * HDS/1.0\r\n"):
            client_id = text.split("Client-ID:", 1)[1].split("\r\n", 1)[0]
    check(client_id and len(client_id) == 36, "the family-6 device received no multicast search")
    check(records(work, "hdsmute") == [], "a device that did not join the group received something")

    for d in DEVICES:
        mac, family = d["mac"], d["family"]
        lines = [line for _, line in seen.get(mac, [])]
        check(lines, "family %d was never listed" % family)
        # Before its change: family, display code, name, addresses, port and version.
        first = (str(family), d["code"], d["name"], d["ip"], MASK, GATEWAY, str(d["port"]), d["version"], mac)
        check(first in lines, "family %d listed as %s, expected %s" % (family, lines[0], first))
        check(mac in applied, "family %d was never applied" % family)
        at, outcome = applied[mac]
        if family == 7:
            check(outcome == "kept", "family 7 was reported as configured")
            check(not any(bytes.fromhex(h).startswith(b"TOLVAQUERY,1") for h in records(work, "tolva")),
                  "a configuration line reached the family-7 device")
            continue
        check(outcome == "sent", "family %d: Apply sent nothing" % family)
        name, port = new_values(d)
        later = [line for tick, line in seen[mac] if tick > at]
        after = (str(family), d["code"], name, d["ip"], MASK, GATEWAY, str(port), d["version"], mac)
        check(after in later, "family %d: the next search did not show %s (saw %s)" % (family, after, later[-3:]))
        if family == 4:
            log = open(os.path.join(work, "sorrel.log")).read().splitlines()
            config = "config 00AABBCC0004|%s|%s|%s|10.77.0.14|80|5000|%s|%s|p10|%s|7|0" % (
                ADMIN, PRESET, name, MASK, GATEWAY, GATEWAY)
            check(config in log, "the library was not configured with %s: %s" % (config, log))
            continue
        expected = expected_sets(d, client_id)
        if family == 2:  # the camera records "<command> <hex>" lines
            got = [line for line in open(os.path.join(work, "cam.rec")).read().splitlines() if line.startswith("2 ")]
        else:
            got = [h for h in records(work, d["ns"]) if bytes.fromhex(h).startswith(SET_HEADS[family])]
        check(got == expected, "family %d recorded\n  %s\nexpected\n  %s" % (family, got, expected))
    print("every family listed, configured and shown anew; family 6 by multicast only")


# How each family's set message begins; the devices also record searches and the other families'
# broadcasts on their port.
SET_HEADS = {0: b"SQ610", 1: b"IMAGIAQUERY,1,", 999: b"TOLVACAMQUERY,1,", 3: b"uisp", 5: b"CMD setip ",
             6: b"CMD * HDS/1.0", 8: b"\x10\x10\x02\x0f"}


if __name__ == "__main__":
    sys.exit(main())
