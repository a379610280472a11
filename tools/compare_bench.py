#!/usr/bin/env python3
"""Compares the benchmark ratios of two Release builds.

    compare_bench.py BASE HEAD [--runs N] [--repetitions R] [--confirm C] [--only NAME ...] [--limit PERCENT]
                     [--timeout S] [--plans FILE | --own-plans] [--unpinned]

BASE and HEAD are build folders (each with bench/ inside, as `scripts/run` makes them). Every
`*_bench` executable found in both is run alternately, base then head, N times each (3 unless
told). From each run the ratio figures are read:

  * counters a benchmark reports that are ratios by name (RATIO_COUNTERS: "vs_bare",
    "chosen_over_propagation", "map / bare", "efficiency", ...),
  * the time of a benchmark over the time of its yardstick in the same executable, as
    YARDSTICKS pairs them ("BM_CTFMap512" over "BM_KeptPlanFft/512", ...),
  * the ratio columns of executables that print their own table (TEXT_FIGURES). The ratios that
    cif_bench prints beside its results are single shots; its benchmarks' times are paired in
    YARDSTICKS instead.

Google Benchmark executables write their results to a JSON file (--benchmark_out), so their own
printed lines never disturb the reading. Within one run each benchmark is repeated R times (5
unless told) in random order among the others: a figure and its yardstick are then timed over the
same stretch of the machine's load rather than one after the other. Within a run, a time ratio is
the fastest time of the benchmark over the fastest time of its yardstick (a time only ever gets
slower by chance); a side's figure is the median of its runs' ratios. A counter is already a ratio
whose two parts were timed apart, so chance moves it either way: a side's figure is the median of
all its repetitions in all its runs. The best of many such values would be the one where chance
helped most, and it comes out of a different stretch of the machine's load on each side; the
median does not. Each figure is printed with the relative change of head against base; a change
for the worse above the limit (5 % unless told) is flagged.

Single runs on a shared machine move by several per cent, so an executable with a figure over the
limit after its N runs is run C more times per side (--confirm C, 3 unless told; 0 turns this
off), still alternating, and its medians are taken again over those runs alone: the first runs
were picked for being over the limit, so pooling them would carry their chance into the verdict.
The flag stands when the figure is still over the limit; the change after the first runs is
printed beside it.

Every process starts from the same FFTW wisdom (tools/bench_kept_plans.c, preloaded), so the
Fourier plans a figure and its yardstick run do not change from run to run with what measuring
happened to find in that process: before the runs, each executable runs once on each side to
measure its plans into one wisdom file (--plans FILE keeps it for later comparisons and takes it
as it is when it exists; --own-plans lets each process measure its own, as before). This needs a C
compiler and FFTW's header, which building the benchmarks needs anyway.

The cores of a virtual machine can run at speeds far apart (1.5 times, changing by the minute),
and an unpinned process moves between them: a figure and its yardstick timed in one run could see
different cores. So the first thread of every process, which runs the single-threaded benchmarks
and takes its share of the parallel ones, is held to one core (tools/bench_pinned_caller.c,
preloaded): the same core for the base run and the head run of a pair, the next core for the next
pair. The threads it starts run on all the process's cores, and the pool is as large as unpinned.
--unpinned leaves every thread to the scheduler, as before.

The exit status is 1 when a figure is flagged or a run fails. Run it under `flock /tmp/bench.lock`
so no other measurement runs at the same time. Uses only the standard library.
"""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

# Counters that are ratios by name: (pattern, higher is better).
RATIO_COUNTERS = [
    (re.compile(r"(^|_)vs_|_over_|\s/\s"), False),
    (re.compile(r"efficiency"), True),
    (re.compile(r"/s\b"), True),  # rates such as "tilts/s"
    (re.compile(r"^ratio$"), False),  # a benchmark's own time over its yardstick's
]

# Counters never read as figures even where a pattern above matches.
IGNORED_COUNTERS = re.compile(r"image_difference|^fits/s")

# Time ratios: executable, numerator and yardstick. A name ending in "/*" stands for every
# argument list of that benchmark, paired with the yardstick of the same arguments.
YARDSTICKS = [
    ("ctf_bench", "BM_CTFMap512", "BM_KeptPlanFft/512"),
    ("ctf_bench", "BM_RingFit2048", "BM_KeptPlanFft/2048"),
    ("ctf_bench", "BM_FindFocusEndToEnd512", "BM_KeptPlanFft/512"),
    ("reconstruction_bench", "BM_AlignImages", "BM_AlignKeptPlanTransforms"),
    ("reconstruction_bench", "BM_AlignImagesOneThread", "BM_AlignKeptPlanTransforms"),
    ("reconstruction_bench", "BM_LinearIteration", "BM_GSKeptPlanTransforms"),
    ("reconstruction_bench", "BM_LinearIterationOneThread", "BM_GSKeptPlanTransformsOneThread"),
    ("reconstruction_bench", "BM_RefinementSweep/*", "BM_SweepBareTransforms"),
    ("reconstruction_bench", "BM_ShiskeFilter", "BM_ShiskeKeptPlanTransforms"),
    ("reconstruction_bench", "BM_ShiskeFilterConvergence", "BM_ShiskeKeptPlanTransforms"),
    ("reconstruction_bench", "BM_ShiskeFilterOneThread", "BM_ShiskeKeptPlanTransformsOneThread"),
    ("propagation_bench", "BM_PropagateExitWave512To65Foci", "BM_KeptPlanTransforms/512/66"),
    ("propagation_bench", "BM_NewVolume512x65Written", "BM_KeptPlanTransforms/512/66"),
    ("propagation_bench", "BM_MEMIteration1024", "BM_KeptPlanTransforms/1024/8"),
    ("tomography_bench", "BM_PropagateWave256To256Sections", "BM_InverseTransforms256"),
    ("tomography_bench", "BM_PropagateWave/256/256", "BM_InverseTransforms256"),
    ("tomography_bench", "BM_MaximaSearch256Cubed/*", "BM_InverseTransforms256"),
    ("stem_bench", "BM_ProbeSlice/*", "BM_TwoKeptTransforms/*"),
    # All cores over one thread: a lower figure is a better speed-up.
    ("stem_bench", "BM_Scan64/0", "BM_Scan64/1"),
    ("multislice_bench", "BM_SliceStep/*", "BM_TwoKeptFftw3Transforms/*"),
    ("specimen_bench", "BM_ProjectedPotential/*", "BM_BareSinCosTerms/*"),
    ("specimen_bench", "BM_SpecimenPotential/*", "BM_BareSinCosTerms/*"),
    ("refinement_bench", "BM_StructureTrial", "BM_SlicesAndImage"),
    ("refinement_bench", "BM_GroupPotentialChange", "BM_FullPotential"),
    ("bloch_bench", "BM_BlochKernels/*", "BM_BareZgeev/*"),
    ("numeric_bench", "BM_ArrayRoundTrip/*", "BM_BareFftw3RoundTrip/*"),
    ("volume_bench", "BM_VolumeRoundTrip/*", "BM_BareFftw3VolumeRoundTrip/*"),
    ("fileformats_bench", "BM_ReadFloatTiff", "BM_FreadFloatTiff"),
    ("fileformats_bench", "BM_ReadUInt16Tiff", "BM_FreadUInt16Tiff"),
    ("fileformats_bench", "BM_ReadDM4", "BM_FreadDM4"),
    ("fileformats_bench", "BM_SaveFloatTiff", "BM_ReplaceFloatTiffBytes"),
    ("mrc_bench", "BM_ReadMRCVolume/*", "BM_ReadFileBytes/*"),
    ("mrc_bench", "BM_FileBackedFloor", "BM_CopyStackFile"),
    ("cif_bench", "ReadFile", "PlainRead"),
    ("cif_bench", "ReadFileWithDictionaries", "ReadFile"),
    ("cif_bench", "ReadDictionaries/1", "ReadDictionaries/0"),
    ("script_bench", "BM_ScriptAbsLoop", "BM_Python3AbsLoop"),
    ("script_bench", "BM_ScriptInterpreter", "BM_Python3"),
    ("script_bench", "BM_ScriptElementwise/*", "BM_CppElementwise/*"),
    ("image_command_bench", "MenuFFT4096", "ArrayFFT/4096"),
    ("image_command_bench", "LiveSpectrumStep512", "ArrayFFT/512"),
    ("builder_section_bench", "BM_Randomize/*", "BM_BareCellListQueries/*"),
    ("builder_canvas_bench", "BM_RedrawFlat/0/0", "BM_BareStamp/0"),
    ("builder_canvas_bench", "BM_RedrawFlat/1/0", "BM_BareStamp/1"),
]

# Executables that print their own table and take no Google Benchmark options: the pattern of a
# figure line (groups name and value) and whether higher is better.
TEXT_FIGURES = {
    "end_to_end_bench": [
        (re.compile(r"^(?P<name>\S.*?)\s+[-+0-9.eE]+ s\s+[-+0-9.eE]+ s\s+(?P<value>[-+0-9.eE]+)\b"), False),
    ],
}

# Parts of a run's name that say how it was timed, not what ran.
TIMING_SUFFIX = re.compile(r"/(real_time|process_time|manual_time|iterations:\d+|min_time:[0-9.]+s?|repeats:\d+|threads:\d+)")
UNIT_SECONDS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def find_benches(build):
    found = {}
    for root, _dirs, files in os.walk(os.path.abspath(build)):
        if "CMakeFiles" in root:
            continue
        for name in files:
            path = os.path.join(root, name)
            if name.endswith("_bench") and os.access(path, os.X_OK):
                found.setdefault(name, path)
    return found


def run_name(entry):
    return TIMING_SUFFIX.sub("", entry.get("run_name") or entry["name"])


def counter_direction(name):
    if IGNORED_COUNTERS.search(name):
        return None
    for pattern, higher in RATIO_COUNTERS:
        if pattern.search(name):
            return higher
    return None


def yardstick_ratios(bench, times):
    """The time ratios YARDSTICKS names for one run, as {figure: ratio}."""
    ratios = {}
    for exe, numerator, yardstick in YARDSTICKS:
        if exe != bench:
            continue
        if numerator.endswith("/*"):
            stem = numerator[:-1]
            for name, seconds in times.items():
                if not name.startswith(stem):
                    continue
                args = name[len(stem):]
                below = yardstick[:-1] + args if yardstick.endswith("/*") else yardstick
                if times.get(below):
                    ratios["%s / %s" % (name, below)] = seconds / times[below]
        elif numerator in times and times.get(yardstick):
            ratios["%s / %s" % (numerator, yardstick)] = times[numerator] / times[yardstick]
    return ratios


def google_figures(report):
    """Figures of one Google Benchmark run, {figure: ([value of each repetition], higher is
    better)}, and the fastest time of each benchmark, {name: seconds}."""
    figures, times = {}, {}
    for entry in report.get("benchmarks", []):
        if entry.get("run_type", "iteration") != "iteration" or entry.get("error_occurred"):
            continue
        name = run_name(entry)
        unit = UNIT_SECONDS.get(entry.get("time_unit", "ns"), 1e-9)
        if "real_time" in entry:
            seconds = float(entry["real_time"]) * unit
            times[name] = min(seconds, times.get(name, seconds))
        for key, value in entry.items():
            if isinstance(value, (int, float)) and not isinstance(value, bool):
                higher = counter_direction(key)
                if higher is not None and key not in ("real_time", "cpu_time"):
                    figures.setdefault("%s: %s" % (name, key), ([], higher))[0].append(float(value))
    return figures, times


def text_figures(patterns, printed):
    figures = {}
    for line in printed.splitlines():
        for pattern, higher in patterns:
            match = pattern.match(line)
            if match:
                figures[match.group("name").strip()] = ([float(match.group("value"))], higher)
                break
    return figures


def run_once(bench, path, timeout, repetitions, plans=None, write_plans=False, pin=None):
    """Runs one executable: its figures and times (none for a printed table), or None with the
    reason on stderr. With `plans` (the preloaded library and the wisdom file) the process starts
    from that wisdom, and with `write_plans` adds what it measured to it. With `pin` (the preloaded
    library and a core) the process's first thread is held to that core."""
    if bench in TEXT_FIGURES:
        command, out = [path], None
    else:
        handle, out = tempfile.mkstemp(suffix=".json")
        os.close(handle)
        command = [path, "--benchmark_out=" + out, "--benchmark_out_format=json"]
        if write_plans:
            command += ["--benchmark_min_time=0.001"]  # plans are made outside the timing
        elif repetitions > 1:
            # Repetitions of all benchmarks in random order, so a figure and its yardstick
            # see the same moments of the machine; each keeps its fastest repetition.
            command += ["--benchmark_repetitions=%d" % repetitions,
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_min_time=%g" % max(0.05, 0.5 / repetitions)]
    try:
        # The window benchmarks draw offscreen unless told otherwise.
        env = dict(os.environ)
        env.setdefault("QT_QPA_PLATFORM", "offscreen")
        for name in ("QRVS_BENCH_PLANS", "QRVS_BENCH_PLANS_WRITE", "QRVS_BENCH_CPU"):
            env.pop(name, None)
        preload = []
        # The printed tables time first calls, planning included: they keep their own plans.
        if plans is not None and out is not None:
            library, wisdom = plans
            preload.append(library)
            env["QRVS_BENCH_PLANS"] = wisdom
            if write_plans:
                env["QRVS_BENCH_PLANS_WRITE"] = "1"
        if pin is not None:
            library, core = pin
            preload.append(library)
            env["QRVS_BENCH_CPU"] = str(core)
        if preload:
            env["LD_PRELOAD"] = " ".join(filter(None, preload + [env.get("LD_PRELOAD")]))
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=timeout, cwd=os.path.dirname(path), env=env)
        if done.returncode != 0:
            sys.stderr.write("%s failed (exit status %d): %s\n" % (path, done.returncode, done.stderr.strip()[-400:]))
            return None
        if out is None:
            return text_figures(TEXT_FIGURES[bench], done.stdout), {}
        with open(out, encoding="utf-8") as f:
            report = json.load(f)
        return google_figures(report)
    except subprocess.TimeoutExpired:
        sys.stderr.write("%s took longer than %d s\n" % (path, timeout))
        return None
    except (OSError, ValueError) as error:
        sys.stderr.write("%s: %s\n" % (path, error))
        return None
    finally:
        if out is not None and os.path.exists(out):
            os.remove(out)


def build_preload(folder, name, libraries):
    """Compiles tools/NAME.c into a library in `folder`, linked with `libraries`; its path."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".c")
    library = os.path.join(folder, "lib%s.so" % name)
    compiler = os.environ.get("CC") or shutil.which("cc") or shutil.which("gcc") or "cc"
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", library, source] + libraries, check=True)
    return library


def side_figures(bench, runs):
    """One side's figures over its runs: each counter or printed table figure the median of all its
    values, each time ratio the median of its runs' ratios (within a run, from the fastest times
    of the benchmark and its yardstick)."""
    samples = {}
    for run_figures, run_times in runs:
        for key, (values, higher) in run_figures.items():
            samples.setdefault(key, ([], higher))[0].extend(values)
        for name, ratio in yardstick_ratios(bench, run_times).items():
            samples.setdefault(name, ([], False))[0].append(ratio)
    return {key: (statistics.median(values), higher) for key, (values, higher) in samples.items()}


def changes(figures, limit):
    """{figure: (relative change of head against base in %, worse by more than limit)} for the
    figures both sides have."""
    result = {}
    for key in set(figures["base"]) & set(figures["head"]):
        (b, higher), (h, _) = figures["base"][key], figures["head"][key]
        change = (h - b) / b * 100 if b else None
        result[key] = (change, change is not None and ((change < -limit) if higher else (change > limit)))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("base")
    parser.add_argument("head")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--repetitions", type=int, default=5,
                        help="repetitions of each benchmark within a run, interleaved at random (1: none)")
    parser.add_argument("--only", nargs="*", default=None, help="executables to run (default: all in both)")
    parser.add_argument("--limit", type=float, default=5.0, help="flag changes for the worse above this [%%]")
    parser.add_argument("--confirm", type=int, default=3,
                        help="more runs per side of an executable with a figure over the limit (0: none)")
    parser.add_argument("--timeout", type=int, default=1800, help="seconds one run may take")
    parser.add_argument("--plans", help="the wisdom file every process starts from (made first when missing)")
    parser.add_argument("--own-plans", action="store_true", help="each process measures its own plans")
    parser.add_argument("--unpinned", action="store_true",
                        help="leave every thread to the scheduler (default: each process's first thread on one core)")
    args = parser.parse_args()

    base, head = find_benches(args.base), find_benches(args.head)
    names = sorted(set(base) & set(head))
    if args.only is not None:
        missing = [n for n in args.only if n not in names]
        if missing:
            sys.stderr.write("not built on both sides: %s\n" % ", ".join(missing))
            return 1
        names = [n for n in names if n in args.only]
    if not names:
        sys.stderr.write("no *_bench executable found in both %s and %s\n" % (args.base, args.head))
        return 1

    failed = False
    flagged = 0
    rows = []
    confirmed = set()
    with tempfile.TemporaryDirectory(prefix="compare-bench-") as scratch:
        plans = None
        if not args.own_plans:
            wisdom = os.path.abspath(args.plans) if args.plans else os.path.join(scratch, "wisdom")
            plans = (build_preload(scratch, "bench_kept_plans", ["-lfftw3f"]), wisdom)
            if not os.path.exists(wisdom):
                sys.stderr.write("measuring the Fourier plans of both sides into %s\n" % wisdom)
                # The printed tables keep their own plans (see run_once).
                for bench in (n for n in names if n not in TEXT_FIGURES):
                    for paths in (base, head):
                        if run_once(bench, paths[bench], args.timeout, 1, plans, write_plans=True) is None:
                            failed = True
        pinner, cores, pairs = None, sorted(os.sched_getaffinity(0)), 0
        if not args.unpinned:
            pinner = build_preload(scratch, "bench_pinned_caller", ["-ldl", "-pthread"])
        for bench in names:
            runs = {"base": [], "head": []}

            def run_alternately(count):
                nonlocal failed, pairs
                for _ in range(count):
                    # Both runs of a pair on one core, the next pair on the next core.
                    pin = (pinner, cores[pairs % len(cores)]) if pinner else None
                    pairs += 1
                    for side, paths in (("base", base), ("head", head)):
                        result = run_once(bench, paths[bench], args.timeout, args.repetitions, plans, pin=pin)
                        if result is None:
                            failed = True
                        else:
                            runs[side].append(result)
                return {side: side_figures(bench, side_runs) for side, side_runs in runs.items()}

            figures = run_alternately(args.runs)
            first = {}
            if args.confirm > 0:
                first = {key: change for key, change in changes(figures, args.limit).items() if change[1]}
                if first:
                    # A figure over the limit after the first runs is timed again: more runs of the
                    # executable, still alternating, judged on their own (see the top of this file).
                    sys.stderr.write("%s: %d figure(s) over the limit, %d more runs per side\n"
                                     % (bench, len(first), args.confirm))
                    runs = {"base": [], "head": []}
                    figures = run_alternately(args.confirm)
                    confirmed.add(bench)
            keys = sorted(set(figures["base"]) & set(figures["head"]))
            for side, other in (("base", "head"), ("head", "base")):
                # A side whose runs all failed has said so already; its figures are not missing.
                for key in sorted(set(figures[side]) - set(figures[other])) if runs[other] else []:
                    rows.append((bench, "%s (%s only)" % (key, side), None, None, None, ""))
            if not keys:
                rows.append((bench, "(no figures read)", None, None, None, ""))
                continue
            pooled = changes(figures, args.limit)
            for key in keys:
                b, h = figures["base"][key][0], figures["head"][key][0]
                change, worse = pooled[key]
                flagged += worse
                flag = "> %g %%" % args.limit if worse else ""
                if key in first:
                    flag = ("%s (first %d runs: %+.1f %%)" % (flag, args.runs, first[key][0])).strip()
                rows.append((bench, key, b, h, change, flag))
                if worse:
                    # Said at once as well: a long comparison that is stopped keeps what it found.
                    sys.stderr.write("%s: %s %.4g -> %.4g (%+.1f %%)\n" % (bench, key, b, h, change))
            sys.stderr.write("%s: done, %d figure(s)\n" % (bench, len(keys)))
            sys.stderr.flush()

    width = max(len(r[1]) for r in rows)
    print("%-20s %-*s %10s %10s %8s" % ("executable", width, "figure", "base", "head", "change"))
    for bench, key, b, h, change, flag in rows:
        if b is None:
            print("%-20s %-*s" % (bench, width, key))
            continue
        text = "%+7.1f%%" % change if change is not None else "      -"
        print("%-20s %-*s %10.4g %10.4g %8s %s" % (bench, width, key, b, h, text, flag))
    print("%d alternating runs per side, %d interleaved repetitions each, %s, %s; %d figure(s) worse by more "
          "than %g %%" % (args.runs, args.repetitions, "each process measuring its own plans" if args.own_plans
                          else "plans from one wisdom file",
                          "unpinned" if args.unpinned else "first thread of a pair's runs on one core",
                          flagged, args.limit))
    if confirmed:
        print("%d more runs per side, judged without the first, of: %s" % (args.confirm, ", ".join(sorted(confirmed))))
    return 1 if failed or flagged else 0


if __name__ == "__main__":
    sys.exit(main())
