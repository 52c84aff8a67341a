"""Every command of docs/modding.md runs here, on a copy of the game's data, and prints what the
page shows: the files of the page are written where it says, then each "$ " line of its console
blocks runs in turn and its output (standard output and error) is compared with the lines that
follow it. The game itself runs until the lines the page shows have appeared, then is stopped.

Usage: modding.py BIN_DIR (run from the repository root; the game's command needs a display)."""

import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

BLOCK = re.compile(r"^```(\w+)(?: (\S+))?\n(.*?)^```$", re.M | re.S)
GAME_WAIT = 300  # seconds: a sanitized build on a loaded machine starts slowly


def steps(console):
    """(command, expected lines) for each "$ " line of a console block."""
    out = []
    for line in console.splitlines():
        if line.startswith("$ "):
            out.append((line[2:], []))
        elif out:
            out[-1][1].append(line)
    return out


def click_play():
    """Clicks the menu's Play button of the game's window, when the window is there."""
    found = subprocess.run(["xdotool", "search", "--name", "^test$"], capture_output=True,
                           text=True, check=False)
    for window in found.stdout.split():
        subprocess.run(["xdotool", "mousemove", "--window", window, "50", "600", "click", "1"],
                       capture_output=True, check=False)


def run_game(command, expected, cwd, env):
    """Starts the game, clicks Play until every expected line is among what it printed."""
    log = pathlib.Path(cwd) / ".game-output"
    with open(log, "w", encoding="utf-8") as sink:
        game = subprocess.Popen(["bash", "-c", f"exec env {command}"], cwd=cwd, env=env,
                                stdout=sink, stderr=subprocess.STDOUT)
    try:
        deadline = time.monotonic() + GAME_WAIT
        while time.monotonic() < deadline:
            lines = log.read_text(encoding="utf-8", errors="replace").splitlines()
            if all(line in lines for line in expected):
                return None
            if game.poll() is not None:
                break
            click_play()
            time.sleep(1)
        return log.read_text(encoding="utf-8", errors="replace")
    finally:
        if game.poll() is None:
            game.terminate()
            game.wait(timeout=30)
        log.unlink()


def main():
    bin_dir = pathlib.Path(sys.argv[1]).resolve()
    page = pathlib.Path("docs/modding.md").read_text(encoding="utf-8")
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
    env.pop("ORB_DATA_DIR", None)
    failures = 0
    commands = 0
    with tempfile.TemporaryDirectory() as work:
        shutil.copytree("res", pathlib.Path(work) / "res", symlinks=False)
        for block in BLOCK.finditer(page):
            kind, name, body = block.groups()
            if kind == "dab":
                (pathlib.Path(work) / name).write_text(body, encoding="utf-8")
                continue
            if kind != "console":
                continue
            status = 0
            for command, expected in steps(body):
                commands += 1
                if command.split()[-1] == "orb":
                    output = run_game(command, expected, work, env)
                    if output is not None:
                        print(f"$ {command}\nexpected lines:\n" + "\n".join(expected) +
                              f"\nit printed:\n{output}")
                        failures += 1
                    continue
                run = subprocess.run(["bash", "-c", command.replace("$?", str(status))],
                                     cwd=work, env=env, capture_output=True, text=True,
                                     check=False)
                status = run.returncode
                got = (run.stdout + run.stderr).splitlines()
                if got != expected:
                    print(f"$ {command}\nthe page shows:\n" + "\n".join(expected) +
                          "\nit printed:\n" + "\n".join(got))
                    failures += 1
    if commands < 10:
        print(f"only {commands} commands found in docs/modding.md")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
