#!/usr/bin/env python3
"""Extreme numbers in a game's configuration: every numeric key of "_config"
set to each of a few extreme values in turn, the demo run headless for a
short while with it, and kvtool check asked about it.

    scripts/config_sweep.py [--engine build/kvengine] [--tool build/kvtool]
                            [--demo build/demo] [--demo-src build/demo-src]
                            [--run-ms 500] [--values -2147483648,-65536,-1,65536,2147483647]

The keys are read from the engine's table of numeric keys
(src/data/game_config.cpp). For each key and value only the script archive
is rebuilt (kv_data.kvl, from the demo's scripts with the line added to
_config, last before its END line). A run must end by itself with exit code 0; a value the engine
refuses must be named on its stderr ("KEY: VALUE is outside the allowed
range"), and kvtool check must report the same value as an error. Prints
the counts and every failure; exit code 1 when any failed.
"""

import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def numeric_keys():
    with open(os.path.join(HERE, "..", "src", "data", "game_config.cpp"), encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("kNumericKeys[] = {"):]
    table = table[:table.index("};")]
    return re.findall(r'\{"([A-Z0-9_]+)", (\d),', table)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default="build/kvengine")
    parser.add_argument("--tool", default="build/kvtool")
    parser.add_argument("--demo", default="build/demo")
    parser.add_argument("--demo-src", default="build/demo-src")
    parser.add_argument("--run-ms", type=int, default=500)
    parser.add_argument("--values", default="-2147483648,-65536,-1,65536,2147483647")
    args = parser.parse_args()
    values = args.values.split(",")
    keys = numeric_keys()

    work = tempfile.mkdtemp(prefix="kv-config-sweep-")
    try:
        game = os.path.join(work, "game")
        shutil.copytree(args.demo, game)
        src = os.path.join(work, "src")
        shutil.copytree(os.path.join(args.demo_src, "scripts"), os.path.join(src, "scripts"))
        config_path = os.path.join(src, "scripts", "_config.txt")
        with open(config_path, encoding="utf-8") as f:
            original = f.read()
        counts = collections.Counter()
        failures = []
        for key, count in keys:
            for value in values:
                numbers = ",".join([value] * int(count))
                line = "%s:%s" % (key, numbers)
                # The line goes last, before an END line, so its value wins.
                lines = original.splitlines()
                end = next((i for i, l in enumerate(lines) if l.upper() == "END"), len(lines))
                with open(config_path, "w", encoding="utf-8") as f:
                    f.write("\n".join(lines[:end] + [line] + lines[end:]) + "\n")
                built = os.path.join(work, "built")
                subprocess.run([args.tool, "build", "--force", src, built], capture_output=True)
                shutil.copy(os.path.join(built, "kv_data.kvl"), os.path.join(game, "kv_data.kvl"))
                run = subprocess.run([args.engine, "--headless", game, "--run-ms", str(args.run_ms),
                                      "--config-dir", os.path.join(work, "cfg"), "--save-dir",
                                      os.path.join(work, "save")], capture_output=True, text=True,
                                     errors="replace", timeout=120)
                check = subprocess.run([args.tool, "check", src], capture_output=True, text=True, errors="replace")
                named = "%s: %s is outside the allowed range" % (key, value)
                engine_refused = named in run.stderr
                check_refused = any(named in l and ": error: " in l for l in check.stdout.splitlines())
                counts["runs"] += 1
                if run.returncode < 0:
                    counts["crashed"] += 1
                    failures.append("%s: killed by signal %d" % (line, -run.returncode))
                elif run.returncode != 0:
                    counts["failed"] += 1
                    failures.append("%s: exit code %d: %s" % (line, run.returncode, run.stderr.strip()[-200:]))
                if engine_refused:
                    counts["refused by the engine"] += 1
                if check_refused:
                    counts["flagged by kvtool check"] += 1
                if engine_refused != check_refused:
                    failures.append("%s: the engine %s it, kvtool check %s" % (
                        line, "refused" if engine_refused else "took", "flagged" if check_refused else "did not"))
        print("%d numeric keys x %d values, %d ms each" % (len(keys), len(values), args.run_ms))
        for name in ("runs", "crashed", "failed", "refused by the engine", "flagged by kvtool check"):
            print("  %-26s %d" % (name, counts[name]))
        for failure in failures:
            print("FAIL " + failure)
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
