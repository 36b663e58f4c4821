#!/usr/bin/env python3
"""Plays every bot on two builds of the game from one tree and compares what they computed.

    cross-build.py REFERENCE OTHER [--keep DIR]

REFERENCE and OTHER are sitecrew programs (a `.js` one is the browser build's headless runner,
run by node). Each plays the bots with `--headless --fingerprint --trace`: the fingerprints of the
portable math, the fixed physics run and each bot's trace (whose end line holds the final
state's hash) must be equal, bit for bit. On a difference it prints the first trace line where a
bot's two runs part. Exit status 0 when every fingerprint is equal, 1 when one differs or a run
fails, 2 when a program is missing. Run from the source root (the builds read assets/ there).
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

DATA = re.compile(r'[^"\s]*sitecrew-run-[A-Za-z0-9]{6}')


def run(game, out_dir, name):
    trace = os.path.join(out_dir, name + '.jsonl')
    data = os.path.join(out_dir, 'data-' + name)
    cmd = ['node', '--no-experimental-fetch', game] if game.endswith('.js') else [game]
    cmd += ['--headless', '--fingerprint', '--trace', trace, '--data-dir', data]
    p = subprocess.run(cmd, capture_output=True, text=True)
    prints = {}
    for line in p.stdout.splitlines():
        words = line.split()
        if len(words) == 3 and words[0] == 'fingerprint':
            prints[words[1]] = words[2]
    return p, prints, trace


def bot_lines(trace):
    """Each bot's trace lines as the fingerprint reads them (no wall clock, no temporary folder)."""
    bots, current = {}, None
    with open(trace, encoding='utf-8') as f:
        for text in f:
            j = json.loads(DATA.sub('DATA', text))
            j.pop('wall_ms', None)
            if j.get('kind') == 'run':
                current = bots.setdefault(os.path.splitext(j['script'])[0], [])
            if current is not None:
                current.append(json.dumps(j, separators=(',', ':')))
    return bots


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('reference')
    ap.add_argument('other')
    ap.add_argument('--keep', help='write the traces to this folder (default: a temporary one)')
    args = ap.parse_args()
    for game in (args.reference, args.other):
        if not os.path.isfile(game):
            print(f'cross-build: {game} is not built (build it first)')
            return 2
    with tempfile.TemporaryDirectory() as tmp:
        out_dir = args.keep or tmp
        os.makedirs(out_dir, exist_ok=True)
        (p1, ref, trace1), (p2, other, trace2) = run(args.reference, out_dir, 'reference'), run(args.other, out_dir,
                                                                                              'other')
        failed = False
        for game, p in ((args.reference, p1), (args.other, p2)):
            if p.returncode != 0:
                print(f'cross-build: {game} exited {p.returncode}\n{p.stdout}{p.stderr}')
                failed = True
        names = list(dict.fromkeys(list(ref) + list(other)))
        if not names:
            print('cross-build: neither build printed a fingerprint')
            return 1
        differ = [n for n in names if ref.get(n) != other.get(n)]
        for n in names:
            mark = 'same' if n not in differ else 'DIFFERENT'
            print(f'{n:10} {ref.get(n, "-"):16} {other.get(n, "-"):16} {mark}')
        if differ:
            a, b = bot_lines(trace1), bot_lines(trace2)
            for n in differ:
                if n not in a or n not in b:
                    continue
                for i, (x, y) in enumerate(zip(a[n], b[n])):
                    if x != y:
                        print(f'{n}: line {i + 1} of its trace differs:\n  {args.reference}: {x}\n  {args.other}: {y}')
                        break
                else:
                    print(f'{n}: one trace is longer ({len(a[n])} and {len(b[n])} lines)')
            print(f'cross-build: {len(differ)} of {len(names)} fingerprints differ')
            return 1
        if failed:
            return 1
        print(f'cross-build: all {len(names)} fingerprints are the same')
        return 0


if __name__ == '__main__':
    sys.exit(main())
