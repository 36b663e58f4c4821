#!/usr/bin/env python3
"""Cuts scene files into small seeds for the scene_files fuzz target: every largest subtree of
objects under LIMIT bytes becomes a scene of its own, and a larger object stands alone without
its children, so mutants stay small and each input is quick to try.
    fuzz/split-scenes.py OUT LIMIT SCENE.json..."""
import json
import os
import sys


def strip_comments(text):
    return "\n".join(line for line in text.split("\n") if not line.lstrip().startswith("//"))


def seeds(obj, limit):
    text = json.dumps(obj, separators=(",", ":"))
    if len(text) <= limit or not obj.get("children"):
        yield obj
        return
    yield {k: v for k, v in obj.items() if k != "children"}
    for child in obj["children"]:
        yield from seeds(child, limit)


def main():
    out, limit = sys.argv[1], int(sys.argv[2])
    for path in sys.argv[3:]:
        scene = json.loads(strip_comments(open(path, encoding="utf-8").read()))
        stem = os.path.splitext(os.path.basename(path))[0]
        for n, obj in enumerate(o for top in scene["objects"] for o in seeds(top, limit)):
            with open(os.path.join(out, "%s-%04d.json" % (stem, n)), "w", encoding="utf-8") as f:
                json.dump({"objects": [obj]}, f, separators=(",", ":"))


if __name__ == "__main__":
    main()
