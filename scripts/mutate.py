#!/usr/bin/env python3
"""Mutation testing: how many small faults put into a file its tests find.

Usage: scripts/mutate.py [--files F,F...] [--jobs N] [--sample N] [--seed S]
                         [--out DIR] [--keep]

For each file of tests/mutants/targets.txt (or those --files names; MUTATE_FILES
in make mutate) the mutants of scripts/mutants.py, less those judged
equivalent in tests/mutants/equivalent.txt (or --sample of them, drawn with
--seed), are shared out from one queue among --jobs copies of the tree, each
with a build of its own.  A mutant runs first against its file's own tests
(the test programs and filters of targets.txt); one they do not kill runs
against the unit and terminal labels.  A kill counts only if the run fails
again when repeated; a run that fails once and then passes is reported as
flaky, and the mutant as surviving.  A mutant that does not compile is
stillborn and counts for nothing.  A run that outlasts its time (ten times
the unmutated run's, and at least 10 s) has failed.

The score of a file is its killed mutants over those that compiled.  The
report, with every survivor's id so that it can be judged, is printed and
kept in --out (default build-mutate/) with a line for every mutant.
"""
import argparse
import os
import queue
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import mutants as mutant_source  # noqa: E402

REPO = Path(__file__).resolve().parent.parent
TARGETS = REPO / "tests" / "mutants" / "targets.txt"
EQUIVALENT = REPO / "tests" / "mutants" / "equivalent.txt"
LABEL_PROGRAMS = ["unit_tests", "terminal_console_tests", "pty_support_tests"]
LABELS = "^(unit|terminal)$"
# The copies are built alike: with ccache, where there is one, the first
# build of the tree serves the others.
CCACHE = shutil.which("ccache")


def read_targets():
    targets = {}
    for line in TARGETS.read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            file, program, gtest_filter = line.split()
            targets.setdefault(file, []).append((program, gtest_filter))
    return targets


def read_equivalent():
    """The ids judged equivalent, each with its line."""
    judged = {}
    for line in EQUIVALENT.read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            judged[line.split()[0]] = line
    return judged


def tree_files():
    """The tree as it is, committed or not: what git tracks or would; out of
    a tarball, every file but the build folders'."""
    try:
        out = subprocess.run(["git", "-C", str(REPO), "ls-files", "-z", "-co", "--exclude-standard"],
                             check=True, capture_output=True).stdout
        names = out.decode().split("\0")
    except (OSError, subprocess.CalledProcessError):
        names = [str(p.relative_to(REPO)) for p in REPO.rglob("*")
                 if not p.relative_to(REPO).parts[0].startswith(("build", ".git")) and "node_modules" not in p.parts]
    return [name for name in names if name and (REPO / name).is_file()]


class Worker:
    """A copy of the tree with a build of its own."""

    def __init__(self, root, files):
        self.src = root / "src"
        self.build = root / "build"
        for name in files:
            target = self.src / name
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(REPO / name, target)

    def configure_and_build(self, jobs):
        launcher = [f"-DCMAKE_CXX_COMPILER_LAUNCHER={CCACHE}"] if CCACHE else []
        run(["cmake", "-S", self.src, "-B", self.build, "-G", "Unix Makefiles", "-DCMAKE_BUILD_TYPE=None",
             "-DCMAKE_CXX_FLAGS=-O1", "-DSORTDEMO_TESTS=ON", "-DSORTDEMO_BENCH=OFF", "-DSORTDEMO_WEB_TESTS=OFF",
             "-DSORTDEMO_WERROR=OFF", *launcher], check=True)
        self.make(LABEL_PROGRAMS, check=True, jobs=jobs)

    def make(self, programs, check=False, jobs=2):
        result = run(["cmake", "--build", self.build, "--target", *programs, "--", f"-j{jobs}"], check=check)
        return result.returncode == 0

    def program(self, name):
        found = list(self.build.glob(f"tests/*/{name}"))
        if not found:
            raise RuntimeError(f"no test program {name} in {self.build}")
        return found[0]

    def own_tests(self, tests, limit):
        """Whether the file's own tests pass, within `limit` seconds each;
        None where a program of them does not build.  Each program is
        built just before its tests run: one that fails spares the build
        of the next."""
        for program, gtest_filter in tests:
            if not self.make([program]):
                return None
            if not passes([self.program(program), f"--gtest_filter={gtest_filter}"], limit, self.build):
                return False
        return True

    def label_tests(self, limit):
        # Most of their time the terminal tests wait rather than compute:
        # many at once cost little.
        return passes(["ctest", "--test-dir", self.build, "-L", LABELS, "-j8", "--stop-on-failure",
                       "--no-tests=error"], limit, self.build)


def run(command, check=False, timeout=None, cwd=None):
    result = subprocess.run([str(c) for c in command], capture_output=True, timeout=timeout, cwd=cwd)
    if check and result.returncode != 0:
        sys.stderr.write(result.stdout.decode(errors="replace") + result.stderr.decode(errors="replace"))
        raise RuntimeError(f"failed: {' '.join(str(c) for c in command)}")
    return result


def passes(command, limit, cwd):
    try:
        return run(command, timeout=limit, cwd=cwd).returncode == 0
    except subprocess.TimeoutExpired:
        return False


def timed(fn):
    start = time.monotonic()
    ok = fn()
    return ok, time.monotonic() - start


def judge(worker, mutant, tests, limits):
    """What became of `mutant` in `worker`'s tree."""
    path = worker.src / mutant.file
    original = path.read_text()
    path.write_text(mutant.apply(original))
    try:
        own = worker.own_tests(tests, limits[mutant.file])
        if own is None:
            return "stillborn"
        if not own:
            return "killed by its own tests" if not worker.own_tests(tests, limits[mutant.file]) \
                else "flaky in its own tests"
        if not worker.make(LABEL_PROGRAMS):
            return "stillborn"
        if not worker.label_tests(limits["labels"]):
            return "killed by the unit and terminal tests" if not worker.label_tests(limits["labels"]) \
                else "flaky in the unit and terminal tests"
        return "survived"
    finally:
        path.write_text(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", default=os.environ.get("MUTATE_FILES", ""))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--sample", type=int, default=0, help="mutants a file at most (0: all)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default=str(REPO / "build-mutate"))
    parser.add_argument("--keep", action="store_true", help="keep the copies of the tree")
    args = parser.parse_args()
    started = time.monotonic()

    targets = read_targets()
    files = [f for f in args.files.replace(",", " ").split()] or list(targets)
    for f in files:
        if f not in targets:
            sys.exit(f"{f} is not in {TARGETS.relative_to(REPO)}")
    judged = read_equivalent()
    rng = random.Random(args.seed)
    work = []
    equivalent = {}
    for f in files:
        all_mutants = mutant_source.generate(f, (REPO / f).read_text())
        equivalent[f] = [m for m in all_mutants if m.id in judged]
        chosen = [m for m in all_mutants if m.id not in judged]
        if args.sample and len(chosen) > args.sample:
            chosen = sorted(rng.sample(chosen, args.sample), key=lambda m: m.start)
        work += chosen
    known = {m.id for f in files for m in mutant_source.generate(f, (REPO / f).read_text())}
    stale = [line for ident, line in judged.items() if ident not in known and line.split()[1].split(":")[0] in files]

    jobs = max(1, min(args.jobs, len(work)))
    print(f"{len(work)} mutants of {len(files)} files, {sum(len(v) for v in equivalent.values())} judged "
          f"equivalent left out; {jobs} copies of the tree", flush=True)
    scratch = Path(tempfile.mkdtemp(prefix="sortdemo-mutate-"))
    try:
        listed = tree_files()
        workers = [Worker(scratch / f"w{i}", listed) for i in range(jobs)]
        os.environ.update({"CCACHE_DIR": str(scratch / "ccache"), "CCACHE_BASEDIR": str(scratch),
                           "CCACHE_NOHASHDIR": "true"})
        workers[0].configure_and_build(os.cpu_count() or 2)
        errors = []

        def build(w):
            try:
                w.configure_and_build(2)
            except Exception as e:  # reported below
                errors.append(e)
        threads = [threading.Thread(target=build, args=(w,)) for w in workers[1:]]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if errors:
            raise errors[0]
        print(f"Built in {time.monotonic() - started:.0f} s", flush=True)

        # The unmutated tree must pass; its times set the limits.
        limits = {}
        for f in files:
            ok, seconds = timed(lambda: workers[0].own_tests(targets[f], 300))
            if not ok:
                sys.exit(f"the unmutated tree fails the tests of {f}")
            limits[f] = max(10.0, 10 * seconds)
        ok, label_time = timed(lambda: workers[0].label_tests(600))
        if not ok:
            sys.exit("the unmutated tree fails the unit and terminal tests")
        limits["labels"] = max(60.0, 10 * label_time)

        todo = queue.Queue()
        for m in work:
            todo.put(m)
        results = {}
        lock = threading.Lock()

        def serve(w):
            while True:
                try:
                    m = todo.get_nowait()
                except queue.Empty:
                    return
                outcome = judge(w, m, targets[m.file], limits)
                with lock:
                    results[m.id] = outcome
                    if len(results) % 50 == 0:
                        print(f"  {len(results)} of {len(work)} at {time.monotonic() - started:.0f} s", flush=True)
        threads = [threading.Thread(target=serve, args=(w,)) for w in workers]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        if args.keep:
            print(f"The copies are kept in {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)

    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    report = []
    for f in files:
        mine = [m for m in work if m.file == f]
        outcome = {m.id: results[m.id] for m in mine}
        killed = sum(1 for v in outcome.values() if v.startswith("killed"))
        stillborn = sum(1 for v in outcome.values() if v == "stillborn")
        live = len(mine) - stillborn
        score = 100.0 * killed / live if live else 100.0
        report.append(f"{f}: {score:.1f} % ({killed} killed of {live}; {stillborn} stillborn, "
                      f"{len(equivalent[f])} judged equivalent)")
        for m in mine:
            if outcome[m.id] in ("survived",) or outcome[m.id].startswith("flaky"):
                report.append(f"    {m.id} {m.describe()}  [{outcome[m.id]}]")
    for line in stale:
        report.append(f"judged equivalent, but no such mutant now: {line}")
    killed = sum(1 for v in results.values() if v.startswith("killed"))
    live = sum(1 for v in results.values() if v != "stillborn")
    report.append(f"In all: {100.0 * killed / live if live else 100.0:.1f} % ({killed} of {live}) "
                  f"in {time.monotonic() - started:.0f} s")
    text = "\n".join(report) + "\n"
    (out / "report.txt").write_text(text)
    (out / "mutants.tsv").write_text("".join(
        f"{m.id}\t{m.file}\t{m.line}\t{m.operator}\t{m.what}\t{results[m.id]}\n" for m in work))
    print(text, end="")


if __name__ == "__main__":
    main()
