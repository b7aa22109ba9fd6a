#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Puts the licence's SPDX line at the top of every source file that lacks it (after a
# "#!" line), in the file's own comment syntax. Run it after adding files:
#   python3 scripts/add-spdx.py          adds the lines
#   python3 scripts/add-spdx.py --check  lists the files without one, exit 1 if any
import subprocess
import sys

TAG = "SPDX-License-Identifier: MIT"
STYLES = {
    ".cpp": "// {}", ".h": "// {}", ".js": "// {}", ".cmake": "# {}", ".sh": "# {}", ".py": "# {}",
    ".txt": "# {}", ".html": "<!-- {} -->",
}
NAMED = {"Makefile": "# {}", "run": "# {}", "coroutine": "// {}", "charconv": "// {}"}


def style(path):
    name = path.rsplit("/", 1)[-1]
    if name in NAMED:
        return NAMED[name]
    if name.endswith("CMakeLists.txt"):
        return "# {}"
    for ext, s in STYLES.items():
        if name.endswith(ext) and ext != ".txt":
            return s
    return None


def main():
    check = "--check" in sys.argv[1:]
    files = subprocess.run(["git", "ls-files"], capture_output=True, text=True, check=True).stdout.split()
    missing = []
    for path in files:
        s = style(path)
        if s is None or path.startswith("tests/fuzz/seeds/"):
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if TAG in "\n".join(text.split("\n")[:2]):
            continue
        missing.append(path)
        if check:
            continue
        line = s.format(TAG) + "\n"
        # A "#!" line and an HTML doctype must stay first.
        if text.startswith("#!") or text.lower().startswith("<!doctype"):
            first, _, rest = text.partition("\n")
            text = first + "\n" + line + rest
        else:
            text = line + text
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    if check:
        for p in missing:
            print(p)
        sys.exit(1 if missing else 0)


if __name__ == "__main__":
    main()
