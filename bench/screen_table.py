#!/usr/bin/env python3
"""Turns the screen bench's JSON lines into the README table and its section of RESULTS.md.

screen_table.py --table OUT.md [--results bench/RESULTS.md] [--server server.jsonl]
                [--delay delay.jsonl] [--netns netns.txt] [--title TEXT] screen.jsonl...
"""

import argparse
import json
import os
import statistics
import time

BEGIN = "<!-- screen bench: written by scripts/bench.sh -->"
END = "<!-- /screen bench -->"


def load(paths):
    rows = []
    for path in paths:
        if not path or not os.path.exists(path):
            continue
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line.startswith("{"):
                    rows.append(json.loads(line))
    return rows


def size_label(n):
    return f"{n // 1000000}M" if n >= 1000000 else f"{n // 1000}k"


def ms_text(ms):
    if ms is None:
        return "–"
    if ms >= 1000:
        return f"{ms / 1000:.2f} s"
    return f"{ms:.1f} ms" if ms < 100 else f"{ms:.0f} ms"


def cell(r):
    if r is None:
        return ""
    if "mb" in r and r.get("ms") is None or r.get("action", "").startswith("memory"):
        text = f"{r['mb']:.0f} MB"
        if r.get("hwm_mb"):
            text += f" (peak {r['hwm_mb']:.0f} MB)"
        if r.get("rows_scrolled", 10000) < 10000:
            text += f", {r['rows_scrolled']} rows"
        return text
    if r.get("timed_out") or r.get("ms") is None:
        return f"> {r.get('timeout_ms', 30000) / 1000:.0f} s"
    text = ms_text(r["ms"])
    ref = r.get("ref_ms")
    if ref:
        text += f" ({r['ms'] / ref:.1f}×)"
    if r.get("mb") is not None:
        text += f", {r['mb']:.0f} MB"
    return text


def table(rows, header="Action"):
    sizes = sorted({r["size"] for r in rows})
    actions = []
    for r in rows:
        if r["action"] not in actions:
            actions.append(r["action"])
    by = {(r["action"], r["size"]): r for r in rows}
    out = [f"| {header} | " + " | ".join(size_label(s) for s in sizes) + " |",
           "|---|" + "---:|" * len(sizes)]
    for a in actions:
        out.append(f"| {a} | " + " | ".join(cell(by.get((a, s))) for s in sizes) + " |")
    return "\n".join(out)


def ref_table(rows):
    sizes = sorted({r["size"] for r in rows})
    out = ["| Action | Size | Program | Raw fetch | isql-fb | Rows | Warm run | Runs (ms) |",
           "|---|---:|---:|---:|---:|---:|---:|---|"]
    for r in rows:
        if "ref_ms" not in r:
            continue
        runs = ", ".join("–" if x is None else f"{x:g}" for x in r.get("runs", []))
        out.append(f"| {r['action']} | {size_label(r['size'])} | {cell(r)} | "
                   f"{r['ref_ms']:.2f} ms | {ms_text(r.get('isql_ms'))} | {r.get('ref_rows', '')} "
                   f"| {ms_text(r.get('warm_ms'))} | {runs} |")
    del sizes
    return "\n".join(out)


def traffic_table(rows):
    sizes = sorted({r["size"] for r in rows})
    by = {(r["action"], r["size"]): r for r in rows}
    actions = []
    for r in rows:
        if r["action"] not in actions:
            actions.append(r["action"])
    out = ["| Action | " + " | ".join(size_label(s) for s in sizes) + " |",
           "|---|" + "---:|" * len(sizes)]
    for a in actions:
        cells = []
        for s in sizes:
            r = by.get((a, s))
            if not r or "round_trips" not in r:
                cells.append("")
                continue
            cells.append(f"{r['round_trips']:.0f} RT, {r['bytes_to_server'] / 1024:.1f} / "
                         f"{r['bytes_to_client'] / 1024:.1f} KiB, {cell(r)}")
        out.append(f"| {a} | " + " | ".join(cells) + " |")
    return "\n".join(out)


def spread(rows):
    """The widest relative spread (max/min) of the timed runs, as a noise figure."""
    ratios = []
    for r in rows:
        runs = [x for x in r.get("runs", []) if x]
        if len(runs) >= 3 and min(runs) > 0:
            ratios.append(max(runs) / min(runs))
    if not ratios:
        return "no repeated runs"
    return (f"max/min of a figure's runs: median {statistics.median(ratios):.2f}, "
            f"widest {max(ratios):.2f}")


METHOD = """\
`scripts/bench.sh` builds `bench/bench_screen` (RelWithDebInfo), makes or reuses the registers
(10,000 / 100,000 / 1,000,000 students, 10 payments each, 2 at 1M; cached in
`~/.cache/selvora-bench`, made again when missing or of another schema version) and runs every
figure. The bench drives the real main window in-process on the offscreen platform, built as
the program builds it (`AppWindows`, 1280×800), with real key and mouse events posted to the
widgets. Each figure is from the input event to the first frame painted once the result holds
(`app/FrameTimer`: a top-level window's `UpdateRequest` handled, seen from a call queued while
it was on its way; the condition is checked before that paint). Median of 5 runs after one
warm run; a run not done in 30 s counts as "> 30 s" and ends that figure's runs.

- Start-up: from making the windows (the program's 1 s wait at start is not counted) to the
  first frame with the stored student (`SelectedStudent`, at 1 %, 50 % and 99 % of the list
  order) current.
- Add student: click on the toolbar's button to the card's first frame. Save: click on OK with
  the fields filled to the frame with the card gone and the new student current in the list.
- Ctrl+End: until the current row is the true last row of the list order (its first name,
  patronymic and birth date equal to the last row's by a query; `last_id_matches` in the JSON
  says whether the key matches too). Ctrl+Home likewise the first; PageDown until another
  student is current.
- Filter: Return in the open faculty list (faculty 3) until every row on screen is of it.
- Name search: "ков" typed, timed from the search timer's timeout (its 0.5 s wait is not
  counted) until every surname on screen contains the text.
- Sort: clicks on the surname title: ascending (rows on screen in order), descending (the
  title's arrow shows it and the rows are in reverse order), back to the list order (no arrow,
  rows by first name). A build without descending or without the way back times out there.
- The payments' 0.3 s delay is outside every figure: each run waits 0.4 s after its frame.
- Memory: a process of its own; the list opened and PageDown until 10,000 rows have passed
  (or the list ends); VmRSS, with VmHWM as the peak.
- Raw fetch: the list statement of the state the action ends in (`Statements::kSQLStudentsSelect`
  with the filter, name condition or order written in), prepared, executed and its first
  screenful of rows fetched through the engine's API on a connection of the bench to the same
  file, warm (run once before timing). isql-fb: the same text with `SET ROWCOUNT`, wall time of
  the process, its start and attach included, run after the program has let go of the file
  (the in-process engine opens it for itself).
- "Warm run": the run before the timed ones. A build that reads the whole list once per opened
  list (for the card, a sort) pays that there; the median shows what follows.
"""


def section(rows, server, delay, netns, report_rows, program):
    load_avg = " / ".join(f"{x:.2f}" for x in os.getloadavg())
    parts = [BEGIN, "# What a clerk sees: the student list end to end", "", METHOD,
             f"Program: {program}. Run {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}, "
             f"load average at the end {load_avg} on the 2-core machine; noise: {spread(rows)}.",
             "",
             "## Figures (program, ratio to the raw fetch)", "", table(rows + report_rows), "",
             "## Beside the references", "", ref_table(rows), ""]
    if server:
        parts += ["## Over the server (relay: round trips, KiB to the server / to the program, time)",
                  "", "The program reaches the server through the bench's relay on 127.0.0.1; "
                  "a round trip is a send of the program that follows an answer of the server.",
                  "", traffic_table(server), ""]
    if delay:
        parts += [f"## Over the server with {delay[0].get('delay_ms', 20)} ms added each way "
                  "(in the relay)", "", traffic_table(delay), ""]
    if netns:
        parts += ["## Network namespace with tc netem", "", netns.strip(), ""]
    parts.append(END)
    return "\n".join(parts) + "\n"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--table", required=True)
    p.add_argument("--results")
    p.add_argument("--server")
    p.add_argument("--delay")
    p.add_argument("--netns")
    p.add_argument("--report")
    p.add_argument("--title", default="")
    p.add_argument("--program", default="the working tree")
    p.add_argument("inputs", nargs="+")
    a = p.parse_args()
    rows = load(a.inputs)
    report_rows = load([a.report])
    server = load([a.server])
    delay = load([a.delay])
    netns = open(a.netns, encoding="utf-8").read() if a.netns and os.path.exists(a.netns) else ""
    with open(a.table, "w", encoding="utf-8") as f:
        if a.title:
            f.write(a.title + "\n\n")
        f.write(table(rows + report_rows) + "\n")
        if a.title:
            f.write("\n" + ref_table(rows) + "\n")
        if a.title and server:
            f.write("\nOver the server (round trips, KiB to the server / to the program, time):\n\n"
                    + traffic_table(server) + "\n")
    if a.results:
        text = open(a.results, encoding="utf-8").read() if os.path.exists(a.results) else ""
        new = section(rows, server, delay, netns, report_rows, a.program)
        if BEGIN in text and END in text:
            head, rest = text.split(BEGIN, 1)
            tail = rest.split(END, 1)[1]
            text = head + new.rstrip("\n") + tail
        else:
            text = text.rstrip("\n") + "\n\n" + new
        with open(a.results, "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
