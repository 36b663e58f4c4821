#!/usr/bin/env python3
"""Fails when a source file includes a folder its layer may not reach (tools/layers/layers.txt).

    check.py [--root DIR] [--table FILE]
    check.py --self-test     the check itself: a small tree with known faults

Prints one line per forbidden include, FILE:LINE: what is included and what the folder may
include, and exits 1; exits 0 when every include keeps to the table, 2 when the table is bad.
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = ('.cpp', '.h', '.hpp', '.inl')


def read_table(path):
    folders, edges, libraries = {}, {}, []
    section = None
    with open(path, encoding='utf-8') as f:
        for n, raw in enumerate(f, 1):
            line = raw.split('#', 1)[0].strip()
            if not line:
                continue
            if line.startswith('['):
                section = line.strip('[]')
                continue
            words = line.split()
            if section == 'folders':
                folders[words[0]] = words[1]
            elif section == 'edges':
                for w in words:
                    if w not in folders:
                        sys.exit(f'{path}:{n}: "{w}" is not a name of [folders]')
                edges[words[0]] = set(words[1:])
            elif section == 'libraries':
                users = [w for w in words if w in folders]
                prefixes = [w for w in words if w not in folders]
                libraries.append((prefixes, set(users)))
            else:
                sys.exit(f'{path}:{n}: outside a section')
    for name in folders:
        if name not in edges:
            sys.exit(f'{path}: folder "{name}" has no line in [edges]')
    return folders, edges, libraries


def self_test(table):
    """Runs the check over a small tree with one file of each kind of fault and one clean file."""
    import subprocess
    import tempfile
    folders, _, _ = read_table(table)
    api, engine = folders['api'], folders['engine']
    files = {
        f'{api}/Thing.h': '#pragma once\n#include <vector>\n',
        f'{engine}/Thing.cpp': f'#include "{api}/Thing.h"\n#include <BulletDynamics/btX.h>\n',
        'gameplay/Clean.cpp': f'#include "{api}/Thing.h"\n#include "vehicle/Car.h"\n#include "Local.h"\n',
        'gameplay/Down.cpp': f'#include "{engine}/Paths.h"\n',  # into the engine
        'vehicle/Up.cpp': '#include "gameplay/Clean.h"\n',  # upward
        'machines/Side.cpp': '#include "frontend/Menu.h"\n',  # sideways
        'frontend/Lib.cpp': '#include <BulletDynamics/btX.h>\n',  # a library of the engine's
        'levels/Typo.cpp': '#include "gamplay/X.h"\n',  # no such folder: not ours, passes
        'objectives/Odd.cpp': '#include "scripts/X.h"\n',  # a folder of ours outside the table
    }
    expected = ['frontend/Lib.cpp:1:', 'gameplay/Down.cpp:1:', 'machines/Side.cpp:1:', 'objectives/Odd.cpp:1:',
                'vehicle/Up.cpp:1:']
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'scripts'))
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w') as f:
                f.write(text)
        run = subprocess.run([sys.executable, __file__, '--root', root, '--table', table],
                             capture_output=True, text=True)
    found = sorted(line.split(' ', 1)[0] for line in run.stdout.splitlines() if ':1:' in line)
    if run.returncode != 1 or found != expected:
        print(f'self-test: exit {run.returncode}, reported {found}, expected {expected}\n{run.stdout}{run.stderr}')
        return 1
    print('self-test: every planted fault reported, nothing else')
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', default=os.path.dirname(os.path.dirname(HERE)))
    ap.add_argument('--table', default=os.path.join(HERE, 'layers.txt'))
    ap.add_argument('--self-test', action='store_true')
    args = ap.parse_args()
    if args.self_test:
        return self_test(args.table)
    try:
        folders, edges, libraries = read_table(args.table)
    except SystemExit as e:
        print(e, file=sys.stderr)
        return 2
    by_dir = {d: name for name, d in folders.items()}
    bad = 0
    checked = 0
    for d, name in sorted(by_dir.items()):
        top = os.path.join(args.root, d)
        for base, dirs, files in os.walk(top):
            dirs.sort()
            for fn in sorted(files):
                if not fn.endswith(SOURCES):
                    continue
                path = os.path.join(base, fn)
                rel = os.path.relpath(path, args.root)
                checked += 1
                with open(path, encoding='utf-8', errors='replace') as f:
                    for n, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        quote, target = m.groups()
                        if quote == '"':
                            if '/' not in target:
                                continue  # a header next to the file
                            first = target.split('/', 1)[0]
                            other = by_dir.get(first)
                            if other == name:
                                continue
                            if other is None:
                                if not os.path.exists(os.path.join(args.root, first)):
                                    continue  # not one of ours (a relative path of a library)
                                print(f'{rel}:{n}: includes "{target}": folder {first}/ is not in the layer table')
                                bad += 1
                            elif other not in edges[name]:
                                allowed = ' '.join(sorted(folders[e] + '/' for e in edges[name])) or 'nothing'
                                print(f'{rel}:{n}: includes "{target}": {d}/ may include only {allowed}')
                                bad += 1
                        else:
                            for prefixes, users in libraries:
                                if any(target.startswith(p) for p in prefixes) and name not in users:
                                    where = ' '.join(sorted(folders[u] + '/' for u in users))
                                    print(f'{rel}:{n}: includes <{target}>: only {where} may use it')
                                    bad += 1
    if bad:
        print(f'{bad} include(s) break the layers of {os.path.relpath(args.table, args.root)}')
        return 1
    print(f'{checked} files keep to the layers')
    return 0


if __name__ == '__main__':
    sys.exit(main())
