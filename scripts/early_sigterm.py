#!/usr/bin/env python3
"""Termination signals early in a start: starts the engine, sends SIGTERM
after a delay (or right after the first line --trace prints) and records how
it ended. Every run must end with exit code 0, not by the signal.

    scripts/early_sigterm.py [--engine build/kvengine] [--game build/demo]
                             [--delays 40,60,100] [--runs 10] [--headless]

Without --headless the engine starts in a window (DISPLAY must name a
server, e.g. one of Xvfb's).
"""

import argparse
import collections
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default="build/kvengine")
    parser.add_argument("--game", default="build/demo")
    parser.add_argument("--delays", default="40,60,100")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--headless", action="store_true")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="kv-sigterm-")
    failures = 0
    try:
        base = [args.engine, args.game, "--config-dir", os.path.join(work, "cfg"), "--save-dir",
                os.path.join(work, "save")]
        if args.headless:
            base += ["--headless", "--run-ms", "600000"]
        cases = [(d, False) for d in args.delays.split(",")] + [("first trace line", True)]
        for delay, after_trace in cases:
            outcomes = collections.Counter()
            for _ in range(args.runs):
                command = base + (["--trace"] if after_trace else [])
                engine = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.PIPE if after_trace else subprocess.DEVNULL)
                if after_trace:
                    engine.stderr.readline()
                else:
                    time.sleep(int(delay) / 1000)
                engine.send_signal(signal.SIGTERM)
                if after_trace:
                    engine.stderr.read()
                code = engine.wait(timeout=60)
                outcomes["exit code %d" % code if code >= 0 else "killed by %s" % signal.Signals(-code).name] += 1
            bad = sum(n for k, n in outcomes.items() if k != "exit code 0")
            failures += bad
            label = delay if after_trace else "%s ms" % delay
            print("SIGTERM at %-17s %s" % (label + ":", ", ".join("%s x%d" % kv for kv in sorted(outcomes.items()))))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
