#!/usr/bin/env python3
"""Mirroring benchmark: quillstow-run against rsync -a --delete, side by side in one run on the same trees.

Called by mirror.sh, which builds the programs first. For each tree size it times, several times over,
the first full mirror into an empty target, a re-run with nothing changed and a re-run after 1% of the
files changed, with the screen log's detail lines (showactions) off and on, and reports medians, the
ratios quillstow/rsync and the peak memory. With --verify-after-copy it times only the first full mirror of
the 20,000-file tree, with the setting verifyaftercopy off and on. Quillstow flushes its backup to disk before it reports it
ready; rsync does not, so rsync followed by a flush of its target's file system is reported too. A scaling run on 1,000,000 entries times the no-change case
and reports the memory per entry above the runner's idle footprint.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TREES = {
    # name: (files, total bytes, repetitions); creating 200,000 files varies with the disk's other work,
    # so that tree needs as many repetitions as the other despite its length
    "20k files / 1 GB": (20_000, 1_000_000_000, 5),
    "200k small files": (200_000, 200_000_000, 5),
}
DROP_CACHES = "/proc/sys/vm/drop_caches"
cold = False  # --cold: every timed run starts with an empty page cache
MILLION_FILES = 980_392  # with one folder per 50 files: 1,000,000 entries
PER_FOLDER = 50


def measure(command):
    """Runs command; returns (seconds, peak RSS in bytes). Output goes to /dev/null.

    GNU time reports the peak: a child forked from this Python process would inherit its resident size
    as a floor, while time's own is about a megabyte."""
    os.sync()  # earlier copies' dirty pages must not be written back during the timed run
    if cold:
        # As at a first backup of a tree nothing has read lately: every file comes from the disk.
        with open(DROP_CACHES, "w") as f:
            f.write("3\n")
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        result = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name] + command,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        elapsed = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit(f"{' '.join(command)} failed with {result.returncode}: {result.stderr.decode(errors='replace')}")
        return elapsed, int(report.read().split()[-1]) * 1024


class Bench:
    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work)
        os.makedirs(self.work, exist_ok=True)
        # The runner's single-instance lock stays inside the bench's own folder.
        os.environ["XDG_RUNTIME_DIR"] = self.path("runtime")
        os.makedirs(self.path("runtime"), exist_ok=True)
        self.lines = []

    def path(self, *parts):
        return os.path.join(self.work, *parts)

    def say(self, text=""):
        print(text, flush=True)
        self.lines.append(text)

    def settings(self, name, source, target, showactions, verifyaftercopy=False):
        ini = self.path(name + ".ini")
        items = "" if source is None else f"source_count=1\r\nsource0={source}||{target}||Manual||0:00:00||||\r\n"
        with open(ini, "w", newline="") as f:
            f.write(
                "[settings]\r\n"
                # No attic: rsync --delete keeps no earlier versions either, and the attic would lie in the
                # compared target (dontcreatedir).
                "synchronize=1\r\nattic=0\r\nskipexceptions=1\r\ndontcreatedir=1\r\nprioritydrop=0\r\n"
                f"enable_filter=1\r\nsavelog=0\r\nshowactions={1 if showactions else 0}\r\n"
                f"verifyaftercopy={1 if verifyaftercopy else 0}\r\n" + items
            )
        return ini

    def quillstow(self, ini):
        return [self.args.runner, "--settings", ini, "--all", "--yes"]

    @staticmethod
    def rsync(source, target):
        return ["rsync", "-a", "--delete", source + "/", target + "/"]

    def fresh(self, folder):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)

    def generate(self, folder, files, total, seed):
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([self.args.gentree, "create", folder, "--files", str(files), "--bytes", str(total),
                        "--seed", str(seed), "--per-folder", str(PER_FOLDER)], check=True, stdout=subprocess.DEVNULL)

    def idle_footprint(self):
        ini = self.settings("idle", None, None, False)
        return statistics.median(measure(self.quillstow(ini))[1] for _ in range(3))

    def compare_tree(self, name, files, total, reps, seed):
        self.say(f"### {name}")
        source = self.path("source")
        self.generate(source, files, total, seed)
        tools = {
            "quillstow": (self.path("t-quillstow"), False),
            "quillstow showactions": (self.path("t-quillstow-actions"), True),
            "rsync": (self.path("t-rsync"), None),
        }
        commands = {}
        for tool, (target, actions) in tools.items():
            if actions is None:
                commands[tool] = self.rsync(source, target)
            else:
                commands[tool] = self.quillstow(self.settings(tool.replace(" ", "-"), source, target, actions))
        cases = ["first full mirror", "no change", "1% changed"]
        times = {(case, tool): [] for case in cases for tool in list(tools) + ["rsync + sync"]}
        memory = {tool: 0 for tool in tools}
        for rep in range(reps):
            order = list(tools) if rep % 2 == 0 else list(reversed(tools))
            for tool in order:
                self.fresh(tools[tool][0])
                self.timed("first full mirror", tool, tools, commands, times, memory)
            for tool in order:
                self.timed("no change", tool, tools, commands, times, memory)
            subprocess.run([self.args.gentree, "mutate", source, "--fraction", "0.01", "--seed", str(1000 + rep)],
                           check=True, stdout=subprocess.DEVNULL)
            for tool in order:
                self.timed("1% changed", tool, tools, commands, times, memory)
        self.verify_same(source, [target for target, _ in tools.values()])

        self.say(f"median of {reps} runs, seconds")
        self.say()
        self.say("| case | quillstow | rsync | ratio | rsync + sync | ratio | quillstow showactions | ratio |")
        self.say("|---|---|---|---|---|---|---|---|")
        medians = {}
        for case in cases:
            q = statistics.median(times[(case, "quillstow")])
            r = statistics.median(times[(case, "rsync")])
            rs = statistics.median(times[(case, "rsync + sync")])
            a = statistics.median(times[(case, "quillstow showactions")])
            medians[case] = q
            self.say(f"| {case} | {q:.3f} | {r:.3f} | {q / r:.2f} | {rs:.3f} | {q / rs:.2f} | {a:.3f} | {a / r:.2f} |")
        self.say(f"| peak memory (MB) | {memory['quillstow'] / 2**20:.1f} | {memory['rsync'] / 2**20:.1f} | "
                 f"{memory['quillstow'] / memory['rsync']:.2f} | | | "
                 f"{memory['quillstow showactions'] / 2**20:.1f} | |")
        self.say()
        for target, _ in tools.values():
            shutil.rmtree(target, ignore_errors=True)
        shutil.rmtree(source, ignore_errors=True)
        return medians

    @staticmethod
    def timed(case, tool, tools, commands, times, memory):
        """One timed run. Quillstow's run ends with its backup flushed to disk; rsync's copies may still be
        in the page cache when it exits, so rsync is also timed together with a flush of its target's file
        system, the same durability."""
        seconds, rss = measure(commands[tool])
        times[(case, tool)].append(seconds)
        memory[tool] = max(memory[tool], rss)
        if tool == "rsync":
            start = time.perf_counter()
            subprocess.run(["sync", "-f", tools[tool][0]], check=True)
            times[(case, "rsync + sync")].append(seconds + time.perf_counter() - start)

    def verify_after_copy(self, name, files, total, reps, seed):
        """The first full mirror with verifyaftercopy off and on: the cost of reading every copy back."""
        self.say(f"### {name} ({files:,} files, {total / 1e6:,.0f} MB): first full mirror, verifyaftercopy off and on")
        source = self.path("source")
        self.generate(source, files, total, seed)
        tools = {"off": self.path("t-off"), "on": self.path("t-on")}
        commands = {tool: self.quillstow(self.settings("verify-" + tool, source, target, False, tool == "on"))
                    for tool, target in tools.items()}
        times = {tool: [] for tool in tools}
        memory = {tool: 0 for tool in tools}
        for rep in range(reps):
            for tool in (list(tools) if rep % 2 == 0 else list(reversed(tools))):
                self.fresh(tools[tool])
                seconds, rss = measure(commands[tool])
                times[tool].append(seconds)
                memory[tool] = max(memory[tool], rss)
        self.verify_same(source, list(tools.values()))
        off = statistics.median(times["off"])
        on = statistics.median(times["on"])
        self.say(f"median of {reps} runs, seconds")
        self.say()
        self.say("| case | verifyaftercopy off | on | ratio on/off |")
        self.say("|---|---|---|---|")
        self.say(f"| first full mirror | {off:.3f} | {on:.3f} | {on / off:.2f} |")
        self.say(f"| peak memory (MB) | {memory['off'] / 2**20:.1f} | {memory['on'] / 2**20:.1f} | |")
        self.say()
        for folder in list(tools.values()) + [source]:
            shutil.rmtree(folder, ignore_errors=True)

    def verify_same(self, source, targets):
        """Both tools must have produced the same tree: same paths, sizes and modification times."""

        def snapshot(root):
            result = {}
            for folder, dirs, names in os.walk(root):
                for entry in dirs + names:
                    full = os.path.join(folder, entry)
                    st = os.lstat(full)
                    rel = os.path.relpath(full, root)
                    result[rel] = (st.st_size if not os.path.isdir(full) else 0,
                                   st.st_mtime_ns if not os.path.isdir(full) else 0)
            return result

        expected = snapshot(source)
        for target in targets:
            if snapshot(target) != expected:
                sys.exit(f"{target} differs from {source}")

    def scaling(self, reference_seconds, idle):
        self.say("### Scaling: 1,000,000 entries, no change")
        source = self.path("source")
        self.generate(source, MILLION_FILES, 0, 99)
        entries = sum(len(d) + len(f) for _, d, f in os.walk(source))
        q_target = self.path("t-quillstow")
        r_target = self.path("t-rsync")
        self.fresh(q_target)
        self.fresh(r_target)
        q_command = self.quillstow(self.settings("million", source, q_target, False))
        r_command = self.rsync(source, r_target)
        q_first, q_first_rss = measure(q_command)
        r_first, _ = measure(r_command)
        q_runs = []
        r_runs = []
        q_rss = 0
        r_rss = 0
        for _ in range(self.args.reps or 5):
            seconds, rss = measure(q_command)
            q_runs.append(seconds)
            q_rss = max(q_rss, rss)
            seconds, rss = measure(r_command)
            r_runs.append(seconds)
            r_rss = max(r_rss, rss)
        q = statistics.median(q_runs)
        r = statistics.median(r_runs)
        self.say(f"entries: {entries:,}")
        self.say()
        self.say("| | quillstow | rsync | ratio |")
        self.say("|---|---|---|---|")
        self.say(f"| first full mirror (s) | {q_first:.2f} | {r_first:.2f} | {q_first / r_first:.2f} |")
        self.say(f"| no change, median (s) | {q:.2f} | {r:.2f} | {q / r:.2f} |")
        self.say(f"| peak memory (MB) | {q_rss / 2**20:.1f} | {r_rss / 2**20:.1f} | {q_rss / r_rss:.2f} |")
        self.say()
        per_entry = (max(q_rss, q_first_rss) - idle) / entries
        if reference_seconds:
            self.say(f"- no-change time against the 20k-file tree: {q / reference_seconds:.1f} times "
                     f"for {entries / 20_400:.1f} times the entries")
        self.say(f"- peak memory above the idle footprint ({idle / 2**20:.1f} MB): {per_entry:.0f} bytes per entry")
        self.say()
        for folder in (source, q_target, r_target):
            shutil.rmtree(folder, ignore_errors=True)

    def run(self):
        self.say("## Reading copies back (verifyaftercopy)" if self.args.verify_after_copy else "## Mirroring against rsync")
        self.say()
        if cold:
            self.say("Cold cache: the page cache is dropped before every timed run.")
            self.say()
        self.say(f"{os.cpu_count()} cores; rsync: "
                 + subprocess.run(["rsync", "--version"], capture_output=True, text=True).stdout.splitlines()[0])
        self.say()
        if self.args.verify_after_copy:
            name, (files, total, reps) = next(iter(TREES.items()))
            if self.args.quick:
                files //= 20
                total //= 20
            self.verify_after_copy(name, files, total, self.args.reps or reps, seed=len(name))
            self.save()
            return
        idle = self.idle_footprint()
        reference = None
        for name, (files, total, reps) in TREES.items():
            if self.args.million_only:
                break
            if self.args.quick:
                files //= 20
                total //= 20
            medians = self.compare_tree(name, files, total, self.args.reps or reps, seed=len(name))
            reference = reference or medians["no change"]
        if not self.args.skip_million and not self.args.quick:
            self.scaling(reference, idle)
        self.save()

    def save(self):
        os.makedirs(self.args.results, exist_ok=True)
        report = os.path.join(self.args.results, time.strftime("mirror-%Y%m%d-%H%M%S.md"))
        with open(report, "w") as f:
            f.write("\n".join(self.lines) + "\n")
        print(f"report: {report}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--runner", required=True)
    parser.add_argument("--gentree", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--reps", type=int, default=0, help="repetitions of every case (default: per tree)")
    parser.add_argument("--quick", action="store_true", help="trees a twentieth of the size, no scaling run")
    parser.add_argument("--skip-million", action="store_true")
    parser.add_argument("--million-only", action="store_true", help="only the 1,000,000-entry scaling run")
    parser.add_argument("--verify-after-copy", action="store_true",
                        help="only the first full mirror of the 20,000-file tree, verifyaftercopy off and on")
    parser.add_argument("--cold", action="store_true",
                        help="drop the page cache before every timed run (needs root)")
    args = parser.parse_args()
    if args.cold and not os.access(DROP_CACHES, os.W_OK):
        sys.exit(f"--cold needs to write {DROP_CACHES} (run as root)")
    global cold
    cold = args.cold
    Bench(args).run()


if __name__ == "__main__":
    main()
