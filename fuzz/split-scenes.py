#!/usr/bin/env python3
"""Cuts scene and prefab files into small seeds for the scene_files fuzz target: every largest
subtree of objects under LIMIT bytes becomes a file of its own (a scene of it, or a prefab), and a
larger object stands alone without its children, so mutants stay small and each input is quick
to try. A file already under LIMIT is copied as it is.
    fuzz/split-scenes.py OUT LIMIT FILE.json..."""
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
        text = open(path, encoding="utf-8").read()
        stem = os.path.splitext(os.path.basename(path))[0]
        if len(text) <= limit:
            with open(os.path.join(out, stem + ".json"), "w", encoding="utf-8") as f:
                f.write(text)
            continue
        root = json.loads(strip_comments(text))
        scene = "objects" in root
        pieces = (o for top in (root["objects"] if scene else [root]) for o in seeds(top, limit))
        for n, obj in enumerate(pieces):
            with open(os.path.join(out, "%s-%04d.json" % (stem, n)), "w", encoding="utf-8") as f:
                json.dump({"objects": [obj]} if scene else obj, f, separators=(",", ":"))


if __name__ == "__main__":
    main()
