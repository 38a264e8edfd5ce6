#!/usr/bin/python3
"""Held-out recordings of the measuring circuit, made without the meter's code.

The stimulus is the table a WAV of `tarvik-cli stimulus` loops (its period
found in the file). It drives the periodic steady state of the circuit,
computed per bin of that period from the part's analytic impedance: the
output drives the part in series with the reference resistor R to ground,
input 1 (left) sees the driven end, input 2 (right) the junction of part and
R; the bridged recording has both inputs on the driven end. On the way to
the file each input gets what real benches add:

- a channel mismatch: gains 1 and 0.97, AC coupling high-passes at 7 and
  8.5 Hz, the right input 2 us late, offsets of +2 and -1.5 thousandths of
  full scale (linear, identical in both recordings);
- mains hum (--hum DBFS[@HZ]): the fundamental at DBFS with its 2nd, 3rd and
  5th harmonics 12, 6 and 15 dB below, on both inputs, phases of their own;
- a clock offset (--clock-ppm): the capture runs PPM fast against the
  playback, so capture frame n lies at (p0 + n/(1 + PPM 1e-6)) frames of the
  playback; the Fourier series of the period is evaluated there exactly
  (no resampler), p0 a fractional start;
- converter distortion (--distortion DBC [--distortion-at A]): each input
  reads v + a2 v^2 + a3 v^3 with a2 = 2 g/A, a3 = 4 g/A^2, g = 10^(DBC/20),
  so a sine of amplitude A (default 1, full scale) has its 2nd and 3rd
  harmonics DBC below it;
- Gaussian noise of one LSB rms and rounding to 16 bits.

  make_recording.py STIMULUS.wav --part ls=8.2e-3,rs=2.1 --resistor 10 \
      --measurement M.wav --bridged B.wav [--seconds 4] [--hum -35@50] \
      [--clock-ppm 80] [--distortion -70 [--distortion-at 0.45]] [--seed 1]

Part keys: r, rs, ls, cs (in series), rp, lp, cp (in parallel; with none of
the series keys the part is the parallel set alone), in ohms, henries and
farads.
"""

import argparse
import sys
import wave

import numpy as np

FULL_SCALE = 32768.0
CHUNK = 512  # capture frames evaluated per matrix product


def read_period(path):
    """The first channel's period of a looped 16-bit stereo WAV, in full-scale units, and its rate."""
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2:
            sys.exit(f"{path}: not a 16-bit stereo WAV")
        rate = w.getframerate()
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2)
    x = frames[:, 0]
    for n in range(16, len(x) // 2 + 1):
        if x[n] == x[0] and np.array_equal(x[n:], x[:-n]):
            return x[:n].astype(float) / FULL_SCALE, rate
    sys.exit(f"{path}: holds less than two periods of its stimulus")


def parse_part(text):
    values = {}
    for item in text.split(","):
        key, _, value = item.partition("=")
        if key not in ("r", "rs", "ls", "cs", "rp", "lp", "cp"):
            sys.exit(f"--part: unknown key {key!r}")
        values[key] = float(value)
    return values


def part_impedance(part, f):
    """The part's impedance at the frequencies f (Hz, all above 0)."""
    jw = 2j * np.pi * f
    series = any(k in part for k in ("r", "rs", "ls", "cs"))
    z = np.zeros_like(jw)
    if series:
        z = z + part.get("r", 0.0) + part.get("rs", 0.0) + jw * part.get("ls", 0.0)
        if "cs" in part:
            z = z + 1 / (jw * part["cs"])
    admittance = np.zeros_like(jw)
    if "rp" in part:
        admittance = admittance + 1 / part["rp"]
    if "lp" in part:
        admittance = admittance + 1 / (jw * part["lp"])
    if "cp" in part:
        admittance = admittance + jw * part["cp"]
    if any(k in part for k in ("rp", "lp", "cp")):
        z = z + 1 / admittance if series else 1 / admittance
    return z


# The inputs' linear mismatch: gain, high-pass corner (Hz), delay (s), offset.
MISMATCH = ((1.0, 7.0, 0.0, 0.002), (0.97, 8.5, 2e-6, -0.0015))


def input_stage(channel, f):
    gain, corner, delay, _ = MISMATCH[channel]
    jf = 1j * f
    return gain * jf / (corner + jf) * np.exp(-2j * np.pi * f * delay)


def series_coefficients(period, rate, divider):
    """Complex amplitudes c_k (k = 0 .. N/2) of each input's periodic signal:
    v(p) = Re sum c_k exp(2 pi j k p / N), p in playback frames."""
    n = len(period)
    spectrum = np.fft.rfft(period) / n
    spectrum[1:] *= 2
    if n % 2 == 0:
        spectrum[-1] /= 2
    spectrum[0] = 0  # both inputs are AC coupled
    f = np.arange(len(spectrum)) * rate / n
    f[0] = 1  # any value: bin 0 carries nothing
    channels = []
    for channel in (0, 1):
        h = input_stage(channel, f)
        if channel == 1 and divider is not None:
            h = h * divider(f)
        channels.append(spectrum * h)
    return np.array(channels).T  # (bins, 2)


def evaluate(coefficients, period_length, frames, start, ratio):
    """Both inputs' signals at capture frames 0 .. frames-1, at playback
    positions start + n*ratio."""
    k = np.arange(coefficients.shape[0])
    steps = np.exp(2j * np.pi * np.outer(np.arange(CHUNK) * ratio, k) / period_length)
    out = np.empty((frames, 2))
    for first in range(0, frames, CHUNK):
        count = min(CHUNK, frames - first)
        position = np.fmod(start + first * ratio, period_length)
        base = np.exp(2j * np.pi * k * position / period_length)
        out[first : first + count] = (steps[:count] @ (coefficients * base[:, None])).real
    return out


# The hum's harmonics and how far each lies below the fundamental, dB.
HUM_HARMONICS = ((1, 0), (2, 12), (3, 6), (5, 15))


def hum(frames, rate, ratio, level_dbfs, hz, rng):
    """Mains hum on the true time of each capture frame, both inputs."""
    t = np.arange(frames) * ratio / rate
    out = np.zeros((frames, 2))
    amplitude = 10 ** (level_dbfs / 20)
    for harmonic, below_db in HUM_HARMONICS:
        for channel in (0, 1):
            phase = rng.uniform(0, 2 * np.pi)
            out[:, channel] += amplitude * 10 ** (-below_db / 20) * np.cos(2 * np.pi * harmonic * hz * t + phase)
    return out


def converter(v, distortion_dbc, at=1.0):
    """What a converter reads of v: the 2nd and 3rd harmonics of a sine of
    amplitude `at` (full-scale units) lie DBC below it."""
    g = 10 ** (distortion_dbc / 20)
    return v + 2 * g / at * v**2 + 4 * g / at**2 * v**3


def recording(period, rate, divider, args, rng):
    frames = int(round(args.seconds * rate))
    ratio = 1 / (1 + args.clock_ppm * 1e-6)
    start = rng.uniform(0, len(period))
    v = evaluate(series_coefficients(period, rate, divider), len(period), frames, start, ratio)
    if args.hum is not None:
        level, _, hz = args.hum.partition("@")
        v += hum(frames, rate, ratio, float(level), float(hz or 50), rng)
    v += np.array([m[3] for m in MISMATCH])
    if args.distortion is not None:
        v = converter(v, args.distortion, args.distortion_at)
    codes = np.round(v * FULL_SCALE + rng.normal(0, 1, v.shape))
    if np.any(codes > 32767) or np.any(codes < -32768):
        sys.exit("the recording would clip")
    return codes.astype("<i2")


def write_wav(path, rate, codes):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(codes.tobytes())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("stimulus")
    parser.add_argument("--part", required=True)
    parser.add_argument("--resistor", type=float, default=10.0)
    parser.add_argument("--measurement", required=True)
    parser.add_argument("--bridged", required=True)
    parser.add_argument("--seconds", type=float, default=4.0)
    parser.add_argument("--bridged-seconds", type=float, default=2.0)
    parser.add_argument("--hum")
    parser.add_argument("--clock-ppm", type=float, default=0.0)
    parser.add_argument("--distortion", type=float)
    parser.add_argument("--distortion-at", type=float, default=1.0)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    period, rate = read_period(args.stimulus)
    part = parse_part(args.part)
    rng = np.random.default_rng(args.seed)

    def divider(f):
        return args.resistor / (args.resistor + part_impedance(part, f))

    write_wav(args.measurement, rate, recording(period, rate, divider, args, rng))
    bridged = argparse.Namespace(**{**vars(args), "seconds": args.bridged_seconds})
    write_wav(args.bridged, rate, recording(period, rate, None, bridged, rng))


if __name__ == "__main__":
    main()
