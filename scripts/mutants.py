#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Re-runs the mutation pass over the engine's quiet contracts.

Each mutant below is a one-line change to the code that keeps a contract; the test
suite must fail on every one of them. The script copies the working tree (without
build/ and .git/) to a scratch folder, checks that `make test` passes there, then for
each mutant applies the change to the copy, runs `make test` again and puts the file
back. The working tree itself is never touched. It prints which mutants were caught
(and by which tests) and which survived; the exit code is 0 only when every mutant was
caught.

    scripts/mutants.py                      every mutant, make test JOBS=4
    scripts/mutants.py --jobs 2 once-per-pass circle-query-sync
    scripts/mutants.py --list

The scratch copy keeps its build folder between runs (default: a folder under the
temporary directory), so a second run only rebuilds what changed. A mutant whose
original line is no longer in the code is reported as "not applied": the code moved on
and the line in the table needs updating. This is a tool for people, not for CI.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass


@dataclass
class Mutant:
    id: str
    what: str      # the contract it breaks
    file: str      # relative to the repository root
    before: str    # must occur exactly once in the file
    after: str


MUTANTS = [
    Mutant("once-per-pass",
           "a parent and child destroyed in one frame: the once-only check made per requested object, "
           "so the child's onDestroy runs twice",
           "engine/scene.cpp",
           "            if (!s->doomed_) {\n",
           "            if (s != o || !s->doomed_) {\n"),
    Mutant("circle-query-sync",
           "the circle query does not sync bodies moved earlier in the frame",
           "engine/physics.cpp",
           "    syncTransforms();\n    out.clear();\n",
           "    out.clear();\n"),
    Mutant("step-when-paused",
           "the frame steps physics by the unscaled dt, even at time scale 0",
           "engine/engine.cpp",
           "    if (time_.deltaTime > 0.0f) physics_->step(time_.deltaTime);\n",
           "    physics_->step(time_.unscaledDeltaTime);\n"),
    Mutant("zero-step",
           "a step of zero still runs Box2D (and begins contacts)",
           "engine/physics.cpp",
           "    if (!(dt > 0.0f) || !std::isfinite(dt)) return;\n",
           "    if (!std::isfinite(dt)) return;\n"),
    Mutant("dead-before-ondestroy",
           "objects of a destruction pass are marked dead before their onDestroy runs",
           "engine/scene.cpp",
           "        delayed_.erase(o->serial_);\n",
           "        delayed_.erase(o->serial_); o->life_->alive = false;\n"),
    Mutant("start-in-same-frame",
           "a copy made by an input or UI event starts and steps in that same frame",
           "engine/scene.cpp",
           "    const std::uint64_t startFrame = engine_.time().frameCount + (loadingInFrame_ ? 0 : 1);\n",
           "    const std::uint64_t startFrame = engine_.time().frameCount;\n"),
    Mutant("field-unregistered",
           "a public field (the tower's picture in the upgrade panel) left out of the registry",
           "towers/upgrade_tower.cpp",
           "        .field(\"imgArmaSelect\", &UpgradeTower::imgArmaSelect)\n",
           ""),
    Mutant("templates-unnamed",
           "templates are not known by name, so a template field cannot be set from data or scripts",
           "content/content.cpp",
           "    installTemplates(engine);\n",
           ""),
    Mutant("instance-per-process",
           "the static instances kept once per process instead of once per engine, so two matches in "
           "one process share one GameManager",
           "engine/context.h",
           "    Ref<T>& in(Engine& engine) const { return contextOf(engine).template slot<Ref<T>>(this); }\n",
           "    Ref<T>& in(Engine&) const { static Ref<T> shared; return shared; }\n"),
    Mutant("enemies-above-battle",
           "an enemy reaches the battle's GameManager again: the folders include each other in a cycle",
           "enemies/enemy.cpp",
           "#include \"enemies/follow_path.h\"\n",
           "#include \"enemies/follow_path.h\"\n#include \"battle/game_manager.h\"\n"),
    Mutant("state-in-process",
           "the battle keeps something in a mutable static, state that outlives the engines",
           "battle/rounds.cpp",
           "    static const engine::Tag tag = engine::Tag::of(\"Enemy\");\n",
           "    static engine::Tag tag = engine::Tag::of(\"Enemy\");\n"),
]

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


MARK = ".zamborel-mutants"  # marks a folder this script made, so it may empty it


def copy_tree(scratch):
    """Makes `scratch` a copy of the working tree, keeping its own build folder."""
    os.makedirs(scratch, exist_ok=True)
    if os.listdir(scratch) and not os.path.exists(os.path.join(scratch, MARK)):
        raise SystemExit(f"{scratch} is not empty and was not made by this script: choose another --scratch")
    open(os.path.join(scratch, MARK), "w").close()
    for name in os.listdir(scratch):
        if name in ("build", MARK):
            continue
        path = os.path.join(scratch, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)

    # copy2 keeps modification times, so the kept build only redoes what changed.
    for name in os.listdir(ROOT):
        if name in ("build", ".git"):
            continue
        src = os.path.join(ROOT, name)
        dst = os.path.join(scratch, name)
        if os.path.isdir(src) and not os.path.islink(src):
            shutil.copytree(src, dst, symlinks=True, copy_function=shutil.copy2)
        else:
            shutil.copy2(src, dst, follow_symlinks=False)


def run_tests(scratch, jobs, log_path):
    """`make test` in the copy; returns (passed, failing test names)."""
    with open(log_path, "w") as log:
        result = subprocess.run(["make", "test", f"JOBS={jobs}"], cwd=scratch, stdout=log,
                                stderr=subprocess.STDOUT)
    with open(log_path, errors="replace") as log:
        text = log.read()
    failed = []
    if "The following tests FAILED:" in text:
        tail = text.split("The following tests FAILED:", 1)[1]
        for line in tail.splitlines()[1:]:
            m = re.match(r"\s*\d+ - (\S+)", line)
            if not m:
                break
            failed.append(m.group(1))
        # A test program runs its cases in one process: name the cases that failed in it,
        # each once (gtest lists them again in its summary).
        cases = []
        for m in re.finditer(r"^\[  FAILED  \] ([A-Za-z_][\w/]*\.[\w/]+)", text, re.M):
            if m.group(1) not in cases:
                cases.append(m.group(1))
        failed += cases
    elif result.returncode != 0:
        failed.append("(the build failed: see the log)")
    return result.returncode == 0, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("ids", nargs="*", help="mutants to run (default: all)")
    parser.add_argument("--jobs", type=int, default=4, help="JOBS for make test (default 4)")
    parser.add_argument("--scratch", default=os.path.join(tempfile.gettempdir(), f"zamborel-mutants-{os.getuid()}"),
                        help="the scratch copy (kept between runs)")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    args = parser.parse_args()

    if args.list:
        for m in MUTANTS:
            print(f"{m.id:24} {m.file:32} {m.what}")
        return 0
    unknown = [i for i in args.ids if i not in {m.id for m in MUTANTS}]
    if unknown:
        print("unknown mutant(s): " + ", ".join(unknown) + " (see --list)", file=sys.stderr)
        return 2
    chosen = [m for m in MUTANTS if not args.ids or m.id in args.ids]

    scratch = os.path.abspath(args.scratch)
    inside = lambda a, b: a == b or a.startswith(b + os.sep)
    if inside(scratch, ROOT) or inside(ROOT, scratch):
        print("the scratch copy must lie outside the working tree, and not around it", file=sys.stderr)
        return 2
    logs = os.path.join(scratch, "build", "mutant-logs")
    copy_tree(scratch)
    print(f"copied {ROOT} to {scratch}", flush=True)
    os.makedirs(logs, exist_ok=True)

    started = time.time()
    print("unmutated: make test ...", flush=True)
    ok, failed = run_tests(scratch, args.jobs, os.path.join(logs, "unmutated.log"))
    if not ok:
        print("the unmutated copy fails its tests; nothing to learn from mutants. Failing: " + ", ".join(failed))
        return 2

    results = []
    for m in chosen:
        path = os.path.join(scratch, m.file)
        with open(path) as f:
            original = f.read()
        count = original.count(m.before)
        if count != 1:
            results.append((m, "not applied", [f"the line is found {count} times in {m.file}"]))
            print(f"{m.id}: not applied", flush=True)
            continue
        with open(path, "w") as f:
            f.write(original.replace(m.before, m.after))
        try:
            print(f"{m.id}: make test ...", flush=True)
            ok, failed = run_tests(scratch, args.jobs, os.path.join(logs, m.id + ".log"))
        finally:
            with open(path, "w") as f:
                f.write(original)
        results.append((m, "SURVIVED" if ok else "caught", failed))

    print()
    print(f"{'mutant':24} {'result':12} failing tests")
    for m, verdict, failed in results:
        shown = ", ".join(failed[:4]) + (f" and {len(failed) - 4} more" if len(failed) > 4 else "")
        print(f"{m.id:24} {verdict:12} {shown}")
        print(f"{'':24} {'':12} ({m.what})")
    caught = sum(1 for _, v, _ in results if v == "caught")
    print(f"\n{caught} of {len(results)} caught in {time.time() - started:.0f} s; logs in {logs}")
    return 0 if caught == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
