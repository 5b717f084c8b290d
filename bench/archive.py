#!/usr/bin/env python3
"""Archiving benchmark: Quillstow's archiver against zip -r at the same compression level (6, zip's
default and the level Quillstow uses), side by side in one run on the same trees.

Called by archive.sh, which builds the programs first. Each tree is packed several times by both tools
into a new archive, in alternating order; the report gives the median wall-clock and CPU seconds, the
archive sizes and the ratios Quillstow/zip, and checks both archives with unzip -t.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

# The mirroring benchmark's 1 GB tree: 20,000 files of seeded random data, 50 per folder.
BENCH_TREE = (20_000, 1_000_000_000, 16)
PER_FOLDER = 50
LEVEL = "-6"


def measure(command, cwd=None):
    """Runs command; returns (wall seconds, CPU seconds of the child)."""
    os.sync()  # the previous archive's dirty pages must not be written back during the timed run
    start = time.perf_counter()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - start
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(command)} failed: {error}")
    return elapsed, usage.ru_utime + usage.ru_stime


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        os.makedirs(self.work, exist_ok=True)
        self.lines = []

    def say(self, text=""):
        print(text, flush=True)
        self.lines.append(text)

    def compare(self, name, tree):
        archives = {"quillstow": os.path.join(self.work, "quillstow.zip"), "zip": os.path.join(self.work, "zip.zip")}
        commands = {
            "quillstow": ([self.args.driver, archives["quillstow"], tree], None),
            # Run inside the tree, so that zip stores the same relative paths.
            "zip": (["zip", "-q", "-r", LEVEL, archives["zip"], "."], tree),
        }
        wall = {tool: [] for tool in commands}
        cpu = {tool: [] for tool in commands}
        subprocess.run(["tar", "-cf", "/dev/null", "."], cwd=tree, check=True)  # both start from a warm cache
        for rep in range(self.args.reps):
            order = list(commands) if rep % 2 == 0 else list(reversed(commands))
            for tool in order:
                if os.path.exists(archives[tool]):
                    os.remove(archives[tool])
                seconds, cpu_seconds = measure(*commands[tool])
                wall[tool].append(seconds)
                cpu[tool].append(cpu_seconds)
        for tool, archive in archives.items():
            subprocess.run(["unzip", "-tq", archive], check=True, stdout=subprocess.DEVNULL)
        sizes = {tool: os.path.getsize(archive) for tool, archive in archives.items()}

        self.say(f"### {name}")
        self.say()
        self.say(f"median of {self.args.reps} runs")
        self.say()
        self.say("| | quillstow | zip -r " + LEVEL + " | ratio |")
        self.say("|---|---|---|---|")
        for label, values in (("wall-clock seconds", wall), ("CPU seconds", cpu)):
            q = statistics.median(values["quillstow"])
            z = statistics.median(values["zip"])
            self.say(f"| {label} | {q:.2f} | {z:.2f} | {q / z:.2f} |")
        self.say(f"| archive bytes | {sizes['quillstow']:,} | {sizes['zip']:,} | "
                 f"{sizes['quillstow'] / sizes['zip']:.4f} |")
        self.say()
        for archive in archives.values():
            os.remove(archive)

    def run(self):
        self.say("## Archiving against zip")
        self.say()
        version = subprocess.run(["zip", "-v"], capture_output=True, text=True).stdout.splitlines()[1].strip()
        self.say(f"{os.cpu_count()} cores; {version}")
        self.say()
        files, total, seed = BENCH_TREE
        if self.args.quick:
            files //= 20
            total //= 20
        tree = os.path.join(self.work, "tree")
        shutil.rmtree(tree, ignore_errors=True)
        subprocess.run([self.args.gentree, "create", tree, "--files", str(files), "--bytes", str(total),
                        "--seed", str(seed), "--per-folder", str(PER_FOLDER)], check=True, stdout=subprocess.DEVNULL)
        self.compare(f"{files:,} files / {total / 1e9:g} GB of random data (the bench tree)", tree)
        shutil.rmtree(tree)
        # Data that deflates, so that the compressors themselves are compared too.
        if os.path.isdir("/usr/include"):
            self.compare("/usr/include (text that deflates)", "/usr/include")
        os.makedirs(self.args.results, exist_ok=True)
        report = os.path.join(self.args.results, time.strftime("archive-%Y%m%d-%H%M%S.md"))
        with open(report, "w") as f:
            f.write("\n".join(self.lines) + "\n")
        print(f"report: {report}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--gentree", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--reps", type=int, default=3)
    parser.add_argument("--quick", action="store_true", help="a tree a twentieth of the size")
    Bench(parser.parse_args()).run()


if __name__ == "__main__":
    main()
