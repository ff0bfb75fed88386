#!/usr/bin/env python3
"""The demo in a real window under Xvfb against the same demo headless.

Measures, for each renderer asked for and for a headless run in the same
run of this script:

  - time to the first frame: from starting the process to the first present
    reaching the window (headless: the first present to the virtual display),
    the median of several starts, window and headless taken in turns;
  - CPU while the game waits for a click, over 20 s: the demo as it is (its
    click mark animates) and the demo with a one-frame mark (nothing on the
    screen changes), with the presents counted;
  - peak resident memory over 60 s of play, clicking every 1.5 s.

Headless runs take no time of their own (the clock is virtual), so their CPU
figure is the CPU the same 20 s of waiting cost them. Every window figure is
also given as a ratio against the headless one.

The X server runs without core fonts, as in tests/real_window.sh. Presents
are counted through KV_PRESENT_LOG (src/backends/present_log.h).

Usage: bench/window_bench.py [--build DIR] [--renderers default,accelerated]
                             [--idle-s 20] [--play-s 60] [--starts 9]
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def peak_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        m = re.search(r"VmHWM:\s+(\d+) kB", f.read())
    return int(m.group(1)) / 1024


def present_times(log):
    try:
        with open(log) as f:
            return [int(line.split()[0]) for line in f if line.strip()]
    except FileNotFoundError:
        return []


class Bench:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.engine = os.path.join(args.build, "kvengine")
        self.kvtool = os.path.join(args.build, "kvtool")
        self.demo = os.path.join(args.build, "demo")
        self.runs = 0

    # --- set-up ---------------------------------------------------------
    def start_x(self):
        nofonts = os.path.join(self.work, "no-fonts")
        os.makedirs(nofonts)
        rfd, wfd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-fp", nofonts],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        with os.fdopen(rfd) as r:
            self.display = ":" + r.readline().strip()

    def static_mark_game(self):
        """The demo rebuilt with a one-frame click mark."""
        src = os.path.join(self.work, "static-src")
        shutil.copytree(os.path.join(self.args.build, "demo-src"), src)
        config = os.path.join(src, "scripts", "_config.txt")
        with open(config, encoding="utf-8") as f:
            text = f.read()
        with open(config, "w", encoding="utf-8") as f:
            f.write(re.sub(r"^CLICK_WAIT_PAT:\d+", "CLICK_WAIT_PAT:1", text, flags=re.M))
        out = os.path.join(self.work, "static-game")
        subprocess.run([self.kvtool, "build", src, out], check=True, stdout=subprocess.DEVNULL)
        return out

    def folders(self):
        """Fresh settings and save folders that already hold what a start writes."""
        self.runs += 1
        base = os.path.join(self.work, f"run{self.runs}")
        cfg, save, runtime = (os.path.join(base, d) for d in ("cfg", "save", "runtime"))
        for d in (cfg, save, runtime):
            os.makedirs(d)
        os.chmod(runtime, 0o700)
        return cfg, save, runtime

    def env(self, runtime, log, renderer):
        env = dict(os.environ, DISPLAY=self.display, SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=runtime,
                   KV_PRESENT_LOG=log)
        env.pop("KV_RENDERER", None)
        if renderer != "default":
            env["KV_RENDERER"] = renderer
        return env

    # --- window runs ----------------------------------------------------
    def launch(self, game, renderer):
        cfg, save, runtime = self.folders()
        # One headless start first, so the window's start finds its files.
        subprocess.run([self.engine, game, "--headless", "--run-ms", "50", "--config-dir", cfg, "--save-dir", save],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        log = os.path.join(runtime, "presents.log")
        start = time.time()
        proc = subprocess.Popen([self.engine, game, "--config-dir", cfg, "--save-dir", save, "--trace"],
                                env=self.env(runtime, log, renderer), stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(runtime, "trace.log"), "w"))
        return proc, start, log, runtime

    @staticmethod
    def stop(proc):
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    def first_frames(self, renderer):
        """Window and headless starts taken in turns, so that both meet the
        same load on the machine; the medians of each."""
        window, headless = [], []
        for i in range(self.args.starts):
            first, name = self.window_first_frame(renderer)
            window.append(first)
            headless.append(self.headless_first_frame(i))
        return statistics.median(window), statistics.median(headless), name

    def window_first_frame(self, renderer):
        proc, start, log, runtime = self.launch(self.demo, renderer)
        deadline = time.time() + 15
        while not present_times(log) and time.time() < deadline and proc.poll() is None:
            time.sleep(0.005)
        shown = present_times(log)
        self.stop(proc)
        if not shown:
            raise RuntimeError(f"no frame from the window ({renderer})")
        return shown[0] - start * 1000, self.renderer_name(runtime)

    @staticmethod
    def renderer_name(runtime):
        with open(os.path.join(runtime, "trace.log"), errors="replace") as f:
            m = re.search(r"^sdl: (.* renderer .*)$", f.read(), re.M)
        return m.group(1) if m else "?"

    def window_idle(self, game, renderer):
        proc, start, log, _ = self.launch(game, renderer)
        time.sleep(self.args.settle_s)  # typed out, waiting at the first page's end
        x0 = cpu_seconds(self.xvfb.pid)
        t0, c0 = time.time(), cpu_seconds(proc.pid)
        time.sleep(self.args.idle_s)
        t1, c1 = time.time(), cpu_seconds(proc.pid)
        x1 = cpu_seconds(self.xvfb.pid)
        self.stop(proc)
        presents = [t for t in present_times(log) if t0 * 1000 <= t < t1 * 1000]
        seconds = t1 - t0
        return {"cpu": 100 * (c1 - c0) / seconds, "presents": len(presents) / seconds,
                "xcpu": 100 * (x1 - x0) / seconds}

    def window_play(self, renderer):
        proc, start, log, _ = self.launch(self.demo, renderer)
        deadline = time.time() + 15
        while not present_times(log) and time.time() < deadline:
            time.sleep(0.01)
        window = ""
        while not window and time.time() < deadline:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                               env=dict(os.environ, DISPLAY=self.display), capture_output=True, text=True)
            window = r.stdout.split()[0] if r.stdout.split() else ""
            time.sleep(0.05)
        end = start + self.args.play_s
        next_click = start + 1.5
        peak = 0.0
        while time.time() < end and proc.poll() is None:
            if time.time() >= next_click and window:
                subprocess.run(["xdotool", "mousemove", "--window", window, "400", "324", "click", "1"],
                               env=dict(os.environ, DISPLAY=self.display), capture_output=True)
                next_click += 1.5
            peak = max(peak, peak_rss_mb(proc.pid))
            time.sleep(0.1)
        if proc.poll() is not None:
            raise RuntimeError("the engine ended during play")
        peak = max(peak, peak_rss_mb(proc.pid))
        self.stop(proc)
        return peak

    # --- headless runs --------------------------------------------------
    def headless(self, game, run_ms, events=None, log=None):
        cfg, save, runtime = self.folders()
        cmd = [self.engine, game, "--headless", "--run-ms", str(run_ms), "--config-dir", cfg, "--save-dir", save]
        # As for the window: the start finds the files an earlier start wrote.
        subprocess.run(cmd[:4] + ["50"] + cmd[5:], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if events:
            path = os.path.join(runtime, "events.txt")
            with open(path, "w") as f:
                f.write(events)
            cmd += ["--events", path]
        env = dict(os.environ)
        env.pop("KV_PRESENT_LOG", None)
        if log:
            env["KV_PRESENT_LOG"] = log
        start = time.time()
        proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = status
        return start, usage

    def headless_first_frame(self, i):
        log = os.path.join(self.work, f"headless-first-{self.runs}.log")
        start, _ = self.headless(self.demo, 100, log=log)
        return present_times(log)[0] - start * 1000

    def headless_idle(self, game):
        settle = int(self.args.settle_s * 1000)
        _, before = self.headless(game, settle)
        _, after = self.headless(game, settle + int(self.args.idle_s * 1000))
        used = (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
        return 100 * max(used, 0.0) / self.args.idle_s

    def headless_play(self):
        clicks = "".join(f"{t} click 400 300\n" for t in range(1500, int(self.args.play_s * 1000), 1500))
        _, usage = self.headless(self.demo, int(self.args.play_s * 1000), events=clicks)
        return usage.ru_maxrss / 1024


def ratio(a, b):
    return f"{a / b:.2f}x" if b > 0 else "-"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default="build")
    ap.add_argument("--renderers", default="default,accelerated",
                    help="comma-separated: default (the engine's own choice), software, accelerated")
    ap.add_argument("--idle-s", type=float, default=20)
    ap.add_argument("--settle-s", type=float, default=8, help="seconds until the demo waits at its first page")
    ap.add_argument("--play-s", type=float, default=60)
    ap.add_argument("--starts", type=int, default=9)
    args = ap.parse_args()
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print(f"window_bench: {tool} is not installed", file=sys.stderr)
            return 77

    with tempfile.TemporaryDirectory() as work:
        bench = Bench(args, work)
        bench.start_x()
        try:
            static = bench.static_mark_game()
            h_idle = bench.headless_idle(bench.demo)
            h_idle_static = bench.headless_idle(static)
            h_peak = bench.headless_play()
            print(f"headless: waiting {h_idle:.3f} % of a core "
                  f"(one-frame mark {h_idle_static:.3f} %), peak RSS {h_peak:.1f} MB over {args.play_s:.0f} s")
            for renderer in args.renderers.split(","):
                first, h_first, name = bench.first_frames(renderer)
                idle = bench.window_idle(bench.demo, renderer)
                idle_static = bench.window_idle(static, renderer)
                peak = bench.window_play(renderer)
                print(f"\nwindow, KV_RENDERER={renderer}: {name}")
                print(f"  {'figure':<52} {'window':>10} {'headless':>10} {'ratio':>8}")
                print(f"  {'first frame (ms, median of %d starts)' % args.starts:<52} {first:>10.0f} "
                      f"{h_first:>10.0f} {ratio(first, h_first):>8}")
                print(f"  {'waiting for a click, animated mark (% of a core)':<52} {idle['cpu']:>10.2f} "
                      f"{h_idle:>10.3f} {ratio(idle['cpu'], h_idle):>8}")
                print(f"  {'  presents per second':<52} {idle['presents']:>10.2f}")
                print(f"  {'  X server (% of a core)':<52} {idle['xcpu']:>10.2f}")
                print(f"  {'waiting for a click, one-frame mark (% of a core)':<52} {idle_static['cpu']:>10.2f} "
                      f"{h_idle_static:>10.3f} {ratio(idle_static['cpu'], h_idle_static):>8}")
                print(f"  {'  presents per second':<52} {idle_static['presents']:>10.2f}")
                print(f"  {'  X server (% of a core)':<52} {idle_static['xcpu']:>10.2f}")
                print(f"  {'peak RSS over %.0f s of play with clicks (MB)' % args.play_s:<52} {peak:>10.1f} "
                      f"{h_peak:>10.1f} {ratio(peak, h_peak):>8}")
                sys.stdout.flush()
        finally:
            bench.xvfb.terminate()
            bench.xvfb.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
