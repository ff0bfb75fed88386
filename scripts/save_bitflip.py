#!/usr/bin/env python3
"""Damaged quick saves: single bit flips of a real quick save of a game.

Makes a quick save of the game ("Start" on the demo's title, OK to the name
entry, a click, then Q), then for each of N
random single-bit flips of it starts the engine headless with --load 99,
clicks once to end the wait the save was taken in, and looks at the state
5 s of virtual time later. Every run must end by itself (no hang) with exit
code 0 (no crash); a refused file must have told the player ("was not
loaded" in the box text, which headless runs print to stderr); a loaded one
must be at its next wait (a click wait, a choice or a timer wait) by then.

  scripts/save_bitflip.py [--engine build/kvengine] [--game build/demo]
                          [--flips 10000] [--seed 1] [--jobs 2]
                          [--range OFFSET:SIZE]   (flip only there, e.g. 17570:256,
                                                   the interpreter record)

Prints the counts and every failing flip; exit code 1 when any failed.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading

# "Start" on the demo's title, the name entry taken as it is, a page further
# on, then the quick save.
SAVE_EVENTS = "2500 click 400 130\n2600 dialog ok\n6000 click 400 300\n9000 key Q\n"
LOAD_EVENTS = "300 click 400 300\n"
RUN_MS = 5300        # the click at 300 ms, then 5 s
WALL_LIMIT_S = 60    # a run still going after this long (virtual time runs fast) hangs

# State fields that tell where the game went, compared with the undamaged run.
OUTCOME_FIELDS = ("engineMode", "scriptName", "loadedName", "callDepth", "readPos", "clickWait",
                  "choiceState", "waitTicks", "textGrid", "V", "S", "F", "T", "strings")


def run_engine(args, workdir, events, run_ms, load):
    os.makedirs(workdir, exist_ok=True)
    events_path = os.path.join(workdir, "events.txt")
    with open(events_path, "w") as f:
        f.write(events)
    state_path = os.path.join(workdir, "state.json")
    if os.path.exists(state_path):
        os.remove(state_path)
    command = [args.engine, "--headless", args.game, "--events", events_path, "--run-ms", str(run_ms),
               "--config-dir", os.path.join(workdir, "cfg"), "--save-dir", os.path.join(workdir, "save"),
               "--dump-state", state_path]
    if load:
        command += ["--load", "99"]
    try:
        done = subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=WALL_LIMIT_S)
    except subprocess.TimeoutExpired:
        return "hung", None, ""
    state = None
    if os.path.exists(state_path):
        with open(state_path, encoding="utf-8", errors="replace") as f:
            try:
                state = json.load(f)
            except json.JSONDecodeError:
                state = None
    if done.returncode != 0:
        return "crashed (exit %d)" % done.returncode, state, done.stderr
    return "ran", state, done.stderr


def at_wait(state):
    return state["clickWait"] != 0 or state["choiceState"] != 0 or state["waitTicks"] > 0


def outcome(state):
    return {k: state.get(k) for k in OUTCOME_FIELDS}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default="build/kvengine")
    parser.add_argument("--game", default="build/demo")
    parser.add_argument("--flips", type=int, default=10000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--range", default="", help="OFFSET:SIZE, the bytes to flip bits in (default: all)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="kv-bitflip-")
    try:
        made = os.path.join(work, "make")
        kind, _, err = run_engine(args, made, SAVE_EVENTS, 10000, load=False)
        quick = os.path.join(made, "save", "save99.dat")
        if kind != "ran" or not os.path.exists(quick):
            sys.exit("could not make the quick save: %s\n%s" % (kind, err))
        with open(quick, "rb") as f:
            original = f.read()

        def load(workdir, data):
            save = os.path.join(workdir, "save")
            os.makedirs(save, exist_ok=True)
            with open(os.path.join(save, "save99.dat"), "wb") as f:
                f.write(data)
            return run_engine(args, workdir, LOAD_EVENTS, RUN_MS, load=True)

        kind, base_state, err = load(os.path.join(work, "base"), original)
        if kind != "ran" or base_state is None or "was not loaded" in err or not at_wait(base_state):
            sys.exit("the undamaged quick save does not load and reach a wait: %s\n%s" % (kind, err))
        baseline = outcome(base_state)

        first, size = 0, len(original)
        if args.range:
            first, size = (int(n) for n in args.range.split(":"))
            if first < 0 or size <= 0 or first + size > len(original):
                sys.exit("--range %s is outside the %d-byte file" % (args.range, len(original)))
        rng = random.Random(args.seed)
        bits = [first * 8 + rng.randrange(size * 8) for _ in range(args.flips)]
        local = threading.local()
        counter = iter(range(1 << 30))
        counter_lock = threading.Lock()

        def one(bit):
            if not hasattr(local, "dir"):
                with counter_lock:
                    local.dir = os.path.join(work, "w%d" % next(counter))
            data = bytearray(original)
            data[bit // 8] ^= 1 << (bit % 8)
            kind, state, err = load(local.dir, bytes(data))
            if kind != "ran":
                return bit, kind, err.strip()[-300:]
            if "was not loaded" in err:
                reason = next((line for line in err.splitlines() if "was not loaded" in line), "")
                return bit, "refused", reason.split(": ", 1)[-1]
            if state is None:
                return bit, "no state dumped", err.strip()[-300:]
            if not at_wait(state):
                return bit, "loaded, not at a wait", "readPos %s clickWait %s" % (state["readPos"], state["clickWait"])
            return bit, "loaded, changed" if outcome(state) != baseline else "loaded, same", ""

        results = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for n, result in enumerate(pool.map(one, bits), 1):
                results.append(result)
                if n % 1000 == 0:
                    print("%d flips done" % n, file=sys.stderr, flush=True)

        counts = collections.Counter(kind for _, kind, _ in results)
        reasons = collections.Counter(detail.split(" ")[0] for _, kind, detail in results if kind == "refused")
        print("quick save of %s: %d bytes; %d single-bit flips in bytes %d..%d (seed %d)" %
              (args.game, len(original), len(bits), first, first + size - 1, args.seed))
        for kind in sorted(counts):
            print("  %-24s %d" % (kind, counts[kind]))
        print("refusals by field: " + ", ".join("%s %d" % r for r in reasons.most_common()))
        bad = [(bit, kind, detail) for bit, kind, detail in results
               if not kind.startswith("loaded") and kind != "refused" or kind == "loaded, not at a wait"]
        for bit, kind, detail in bad:
            print("FAIL byte %d bit %d: %s %s" % (bit // 8, bit % 8, kind, detail))
        return 1 if bad else 0
    finally:
        if args.keep:
            print("work folder: " + work, file=sys.stderr)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
