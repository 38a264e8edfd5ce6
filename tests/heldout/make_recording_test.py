#!/usr/bin/python3
"""Checks of make_recording.py against figures it does not compute itself:
the Fourier series of a period gives the period back on its own samples and
a sine between them; a drifted capture of a sine is the sine at the drifted
frequency; the divider of a part and R is the analytic one; a full-scale
sine (or one of the given amplitude) through the converter's polynomial has
its 2nd and 3rd harmonics DBC below it."""

import math
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_recording  # noqa: E402

RATE = 48000
N = 4800  # a period of 10 Hz bins


def sine(bin_index, amplitude=0.5, phase=0.3):
    return amplitude * np.cos(2 * np.pi * bin_index * np.arange(N) / N + phase)


def coefficients(period):
    """The series without the input stages: the plain Fourier amplitudes."""
    spectrum = np.fft.rfft(period) / len(period)
    spectrum[1:] *= 2
    spectrum[-1] /= 2
    return np.stack([spectrum, spectrum], axis=1)


class FourierSeries(unittest.TestCase):
    def test_the_period_comes_back_on_its_samples_and_over_several_periods(self):
        rng = np.random.default_rng(3)
        period = rng.uniform(-0.5, 0.5, N)  # every bin, Nyquist's too
        out = make_recording.evaluate(coefficients(period), N, 3 * N + 17, 0.0, 1.0)
        np.testing.assert_allclose(out[:, 0], np.resize(period, 3 * N + 17), atol=1e-12)

    def test_a_fractional_start_and_a_drift_read_the_sine_at_drifted_times(self):
        for ppm, start in ((80, 0.25), (-150, 1234.5), (500, 4799.9)):
            ratio = 1 / (1 + ppm * 1e-6)
            frames = 20000
            out = make_recording.evaluate(coefficients(sine(100)), N, frames, start, ratio)
            p = start + np.arange(frames) * ratio
            np.testing.assert_allclose(out[:, 1], 0.5 * np.cos(2 * np.pi * 100 * p / N + 0.3), atol=1e-10)


class Circuit(unittest.TestCase):
    def test_the_junction_sees_the_divider_of_the_part_and_r(self):
        # 8.2 mH + 2.1 ohm against 10 ohm at 1 kHz, by hand: Z = 2.1 + j51.522.
        z = make_recording.part_impedance({"ls": 8.2e-3, "rs": 2.1}, np.array([1000.0]))[0]
        self.assertAlmostEqual(z.imag, 2 * math.pi * 1000 * 8.2e-3, places=9)
        c = make_recording.part_impedance({"cs": 10e-6}, np.array([1000.0]))[0]
        self.assertAlmostEqual(c.imag, -1 / (2 * math.pi * 1000 * 10e-6), places=9)
        p = make_recording.part_impedance({"rp": 1000, "cp": 100e-9}, np.array([1000.0]))[0]
        self.assertAlmostEqual(abs(p), 1000 / math.hypot(1, 2 * math.pi * 1000 * 1000 * 100e-9), places=6)

        period = sine(100)
        series = make_recording.series_coefficients(period, RATE, lambda f: 10 / (10 + z) * np.ones_like(f))
        ratio = series[100, 1] / series[100, 0]
        stages = make_recording.input_stage(1, 1000.0) / make_recording.input_stage(0, 1000.0)
        self.assertAlmostEqual(abs(ratio / stages - 10 / (10 + z)), 0, places=12)


class Converter(unittest.TestCase):
    def test_a_sine_of_the_given_amplitude_has_its_harmonics_dbc_below_it(self):
        for dbc, amplitude in ((-70, 1.0), (-90, 1.0), (-70, 0.45)):
            y = make_recording.converter(sine(100, amplitude=amplitude, phase=0), dbc, amplitude)
            spectrum = np.abs(np.fft.rfft(y))
            for harmonic in (2, 3):
                # The cubic term adds 3g to the fundamental: 0.01 dB at most.
                self.assertAlmostEqual(20 * math.log10(spectrum[100 * harmonic] / spectrum[100]), dbc, delta=0.01)


if __name__ == "__main__":
    unittest.main()
