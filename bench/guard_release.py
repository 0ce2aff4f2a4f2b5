#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How soon the keying guard releases what a station killed by SIGKILL left keyed.

The real binary, headless, in the middle of a Hell transmission: its PTT on a serial
line (a pty, its moves seen through tests/support/fake_devices.cpp) or on Hamlib's dummy
rig behind a rigctld; with --window also in a window on a virtual display (Xvfb) keying
a (fake) printer port. Each run is killed by SIGKILL once keyed; the time from the kill
to the line lowered, the PTT released (asked of rigctld over its socket as fast as it
answers) or F9h on the port is one sample. Prints the median and the worst of each.

  bench/guard_release.py [--runs N] [--window] [BUILD_DIR]
"""
import argparse
import os
import pty
import signal
import socket
import statistics
import subprocess
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEND = "wait 1.5\nkey 1 ENTER\nwait 1\ntype EEE\nkey F2\nwait 100000\n"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(check, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.01)
    raise RuntimeError("timed out waiting for " + what)


def last_line(path):
    try:
        with open(path) as f:
            lines = f.read().splitlines()
        return lines[-1] if lines else ""
    except FileNotFoundError:
        return ""


def first_after(path, since, wanted):
    """The stamp of the first line of `path` after `since` whose fields after it are `wanted`."""
    with open(path) as f:
        for line in f:
            stamp, *rest = line.split()
            if int(stamp) > since and rest == wanted:
                return int(stamp)
    return None


class Rigctld:
    def __init__(self):
        self.port = free_port()
        self.process = subprocess.Popen(
            ["rigctld", "-m", "1", "-P", "RIG", "-T", "127.0.0.1", "-t", str(self.port)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(self.connect, 10, "rigctld")

    def connect(self):
        try:
            self.socket = socket.create_connection(("127.0.0.1", self.port))
            self.reader = self.socket.makefile("rb")
            return True
        except OSError:
            return False

    def ptt(self):
        self.socket.sendall(b"t\n")
        return self.reader.readline().strip() == b"1"

    def close(self):
        self.socket.close()
        self.process.kill()
        self.process.wait()


def one_run(torvak, fake, setup, window, work):
    lines_dir = os.path.join(work, "lines")
    os.makedirs(lines_dir, exist_ok=True)
    master, slave = pty.openpty()
    pts = os.ttyname(slave)
    lines = os.path.join(lines_dir, "pts-" + pts.rsplit("/", 1)[1])
    env = dict(os.environ, TORVAK_FAKE_LINES=lines_dir, LD_PRELOAD=fake, SDL_AUDIODRIVER="dummy")
    rig = Rigctld() if setup == "rig" else None
    options = (["--rig", "2", "--rig-port", "127.0.0.1:%d" % rig.port, "--ptt", "rig"]
               if rig else ["--ptt", "rts:" + pts])
    parport = os.path.join(work, "parport")
    if window:
        open(parport, "w").close()
        env["TORVAK_FAKE_PARPORT"] = parport
        with open(os.path.join(work, "HELLMSG1.TXT"), "w") as f:
            f.write("CQ CQ CQ DE TORVAK TORVAK TORVAK TEST TEST PSE K\r\n")
        command = [torvak, "--parport", parport] + options
    else:
        with open(os.path.join(work, "send.txt"), "w") as f:
            f.write(SEND)
        command = [torvak, "--headless", "--script", "send.txt"] + options
    station = subprocess.Popen(command, cwd=work, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        if window:
            wait_until(lambda: subprocess.run(["xdotool", "search", "--name", "^Torvak"],
                                              capture_output=True).stdout, 10, "the window")
            time.sleep(1.5)
            subprocess.run(["xdotool", "key", "--delay", "60", "1", "Return"], check=True)
            time.sleep(0.5)
            subprocess.run(["xdotool", "key", "--delay", "60", "alt+1", "F2"], check=True)
            wait_until(lambda: last_line(parport).endswith(("F5", "F6")), 10, "the port keyed")
        if rig:
            wait_until(rig.ptt, 20, "the rig keyed")
        else:
            wait_until(lambda: last_line(lines).split()[1:2] == ["1"], 20, "the line raised")
        killed = time.monotonic_ns()
        station.send_signal(signal.SIGKILL)
        samples = {}
        if rig:
            wait_until(lambda: not rig.ptt(), 5, "the PTT released")
            samples["rig PTT"] = time.monotonic_ns() - killed
        else:
            wait_until(lambda: last_line(lines).split()[1:] == ["0", "0"], 5, "the lines lowered")
            samples["serial lines"] = first_after(lines, killed, ["0", "0"]) - killed
        if window:
            wait_until(lambda: first_after(parport, killed, ["F9"]), 5, "F9h on the port")
            samples["printer port"] = first_after(parport, killed, ["F9"]) - killed
        return samples
    finally:
        station.kill()
        station.wait()
        if rig:
            rig.close()
        os.close(master)
        os.close(slave)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("--window", action="store_true")
    parser.add_argument("build", nargs="?", default=os.path.join(REPO, "build"))
    args = parser.parse_args()
    torvak = os.path.join(args.build, "src/app/torvak")
    fake = os.path.join(args.build, "tests/libtorvak_fake_devices.so")
    display = None
    if args.window:
        read_end, write_end = os.pipe()
        display = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                    "1024x768x24", "-nolisten", "tcp"], pass_fds=[write_end],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        os.environ["DISPLAY"] = ":" + os.read(read_end, 16).decode().strip()
    results = {}
    try:
        for setup in ("serial", "rig"):
            for _ in range(args.runs):
                with tempfile.TemporaryDirectory() as work:
                    for what, nanos in one_run(torvak, fake, setup, args.window, work).items():
                        results.setdefault(what, []).append(nanos / 1e6)
    finally:
        if display:
            display.kill()
    where = "window" if args.window else "headless"
    for what, ms in results.items():
        print("%-8s %-13s runs %2d  median %7.2f ms  worst %7.2f ms" %
              (where, what, len(ms), statistics.median(ms), max(ms)))


if __name__ == "__main__":
    main()
