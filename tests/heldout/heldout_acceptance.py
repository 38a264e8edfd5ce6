#!/usr/bin/python3
"""Acceptance of the readings on held-out recordings (make_recording.py).

For each case: `tarvik-cli stimulus` writes the stimulus at the case's rate,
make_recording.py puts it through the measuring circuit with the case's
flaws, and `tarvik-cli analyze --bridged ... --format json` reads it. Every
reading must hold its part's main value (L, C, or R of a resistor) within
0.02 % and 3 u of the truth, or carry a warning and lie within 3 u; the
clock offset must be reported within 10 % of the truth (within 2 ppm when
there is none); the hum within 3 dB of the recording's (all its harmonics
as one sine) and the distortion within 3 dB of the power the converters
put off the stimulus's bins when it lies above -80 dBc; the "hum" and
"distortion" warnings must be there when the recording's hum or
distortion lies clearly above their limits, and absent when there is
none.

  heldout_acceptance.py --cli TARVIK-CLI --work DIR --case NAME
  heldout_acceptance.py --list
  heldout_acceptance.py --cli TARVIK-CLI --work DIR --report

--report prints a Markdown table of the cases' readings without judging
them.
"""

import argparse
import json
import math
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import make_recording  # noqa: E402

# The stimulus's peak in full-scale units: converter harmonics given "at"
# it are those of a card whose input is driven near its full scale.
STIMULUS_PEAK = 0.45

# name: rate, part, truth (key of the reading, value), flaws (make_recording's options)
CASES = {
    "clean_8m2": (48000, "ls=8.2e-3,rs=2.1", ("l", 8.2e-3), {}),
    "resistor_27_distortion": (48000, "r=27", ("r", 27.0), {"distortion": -70, "distortion_at": STIMULUS_PEAK}),
    "inductor_57m3_distortion": (
        48000,
        "ls=57.3e-3,rs=9.5",
        ("l", 57.3e-3),
        {"distortion": -70, "distortion_at": STIMULUS_PEAK},
    ),
    "inductor_390u_clock": (48000, "ls=390e-6,rs=0.35", ("l", 390e-6), {"clock_ppm": 80}),
    "inductor_8m2_all": (
        48000,
        "ls=8.2e-3,rs=2.1",
        ("l", 8.2e-3),
        {"hum": "-35@50", "clock_ppm": 50, "distortion": -75, "distortion_at": STIMULUS_PEAK},
    ),
    "inductor_1m2_hum": (48000, "ls=1.2e-3,rs=0.8", ("l", 1.2e-3), {"hum": "-35@50"}),
    "capacitor_10u_clock_hum60": (48000, "cs=10e-6,rs=0.05", ("c", 10e-6), {"hum": "-40@60", "clock_ppm": -150}),
    "inductor_1m2_all_44100": (44100, "ls=1.2e-3,rs=0.8", ("l", 1.2e-3), {"hum": "-35@60", "clock_ppm": -100, "distortion": -70}),
    "capacitor_10u_all_96000": (96000, "cs=10e-6,rs=0.05", ("c", 10e-6), {"hum": "-35@50", "clock_ppm": 120, "distortion": -70}),
}

HUM_LIMIT_DBFS = -60
DISTORTION_LIMIT_DBC = -80
MARGIN_DB = 3  # figures this close to a limit may fall either side of it
RESISTOR = 10.0  # analyze's default reference resistor


def recording_distortion_dbc(stimulus, rate, part, resistor, distortion, at):
    """The distortion each input's converter adds, from one noise-free
    period: the power off the stimulus's bins against the power on them."""
    if distortion is None:
        return -math.inf
    period, _ = make_recording.read_period(stimulus)
    tones = np.abs(np.fft.rfft(period)) > 1e-3 * len(period)
    tones[0] = False

    def divider(f):
        return resistor / (resistor + make_recording.part_impedance(part, f))

    worst = -math.inf
    v = make_recording.evaluate(
        make_recording.series_coefficients(period, rate, divider), len(period), len(period), 0.0, 1.0
    )
    for channel in (0, 1):
        y = make_recording.converter(v[:, channel], distortion, at)
        power = np.abs(np.fft.rfft(y)) ** 2
        power[0] = 0
        worst = max(worst, 10 * math.log10(power[~tones].sum() / power[tones].sum()))
    return worst


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


def make_case(name, cli, work):
    rate, part_text, _, flaws = CASES[name]
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    stimulus = os.path.join(folder, "stimulus.wav")
    run([cli, "stimulus", "--rate", str(rate), stimulus, "--seconds", "1"])
    measurement = os.path.join(folder, "measurement.wav")
    bridged = os.path.join(folder, "bridged.wav")
    command = [sys.executable, os.path.join(HERE, "make_recording.py"), stimulus, "--part", part_text]
    command += ["--resistor", str(RESISTOR), "--measurement", measurement, "--bridged", bridged, "--seed", str(sum(map(ord, name)))]
    for key, value in flaws.items():
        command.append(f"--{key.replace('_', '-')}={value}")
    run(command)
    output = subprocess.run(
        [cli, "analyze", measurement, "--bridged", bridged, "--format", "json"], capture_output=True, text=True
    )
    if output.returncode != 0:
        return stimulus, [], f"status {output.returncode}: {output.stderr.strip()}"
    readings = [json.loads(line) for line in output.stdout.splitlines() if line.strip()]
    return stimulus, readings, output.stderr


def main_value(reading, key):
    """The reading's main value and its uncertainty."""
    if key == "r":
        return reading["r"], reading["u_r"]
    value = reading[key]
    return value, abs(reading["u_rel"] * value)


def figure(quality, key):
    """A quality figure that is one number or one per input: the largest;
    None when there is none."""
    value = quality.get(key)
    if isinstance(value, list):
        value = max((v for v in value if v is not None), default=None)
    return value


def warned(quality, name):
    return name in json.dumps(quality.get("warnings"))


def hum_truth_dbfs(hum):
    """The recording's hum as the level of one sine (all its harmonics); None without hum."""
    if hum is None:
        return None
    level = float(hum.partition("@")[0])
    return level + 10 * math.log10(sum(10 ** (-below / 10) for _, below in make_recording.HUM_HARMONICS))


def judge_value(reading, key, truth):
    """The faults of the reading's main value."""
    value, u = main_value(reading, key)
    error = value - truth
    warnings = (reading.get("quality") or {}).get("warnings")
    if abs(error) > 3 * u:
        return [f"{key} {value:.7g} off by {error / truth:+.4%}, more than 3 u ({u / truth:.4%})"]
    if abs(error) > 2e-4 * truth and not warnings:
        return [f"{key} {value:.7g} off by {error / truth:+.4%}, beyond 0.02 % without a warning"]
    return []


def judge_quality(quality, clock_truth, hum_truth, distortion_truth):
    """The faults of the reading's quality figures against the recording's flaws."""
    if quality is None:
        return ["no quality figures in the reading"]
    faults = []
    clock = figure(quality, "clock_ppm")
    if clock is None:
        faults.append("no clock offset reported")
    elif clock_truth == 0 and abs(clock) > 2:
        faults.append(f"clock {clock:+.2f} ppm reported, none made")
    elif clock_truth != 0 and abs(clock - clock_truth) > 0.1 * abs(clock_truth):
        faults.append(f"clock {clock:+.2f} ppm reported, {clock_truth:+g} ppm made")
    if hum_truth is None and warned(quality, "hum"):
        faults.append("a hum warning without hum")
    if hum_truth is not None:
        hum = figure(quality, "hum_dbfs")
        if hum_truth > HUM_LIMIT_DBFS + MARGIN_DB and not warned(quality, "hum"):
            faults.append(f"hum of {hum_truth:.1f} dBFS without a hum warning")
        if hum is None or abs(hum - hum_truth) > MARGIN_DB:
            faults.append(f"hum {hum} dBFS reported, {hum_truth:.1f} dBFS made")
    if distortion_truth == -math.inf and warned(quality, "distortion"):
        faults.append("a distortion warning without distortion")
    if distortion_truth > DISTORTION_LIMIT_DBC:
        distortion = figure(quality, "distortion_dbc")
        if distortion_truth > DISTORTION_LIMIT_DBC + MARGIN_DB and not warned(quality, "distortion"):
            faults.append(f"distortion of {distortion_truth:.1f} dBc without a distortion warning")
        if distortion is None or abs(distortion - distortion_truth) > MARGIN_DB:
            faults.append(f"distortion {distortion} dBc reported, {distortion_truth:.1f} dBc made")
    return faults


def judge(name, cli, work):
    rate, part_text, (key, truth), flaws = CASES[name]
    stimulus, readings, stderr = make_case(name, cli, work)
    if not readings:
        return [f"no readings; stderr: {stderr.strip()}"]
    distortion_truth = recording_distortion_dbc(
        stimulus,
        rate,
        make_recording.parse_part(part_text),
        RESISTOR,
        flaws.get("distortion"),
        flaws.get("distortion_at", 1.0),
    )
    faults = []
    for record in readings:
        reading = record["reading"]
        if reading is None or reading.get(key) is None:
            faults.append(f"{record['t']} s: no {key} in the reading {reading}")
            continue
        found = judge_value(reading, key, truth)
        found += judge_quality(
            reading.get("quality"), flaws.get("clock_ppm", 0.0), hum_truth_dbfs(flaws.get("hum")), distortion_truth
        )
        faults += [f"{record['t']} s: {fault}" for fault in found]
    return faults


def flaws_text(flaws):
    parts = []
    if "hum" in flaws:
        level, _, hz = flaws["hum"].partition("@")
        parts.append(f"hum {level} dBFS at {hz or 50} Hz")
    if "clock_ppm" in flaws:
        parts.append(f"clock {flaws['clock_ppm']:+g} ppm")
    if "distortion" in flaws:
        at = flaws.get("distortion_at", 1.0)
        parts.append(f"distortion {flaws['distortion']:g} dBc" + ("" if at == 1.0 else f" at {at:g} FS"))
    return ", ".join(parts) or "none"


def report(cli, work):
    """A Markdown table: each case's last reading, the largest |error|/u of
    its readings, its warnings and the clock offset it reports."""
    print("| rate | part | flaws | error | u | worst error/u | warnings | clock |")
    print("|---|---|---|---|---|---|---|---|")
    for name, (rate, part_text, (key, truth), flaws) in CASES.items():
        _, readings, stderr = make_case(name, cli, work)
        row = f"| {rate} | {part_text} | {flaws_text(flaws)} |"
        usable = [r["reading"] for r in readings if r["reading"] and r["reading"].get(key) is not None]
        if not usable:
            said = stderr.splitlines()[-1].replace(os.path.join(work, ""), "") if stderr else "none"
            print(f"{row} no reading: {said} | | | | |")
            continue
        value, u = main_value(usable[-1], key)
        worst = max(abs(main_value(r, key)[0] - truth) / main_value(r, key)[1] for r in usable)
        quality = usable[-1].get("quality")
        warnings = ", ".join(map(str, quality.get("warnings") or [])) if quality else "(no quality figures)"
        clock = f"{figure(quality, 'clock_ppm'):+.1f} ppm" if quality and figure(quality, "clock_ppm") is not None else ""
        print(f"{row} {value / truth - 1:+.4%} | {u / truth:.4%} | {worst:.1f} | {warnings} | {clock} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli")
    parser.add_argument("--work")
    parser.add_argument("--case", choices=sorted(CASES))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    if args.list:
        print(";".join(CASES))
        return 0
    if not args.cli or not args.work:
        parser.error("--cli and --work are needed")
    if args.report:
        report(args.cli, args.work)
        return 0
    if not args.case:
        parser.error("--case, --report or --list is needed")
    faults = judge(args.case, args.cli, args.work)
    for fault in faults:
        print(f"{args.case}: {fault}")
    if not faults:
        print(f"{args.case}: every reading holds")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
