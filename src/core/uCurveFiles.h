// Impedance curves as text: the ".zma" format speaker-design programs read
// (one point a line: frequency in Hz, |Z| in ohms, phase in degrees) and a
// CSV with every figure of a point. Numbers are written in the shortest form
// that reads back to the same double, with '.' whatever the locale.
#pragma once

#include <string>
#include <vector>

#include "uSweepEstimator.h"

// Comments come first, each a line starting with "* " (readers of the
// format skip them): the conditions, the parameters.
std::string ZmaText(const std::vector<TSweepPoint>& Curve, const std::vector<std::string>& Comments = {});

// Lines as comment lines, each after Mark ("* ", "# "); a line break inside
// one starts a new comment line.
std::string CommentLines(const std::string& Mark, const std::vector<std::string>& Lines);

// Reads .zma text. Lines may be separated by LF or CRLF, fields by blanks,
// tabs, commas or semicolons; blank lines and lines starting with '*', '#',
// ';' or '"' are comments, and lines before the first point that are not
// numbers are taken as a header. Every other line needs a frequency above
// the previous one, a finite |Z| ≥ 0 and a finite phase (further columns are
// ignored). The points get no uncertainty (NaN). On failure returns false
// with a sentence naming the line in Error; a decimal comma ("20,5 6,1
// -3,2") and lines ended by a CR alone are named as such.
bool ReadZma(const std::string& Text, std::vector<TSweepPoint>& Curve, std::string& Error);

// "freq_hz,re_ohm,im_ohm,z_abs_ohm,phase_deg,u_ohm" and a line per point; an
// unknown uncertainty is an empty field.
std::string CurveCsv(const std::vector<TSweepPoint>& Curve);

// The shortest text of X that reads back to it ("0.1", "1e-07"); "nan",
// "inf" for the others.
std::string ShortestText(double X);

// |Z| and the phase in degrees of a point.
double Magnitude(const TSweepPoint& Point);
double PhaseDegrees(const TSweepPoint& Point);
