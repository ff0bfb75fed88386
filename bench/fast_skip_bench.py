#!/usr/bin/env python3
"""Fast skip over the demo's read pages, in a real window under Xvfb.

The demo's text-only scripts (the lamp room in Japanese, the magic lantern
with its transitions, the gate) are played again and again by a bench game
built from the demo's staged sources, with only "main" replaced; the demo
marks none of its text unread, so every page is read text that skip passes.
After the last loop the game asks "End game?".

The window run starts, Ctrl and Shift go down together (xdotool) and stay
held: fast skip runs through every page and stops at the question. The
time is taken from the key press to the last frame before the question
(the frames are timed through KV_PRESENT_LOG, src/backends/present_log.h),
and the frames presented meanwhile are counted: fast skip presents at most
one per display refresh. The same game runs headless with the same keys in
the same run of this script (virtual clock: the figure is the CPU's), and
the pages are counted there (the state dump's "pageCounter").

Usage: bench/fast_skip_bench.py [--build DIR] [--loops 40] [--runs 3]
                                [--scripts lamproom,lantern,gate] [--goal 1000]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_bench  # noqa: E402  (the X server and the process figures)
from window_bench import cpu_seconds, present_times  # noqa: E402

MAIN = """*gameinit
!S028=1;S000=0;V001=3;V090=0
:loop
{calls}
!V090=V090+1
*if (V090<{loops}) loop
*exitgame
"""


class Bench(window_bench.Bench):
    def build_game(self):
        src = os.path.join(self.work, "src")
        shutil.copytree(os.path.join(self.args.build, "demo-src"), src)
        with open(os.path.join(src, "scripts", "main.txt"), "w", encoding="utf-8") as f:
            calls = "\n".join("*call " + name for name in self.args.scripts.split(","))
            f.write(MAIN.format(loops=self.args.loops, calls=calls))
        self.game = os.path.join(self.work, "game")
        subprocess.run([self.kvtool, "build", src, self.game], check=True, stdout=subprocess.DEVNULL)

    def headless(self, n):
        cfg, save, runtime = self.folders()
        events = os.path.join(runtime, "events.txt")
        with open(events, "w") as f:
            f.write("3000 keydown Ctrl\n3000 keydown Shift\n")
        state = os.path.join(runtime, "state.json")
        start = time.time()
        subprocess.run([self.engine, self.game, "--headless", "--run-ms", str(3600 * 1000), "--events", events,
                        "--config-dir", cfg, "--save-dir", save, "--dump-state", state],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seconds = time.time() - start
        with open(state) as f:
            pages = json.load(f)["pageCounter"]
        return pages, seconds

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display), capture_output=True,
                              text=True)

    def window(self, n):
        cfg, save, runtime = self.folders()
        subprocess.run([self.engine, self.game, "--headless", "--run-ms", "50", "--config-dir", cfg, "--save-dir",
                        save], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log = os.path.join(runtime, "presents.log")
        env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=runtime,
                   KV_PRESENT_LOG=log)
        proc = subprocess.Popen([self.engine, self.game, "--config-dir", cfg, "--save-dir", save], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.time() + 20
            window = ""
            while not window and time.time() < deadline:
                ids = self.xdotool("search", "--onlyvisible", "--pid", str(proc.pid)).stdout.split()
                window = ids[0] if ids else ""
                time.sleep(0.05)
            if not window:
                raise RuntimeError("no window")
            # The first page is up and waiting (keys pressed during the
            # opening transition are not taken).
            time.sleep(3)
            self.xdotool("windowactivate", "--sync", window)
            self.xdotool("windowfocus", "--sync", window)
            t0 = time.time() * 1000
            c0 = cpu_seconds(proc.pid)
            self.xdotool("keydown", "ctrl", "keydown", "shift")
            # The question stops the frames: wait for a second without any.
            deadline = time.time() + 600
            while time.time() < deadline:
                times = present_times(log)
                if times and times[-1] > t0 and time.time() * 1000 - times[-1] > 1000:
                    break
                time.sleep(0.1)
            # The CPU of the skip (the second of waiting at the question costs
            # next to nothing).
            cpu = cpu_seconds(proc.pid) - c0
            self.xdotool("keyup", "shift", "keyup", "ctrl")
            times = [t for t in present_times(log) if t > t0]
        finally:
            self.stop(proc)
        if len(times) < 2:
            raise RuntimeError("no frames while skipping")
        # The last frame is the question over the dimmed stage.
        seconds = (times[-2] - t0) / 1000
        return seconds, len(times) - 1, cpu

    def run(self):
        self.build_game()
        self.start_x()
        try:
            window, headless, frames, cpus = [], [], [], []
            pages = None
            for n in range(self.args.runs):
                seconds, presented, cpu = self.window(n)
                cpus.append(cpu)
                counted, hseconds = self.headless(n)
                pages = counted
                window.append(seconds)
                frames.append(presented / seconds)
                headless.append(hseconds)
        finally:
            self.xvfb.terminate()
            self.xvfb.wait()
        w, h = statistics.median(window), statistics.median(headless)
        print(f"pages skipped: {pages} ({self.args.loops} loops of {self.args.scripts})")
        print(f"window   fast skip: {pages / w:8.0f} pages/s  ({w:.2f} s, {statistics.median(frames):.0f} frames/s "
              f"presented; median of {self.args.runs})")
        c = statistics.median(cpus)
        print(f"window   CPU:       {pages / c:8.0f} pages per CPU second ({c:.2f} s; "
              f"the wall figure is below it when other work shares the machine)")
        print(f"headless fast skip: {pages / h:8.0f} pages/s  ({h:.2f} s wall, start-up included)")
        print(f"window / headless:  {h / w:8.2f}")
        return pages / w


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--loops", type=int, default=40)
    ap.add_argument("--scripts", default="lamproom,lantern,gate",
                    help="the demo's scripts each loop calls (lamproom and gate are text and standing pictures; "
                         "lantern changes the whole picture on nearly every page)")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--goal", type=float, default=1000)
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is needed (scripts/install-deps.sh)")
    with tempfile.TemporaryDirectory(prefix="kv-fastskip-") as work:
        rate = Bench(args, work).run()
    if rate < args.goal:
        print(f"below the goal of {args.goal:.0f} pages/s")
        sys.exit(1)


if __name__ == "__main__":
    main()
