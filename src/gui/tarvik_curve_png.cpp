// tarvik-curve-png: an impedance curve file (.zma) drawn as the window's sweep
// chart into a PNG, |Z| and phase against frequency.
//
//   tarvik-curve-png FILE.zma OUT.png [WIDTH HEIGHT] [CURSOR_HZ]
//
// Exit status: 0 done, 2 bad arguments, 5 a file that cannot be read or
// written (one line on stderr).
#include <QApplication>
#include <fstream>
#include <iostream>
#include <sstream>

#include "uCurveFiles.h"
#include "uSweepChart.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 6) {
        std::cerr << "Usage: tarvik-curve-png FILE.zma OUT.png [WIDTH HEIGHT] [CURSOR_HZ]\n";
        return 2;
    }
    QApplication Application(argc, argv);
    std::ifstream File(argv[1], std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    std::vector<TSweepPoint> Curve;
    std::string Error;
    if (!File || !ReadZma(Text.str(), Curve, Error)) {
        std::cerr << "tarvik-curve-png: " << argv[1] << ": "
                  << (File ? "not an impedance curve: " + Error : "cannot be read") << '\n';
        return 5;
    }
    const int Width = argc >= 5 ? std::atoi(argv[3]) : 800;
    const int Height = argc >= 5 ? std::atoi(argv[4]) : 480;
    if (Width < 100 || Height < 100 || Width > 8000 || Height > 8000) {
        std::cerr << "tarvik-curve-png: WIDTH and HEIGHT must lie between 100 and 8000\n";
        return 2;
    }
    TSweepChart Chart;
    Chart.resize(Width, Height);
    Chart.SetCurve(Curve);
    if (argc == 6) Chart.ShowCursorAt(std::atof(argv[5]));
    if (!Chart.SavePng(argv[2], Width, Height)) {
        std::cerr << "tarvik-curve-png: " << argv[2] << ": cannot be written\n";
        return 5;
    }
    return 0;
}
