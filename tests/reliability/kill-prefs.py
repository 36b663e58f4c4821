#!/usr/bin/env python3
"""The game writing preferences without pause is killed with SIGKILL at random moments.

After every kill, prefs.json must parse as a whole, hold for every key the value of one moment
of the write sequence (old or new, never a mix that was never saved, never a torn value), and the
game must start again on it without a warning and read those values back.

    kill-prefs.py SITECREW [KILLS] [--seed N] [--keep DIR]

Each round starts the game on the same data folder with a script of `set pref` lines over four
keys (an int, a float, a string and a second int), waits until the round's first write is on
disk, then kills it after a random delay. Exit 0 when every round held.
"""
import argparse
import json
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

KEYS = ["I", "F", "S", "J"]
WRITES = 20000


def value(key, r, i):
    if key == "F":
        return float((r % 64) * 32768 + i) + 0.25  # exact as a 32-bit float
    if key == "S":
        return f"r{r}-i{i}"
    return r * 1000000 + i + (500000 if key == "J" else 0)


def decode(key, v, r):
    """The index of the write a stored value came from, or None when it is not of round r."""
    if key == "F":
        if not isinstance(v, float) or int(v) // 32768 != r % 64:
            return None
        return int(v) % 32768
    if key == "S":
        if not isinstance(v, str) or not v.startswith(f"r{r}-i"):
            return None
        return int(v.split("-i")[1])
    if not isinstance(v, int) or v // 1000000 != r:
        return None
    return v % 1000000 - (500000 if key == "J" else 0)


def read_prefs(path):
    with open(path, "rb") as f:
        doc = json.loads(f.read().decode("utf-8"))
    if doc.get("format") != "sitecrew-prefs":
        raise ValueError("not a preferences file")
    out = {}
    for e in doc["entries"]:
        t, v = e["t"], e["v"]
        if t == "float":
            v = struct.unpack(">f", bytes.fromhex(e["bits"]))[0]
        out[e["k"]] = v
    return out


def check_round(state, before, r):
    """Whether `state` is the state after some prefix of round r's writes on top of `before`."""
    if state.get("Round") != r:
        return f"Round is {state.get('Round')!r}, expected {r}"
    idx = {}
    for k in KEYS:
        v = state.get(k)
        i = decode(k, v, r) if v is not None else None
        if i is None:
            if v != before.get(k):
                return f"{k} = {v!r} is neither of this round nor the value before it ({before.get(k)!r})"
            idx[k] = -1
        else:
            if i % len(KEYS) != KEYS.index(k) or i >= WRITES:
                return f"{k} = {v!r} was never written"
            idx[k] = i
    last = max(idx.values())
    for j, k in enumerate(KEYS):
        # The newest write of k at or before the last write seen.
        expected = last - ((last - j) % len(KEYS)) if last >= j else -1
        if idx[k] != expected:
            return f"{k} holds write {idx[k]} but the file holds write {last}: a mix of two moments"
    extra = set(state) - set(KEYS) - {"Round"} - set(before)
    if extra:
        return f"keys never written: {sorted(extra)}"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("sitecrew")
    ap.add_argument("kills", type=int, nargs="?", default=30)
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--keep", default=None, help="data folder to use and keep")
    a = ap.parse_args()
    seed = a.seed if a.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    work = tempfile.mkdtemp(prefix="sc-kill-")
    data = a.keep or os.path.join(work, "data")
    os.makedirs(data, exist_ok=True)
    prefs = os.path.join(data, "prefs.json")
    env = dict(os.environ)
    state = {}
    mid_write = 0
    try:
        for r in range(1, a.kills + 1):
            script = os.path.join(work, "write.scn")
            with open(script, "w") as f:
                f.write(f"set pref Round {r}\n")
                for i in range(WRITES):
                    k = KEYS[i % len(KEYS)]
                    v = value(k, r, i)
                    f.write(f"set pref {k} {v if k != 'S' else json.dumps(v)}\n")
            p = subprocess.Popen([a.sitecrew, "--headless", "--script", script, "--data-dir", data],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
            deadline = time.time() + 20
            while time.time() < deadline:
                try:
                    if read_prefs(prefs).get("Round") == r:
                        break
                except (OSError, ValueError, KeyError):
                    pass
                time.sleep(0.002)
            else:
                p.kill()
                print(f"round {r}: the game never wrote its first value", file=sys.stderr)
                return 1
            time.sleep(rng.uniform(0, 0.25))
            os.kill(p.pid, signal.SIGKILL)
            p.wait()
            mid_write += os.path.exists(prefs + ".tmp")
            try:
                now = read_prefs(prefs)
            except Exception as e:  # noqa: BLE001 - any failure to read is the fault
                print(f"round {r} (seed {seed}): prefs.json does not parse: {e}", file=sys.stderr)
                return 1
            problem = check_round(now, state, r)
            if problem:
                print(f"round {r} (seed {seed}): {problem}", file=sys.stderr)
                return 1
            # The game starts again on it, quietly, and reads the same values.
            check = os.path.join(work, "check.scn")
            with open(check, "w") as f:
                for k, v in now.items():
                    f.write(f"expect pref {k} == {json.dumps(v) if isinstance(v, str) else v}\n")
            c = subprocess.run([a.sitecrew, "--headless", "--script", check, "--data-dir", data],
                               capture_output=True, text=True, env=env)
            if c.returncode != 0 or "warning" in c.stderr or "error" in c.stderr:
                print(f"round {r} (seed {seed}): restart failed ({c.returncode}): {c.stderr.strip()}",
                      file=sys.stderr)
                return 1
            state = now
        print(f"kill-prefs: {a.kills} kills held (seed {seed}); {mid_write} left a write half done")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
