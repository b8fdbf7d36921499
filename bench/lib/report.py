#!/usr/bin/env python3
"""Reads one benchmark run's results (bench/run) and prints them as Markdown:
each tool's median over every round, its ratio to Trovix from the same run,
peak memory, micro-benchmark throughput, and which goals were met."""
import json
import statistics
import sys
from pathlib import Path

OUT = Path(sys.argv[1])

GROUP_TITLES = {
    "search-rare": "Kernel tree, *.h, rare word, case-sensitive",
    "search-rare-i": "Kernel tree, *.h, rare word, ignoring case",
    "search-the": 'Kernel tree, *.h, "the", case-sensitive',
    "search-the-i": 'Kernel tree, *.h, "the", ignoring case',
    "large-rare": "Four 256 MiB files, rare word, case-sensitive",
    "large-rare-i": "Four 256 MiB files, rare word, ignoring case",
    "large-the": 'Four 256 MiB files, "the", case-sensitive',
    "large-the-i": 'Four 256 MiB files, "the", ignoring case',
    "replace-rare": "Kernel tree, *.h, replacing a rare word",
    "replace-the": 'Kernel tree, *.h, replacing "the"',
    "undo-the": 'Kernel tree, *.h, undoing the replacement of "the"',
    "scaling-the": 'Kernel tree, *.h, "the", by worker threads',
    "scaling-rare": "Kernel tree, *.h, rare word, by worker threads",
}


def load_group(group):
    """Every run's wall time per command, over all rounds, in seconds."""
    times, user, system, order = {}, {}, {}, []
    for path in sorted(OUT.glob(f"{group}.r*.json")):
        for result in json.loads(path.read_text())["results"]:
            name = result["command"]
            if name not in times:
                order.append(name)
            times.setdefault(name, []).extend(result["times"])
            user.setdefault(name, []).append(result["user"])
            system.setdefault(name, []).append(result["system"])
    return order, times, user, system


def cell(text):
    return text.replace("|", "\\|")


def ms(seconds):
    return f"{seconds * 1000:.0f}" if seconds < 10 else f"{seconds:.2f} s"


medians = {}
lines = ["# Trovix benchmark", "", "```"]
lines += (OUT / "machine.txt").read_text().splitlines()
lines += ["```", ""]

for group, title in GROUP_TITLES.items():
    order, times, user, system = load_group(group)
    if not order:
        continue
    medians[group] = {name: statistics.median(t) for name, t in times.items()}
    base = medians[group].get(order[0])
    lines += [f"## {title}", "", "| Tool | Median ms | Min ms | Max ms | CPU ms (user+sys) | Runs | Trovix / tool |",
              "|---|---:|---:|---:|---:|---:|---:|"]
    for name in order:
        t = times[name]
        cpu = statistics.mean(user[name]) + statistics.mean(system[name])
        ratio = base / medians[group][name] if base else float("nan")
        lines.append(f"| {cell(name)} | {ms(medians[group][name])} | {ms(min(t))} | {ms(max(t))} | {ms(cpu)} | {len(t)} | "
                     f"{ratio:.2f} |")
    lines.append("")

window = {}
for path in sorted(OUT.glob("window-*.tsv")):
    word = path.stem[len("window-"):]
    rows = {r.split("\t")[0]: r.split("\t")[1:] for r in path.read_text().splitlines() if r.strip()}
    if "trovix window" in rows and "trovix" in rows:
        window[word] = float(rows["trovix window"][0]) / float(rows["trovix"][0])
        if not any(l.startswith("## Search-only runs through the window") for l in lines):
            lines += ["## Search-only runs through the window (offscreen) and the command-line runner's host",
                      "", "Both in one process, alternately; each window run is the Search click and the repaint.", "",
                      "| Word | Runner | Median ms | Min ms | Max ms | Runs | Window / runner |",
                      "|---|---|---:|---:|---:|---:|---:|"]
        for name in ("trovix window", "trovix"):
            median, low, high, runs = rows[name]
            ratio = f"{window[word]:.2f}" if name == "trovix window" else ""
            lines.append(f"| {word} | {name} | {float(median):.0f} | {float(low):.0f} | {float(high):.0f} | {runs} | {ratio} |")
if window:
    lines.append("")

# Files per second and the speed-up over one thread, from the scaling groups.
if (OUT / "scaling-files.txt").exists() and (OUT / "scaling-files.txt").read_text().strip():
    files = int((OUT / "scaling-files.txt").read_text().strip())
    cores = (OUT / "scaling-cores.txt").read_text().strip() if (OUT / "scaling-cores.txt").exists() else "?"
    lines += [f"## Scaling over worker threads ({cores} processors online, {files} files searched)", "",
              "| Word | Threads | Median ms | Files per second | Speed-up over 1 |", "|---|---:|---:|---:|---:|"]
    for group, word in (("scaling-the", "the"), ("scaling-rare", "rare")):
        m = medians.get(group, {})
        one = m.get("trovix --threads 1")
        for name, median in m.items():
            threads = name.split()[-1]
            speedup = f"{one / median:.2f}" if one else ""
            lines.append(f"| {word} | {threads} | {median * 1000:.0f} | {files / median:,.0f} | {speedup} |")
    lines.append("")

for extra in ("counts.txt", "replace-check.txt", "window-skipped.txt"):
    if (OUT / extra).exists():
        lines += [f"`{extra}`:", "", "```", *(OUT / extra).read_text().splitlines(), "```", ""]

memory = {}
if (OUT / "memory.tsv").exists():
    rows = [r.split("\t") for r in (OUT / "memory.tsv").read_text().splitlines()]
    lines += ["## Peak memory (maximum resident set size)", "", "| Run | 1 MB file | 1 GiB file | Difference |",
              "|---|---:|---:|---:|"]
    for run, small, big in rows[1:]:
        if small and big:
            memory[run] = int(big) - int(small)
            lines.append(f"| {run} | {int(small) / 1024:.1f} MiB | {int(big) / 1024:.1f} MiB | "
                         f"{memory[run] / 1024:+.2f} MiB |")
    lines.append("")

for micro in ("micro-engine.json", "micro-highlight.json"):
    if not (OUT / micro).exists():
        continue
    data = json.loads((OUT / micro).read_text())
    lines += [f"## Micro-benchmarks ({micro})", "", "| Benchmark | Real time | CPU time | Throughput |", "|---|---:|---:|---:|"]
    for b in data["benchmarks"]:
        if b.get("aggregate_name", "median") != "median":
            continue
        rate = b.get("bytes_per_second")
        rate_text = f"{rate / 1e6:.0f} MB/s" if rate else ""
        lines.append(f"| {b['name']} | {b['real_time']:.1f} {b['time_unit']} | {b['cpu_time']:.1f} {b['time_unit']} | "
                     f"{rate_text} |")
    lines.append("")


def goal(text, group, tool, limit):
    m = medians.get(group, {})
    if "trovix" not in m or tool not in m:
        return None
    ratio = m["trovix"] / m[tool]
    return f"| {text} | {ratio:.2f}x | {limit:.2f}x | {'met' if ratio <= limit else 'MISSED'} |"


def goal_between(text, group, ours, tool, limit):
    m = medians.get(group, {})
    if ours not in m or tool not in m:
        return None
    ratio = m[ours] / m[tool]
    return f"| {text} | {ratio:.2f}x | {limit:.2f}x | {'met' if ratio <= limit else 'MISSED'} |"


goals = []
for group in ("search-rare", "search-rare-i", "search-the", "search-the-i", "large-rare", "large-rare-i", "large-the",
              "large-the-i"):
    goals.append(goal(f"{GROUP_TITLES[group]}: Trovix vs rg -c (both on every processor)", group, "rg -c", 1.0))
    goals.append(goal_between(f"{GROUP_TITLES[group]}: Trovix --threads 1 vs rg -j1 -c", group, "trovix --threads 1",
                              "rg -j1 -c", 1.0))
for group in ("search-rare", "search-rare-i", "search-the", "search-the-i"):
    goals.append(goal_between(f"{GROUP_TITLES[group]}: Trovix --threads 1 vs the 4 KiB read loop", group,
                              "trovix --threads 1", "read loop 4 KiB", 1.15))
goals.append(goal("Replacing a rare word: Trovix vs rg -l \\| xargs sed -i", "replace-rare", "rg -l | xargs sed -i", 1.0))
goals.append(goal('Replacing "the": Trovix vs sd', "replace-the", "sd (all files)", 0.5))
goals.append(goal('Replacing "the": Trovix with undo vs --no-undo', "replace-the", "trovix --no-undo", 1.1))
if "trovix --undo" in medians.get("undo-the", {}) and "trovix" in medians.get("replace-the", {}):
    r = medians["undo-the"]["trovix --undo"] / medians["replace-the"]["trovix"]
    goals.append(f'| Undoing the replacement of "the" vs the replacing run | {r:.2f}x | 1.00x | '
                 f"{'met' if r <= 1.0 else 'MISSED'} |")
for word, r in window.items():
    goals.append(f"| Window search-only run ({word}) vs the command-line runner | {r:.2f}x | 1.10x | "
                 f"{'met' if r <= 1.1 else 'MISSED'} |")
for run, diff in memory.items():
    goals.append(f"| Peak memory, {run}: 1 GiB file minus 1 MB file | {diff / 1024:+.2f} MiB | +4.77 MiB (5 MB) | "
                 f"{'met' if diff <= 5_000_000 / 1024 else 'MISSED'} |")
goals = [g for g in goals if g]
if goals:
    lines += ["## Goals", "", "| Goal | Measured | Limit | Result |", "|---|---:|---:|---|", *goals, ""]

print("\n".join(lines))
