#!/usr/bin/env python3
"""Fails when the simulation calls a math function whose result differs between C libraries.

    check.py [--root DIR]
    check.py --self-test     the check itself: a small tree with known faults

sin, atan2, pow and the like round differently in glibc (the desktop) and musl (the browser),
and glm's angleAxis, slerp, eulerAngles ... call them: a run recorded on one would end on
another frame on the other. Every folder whose code runs in a headless run calls
platform/PortableMath.h instead (sqrt, fmod, floor and the like are exact everywhere and stay).
Prints FILE:LINE: the call, for each one, and exits 1; exits 0 when there is none.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
# The folders of a headless run (the window backend, tools, tests and benchmarks are not).
FOLDERS = ('platform', 'engine', 'vehicle', 'gameplay', 'objectives', 'machines', 'frontend', 'levels', 'app')
# Its own implementation may say the names.
EXEMPT = ('engine/PortableMath.cpp',)
NAMES = ('sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|log|log2|log10|'
         'log1p|pow|hypot|cbrt|erf|erfc|tgamma|lgamma')
CALL = re.compile(r'(?:\b(?:std|glm)\s*::\s*(?:' + NAMES + r')f?|(?<![\w.:>])(?:' + NAMES.replace('|', 'f|') +
                  r'f)|\bglm\s*::\s*(?:angleAxis|eulerAngles|slerp|rotate|angle|yaw|pitch|roll))\s*\(')
SOURCES = ('.cpp', '.h', '.hpp', '.inl')


def calls(root):
    for folder in FOLDERS:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs.sort()
            for fn in sorted(files):
                path = os.path.join(base, fn)
                rel = os.path.relpath(path, root).replace(os.sep, '/')
                if not fn.endswith(SOURCES) or rel in EXEMPT:
                    continue
                with open(path, encoding='utf-8', errors='replace') as f:
                    for n, line in enumerate(f, 1):
                        code = re.sub(r'"(?:\\.|[^"\\])*"', '""', line).split('//', 1)[0]
                        for m in CALL.finditer(code):
                            yield f'{rel}:{n}: {m.group(0).rstrip("( ")}'


def self_test():
    files = {
        'engine/Good.cpp': 'float a = pmath::sin(x) + std::sqrt(y) + std::fmod(z, 2.0f); log("sin(x)"); log().info();\n',
        'engine/PortableMath.cpp': 'double s = std::sin(x);\n',
        'gameplay/Bad.cpp': 'float a = std::atan2(y, x);\n',
        'vehicle/Glm.cpp': 'Quat q = glm::angleAxis(a, v);\n',
        'app/C.cpp': 'float p = powf(a, b);  // std::exp(x) in a comment is fine\n',
        'client/Draw.cpp': 'float s = std::sin(t);\n',  # not a folder of the simulation
    }
    expected = ['app/C.cpp:1: powf', 'gameplay/Bad.cpp:1: std::atan2', 'vehicle/Glm.cpp:1: glm::angleAxis']
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w') as f:
                f.write(text)
        run = subprocess.run([sys.executable, __file__, '--root', root], capture_output=True, text=True)
    found = sorted(line.split(': use ', 1)[0] for line in run.stdout.splitlines() if ':1: ' in line)
    if run.returncode != 1 or found != expected:
        print(f'self-test: exit {run.returncode}, reported {found}, expected {expected}\n{run.stdout}{run.stderr}')
        return 1
    print('self-test: every planted call reported, nothing else')
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', default=os.path.dirname(os.path.dirname(HERE)))
    ap.add_argument('--self-test', action='store_true')
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    found = list(calls(args.root))
    for line in found:
        print(f'{line}: use platform/PortableMath.h (the C library\'s differs from platform to platform)')
    if found:
        print(f'{len(found)} call(s) of a math function that is not the same on every platform')
        return 1
    print('the simulation calls only the portable math')
    return 0


if __name__ == '__main__':
    sys.exit(main())
