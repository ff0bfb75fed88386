#!/usr/bin/env python3
"""Installs the build into a scratch prefix and checks it as a packager would.

- every file the desktop needs is in place: programs, demo, desktop entry,
  AppStream data, MIME type, icons, manuals, completion, docs;
- the desktop entry and the AppStream data validate;
- the manual pages and the bash completion name every option and command the
  programs' --help prints, and nothing they do not, and the same version;
- debian/changelog and the AppStream release carry the programs' version;
- the installed engine, started from an empty folder with no game given, plays
  the installed demo; given the demo's kv_data.kvl, it plays its folder.

Usage: installed_tree.py BUILD_DIR SOURCE_DIR
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

APP_ID = "org.kvengine.KVEngine"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kwargs)


def options_in(text):
    return set(re.findall(r"(?<![\w-])--[a-z][a-z0-9-]*", text))


def man_options(path):
    # In roff a dash is written \- and fonts change with \fB, \fI, \fR.
    with open(path, encoding="utf-8") as f:
        return options_in(re.sub(r"\\f[BIRP]", " ", f.read()).replace("\\-", "-"))


def completion_words(path):
    with open(path, encoding="utf-8") as f:
        return options_in(f.read())


def main():
    build = os.path.abspath(sys.argv[1])
    source = os.path.abspath(sys.argv[2])
    prefix = tempfile.mkdtemp(prefix="kv-install-")
    try:
        result = run("cmake", "--install", build, "--prefix", prefix)
        if result.returncode != 0:
            print(result.stdout + result.stderr)
            return 1
        share = os.path.join(prefix, "share")
        expected = [
            "bin/kvengine", "bin/kvtool",
            "share/games/kvengine/demo/kv_data.kvl",
            f"share/applications/{APP_ID}.desktop",
            f"share/metainfo/{APP_ID}.metainfo.xml",
            f"share/mime/packages/{APP_ID}.xml",
            f"share/icons/hicolor/scalable/apps/{APP_ID}.svg",
            f"share/icons/hicolor/48x48/apps/{APP_ID}.png",
            f"share/icons/hicolor/256x256/apps/{APP_ID}.png",
            "share/man/man6/kvengine.6", "share/man/man1/kvtool.1",
            "share/bash-completion/completions/kvengine", "share/bash-completion/completions/kvtool",
            "share/doc/kvengine/README.md", "share/doc/kvengine/docs/playing.md",
        ]
        for path in expected:
            check(os.path.isfile(os.path.join(prefix, path)), f"not installed: {path}")
        check(not os.path.exists(os.path.join(share, "games/kvengine/demo/save")),
              "a save folder of the build tree was installed with the demo")

        result = run("desktop-file-validate", os.path.join(share, "applications", f"{APP_ID}.desktop"))
        check(result.returncode == 0, "desktop-file-validate: " + result.stdout + result.stderr)
        result = run("appstreamcli", "validate", "--no-net", "--pedantic",
                     os.path.join(share, "metainfo", f"{APP_ID}.metainfo.xml"))
        check(result.returncode == 0, "appstreamcli validate: " + result.stdout + result.stderr)

        kvengine = os.path.join(prefix, "bin/kvengine")
        kvtool = os.path.join(prefix, "bin/kvtool")
        version = run(kvengine, "--version").stdout.split()[-1]
        engine_help = run(kvengine, "--help").stdout
        tool_help = run(kvtool, "--help").stdout + run(kvtool, "--help").stderr
        commands = sorted(set(re.findall(r"^  kvtool ([a-z]+(?: (?:decode|encode|info|export|import))?)",
                                         tool_help, re.M)))
        for command in commands:
            words = command.split()
            tool_help += run(kvtool, *words, "--help").stdout
        man6 = os.path.join(share, "man/man6/kvengine.6")
        man1 = os.path.join(share, "man/man1/kvtool.1")
        for man, help_text, name in ((man6, engine_help, "kvengine"), (man1, tool_help, "kvtool")):
            documented, offered = man_options(man), options_in(help_text)
            check(offered <= documented, f"{name}: options missing from its manual: {sorted(offered - documented)}")
            check(documented <= offered, f"{name}: manual options --help does not know: {sorted(documented - offered)}")
            completion = completion_words(os.path.join(share, "bash-completion/completions", name))
            check(offered <= completion, f"{name}: options missing from its completion: {sorted(offered - completion)}")
            check(completion <= offered, f"{name}: completion options --help does not know: {sorted(completion - offered)}")
            with open(man, encoding="utf-8") as f:
                check(f'"kvengine {version}"' in f.read(), f"{name}: the manual's version is not {version}")
        with open(os.path.join(source, "debian/changelog"), encoding="utf-8") as f:
            check(f"kvengine ({version})" in f.readline(), f"debian/changelog: the version is not {version}")
        with open(os.path.join(share, "metainfo", f"{APP_ID}.metainfo.xml"), encoding="utf-8") as f:
            check(f'<release version="{version}"' in f.read(), f"AppStream: the newest release is not {version}")
        with open(man1, encoding="utf-8") as f:
            manual = f.read().replace("\\-", "-")
        for command in commands:
            check(f".B kvtool {command}" in manual, f"kvtool {command}: not in its manual")
        with open(os.path.join(share, "bash-completion/completions/kvtool"), encoding="utf-8") as f:
            completion = f.read()
        for command in commands:
            for word in command.split():
                check(re.search(rf"\b{word}\b", completion), f"kvtool {command}: not in its completion")

        # The installed engine plays the installed demo: with no game from an
        # empty folder, and through the demo's archive as a file manager opens it.
        with tempfile.TemporaryDirectory() as empty:
            home = os.path.join(empty, "home")
            env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_CONFIG_HOME=os.path.join(home, "config"))
            for extra in ([], [os.path.join(share, "games/kvengine/demo/kv_data.kvl")]):
                dump = os.path.join(empty, "state.json")
                result = run(kvengine, *extra, "--headless", "--run-ms", "3000", "--dump-state", dump,
                             cwd=empty, env=env)
                check(result.returncode == 0, f"installed engine {extra}: exit {result.returncode}: {result.stderr}")
                if os.path.exists(dump):
                    with open(dump, encoding="utf-8") as f:
                        state = json.load(f)
                    check(state.get("scriptRunning") and state.get("scriptName"), f"installed engine {extra}: no script running")
                    os.remove(dump)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
