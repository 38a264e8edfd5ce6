#include "uMixerLog.h"

#include <fstream>
#include <vector>

#include "uLineControls.h"
#include "uMixerInfo.h"

using namespace platform;

namespace {

class TMixerDump {
  public:
    explicit TMixerDump(std::ofstream& AFile) : FFile(AFile) {}

    void Write() {
        const UINT Count = mixerGetNumDevs();
        if (Count == 0) {
            Line("No sound device found.");
            return;
        }
        Line("--- Data mask ---");
        Line("- Line type ID, \"Name\": [Target Type] <Component Type> Channels");
        Line("-  \"Control Name\" <Control Type>");
        Line("-----------------");
        for (UINT Device = 0; Device < Count; ++Device)
            if (!WriteDevice(Device)) return;
        Line("------ End ------");
    }

  private:
    void Line(const std::string& Text) { FFile << Text << "\r\n"; }

    // False when a query failed: the description ends there.
    bool WriteDevice(UINT Device) {
        MIXERCAPSA Caps{};
        if (mixerGetDevCapsA(Device, &Caps, sizeof Caps) != MMSYSERR_NOERROR) return false;
        Line("Device " + std::to_string(Device) + ", " + MixerDeviceName(Device, Caps));
        for (DWORD Destination = 0; Destination < Caps.cDestinations; ++Destination) {
            MIXERLINEA Dst{};
            Dst.cbStruct = sizeof Dst;
            Dst.dwDestination = Destination;
            if (mixerGetLineInfoA(Device, &Dst, MIXER_GETLINEINFOF_DESTINATION | MIXER_OBJECTF_MIXER) !=
                MMSYSERR_NOERROR)
                return false;
            Line(" Destination " + std::to_string(Destination) + ", " + LineInfoText(Dst));
            if (!WriteControls(Device, Dst)) return false;
            for (DWORD Source = 0; Source < Dst.cConnections; ++Source) {
                MIXERLINEA Src{};
                Src.cbStruct = sizeof Src;
                Src.dwDestination = Destination;
                Src.dwSource = Source;
                if (mixerGetLineInfoA(Device, &Src, MIXER_GETLINEINFOF_SOURCE | MIXER_OBJECTF_MIXER) !=
                    MMSYSERR_NOERROR)
                    return false;
                Line("  Source " + std::to_string(Source) + ", " + LineInfoText(Src));
                if (!WriteControls(Device, Src)) return false;
            }
        }
        return true;
    }

    bool WriteControls(UINT Device, const MIXERLINEA& Line) {
        std::vector<MIXERCONTROLA> Controls;
        if (GetLineControls(Device, Line, MIXER_OBJECTF_MIXER, Controls) != MMSYSERR_NOERROR) return false;
        for (const MIXERCONTROLA& Control : Controls) this->Line("   " + ControlInfoText(Control));
        return true;
    }

    std::ofstream& FFile;
};

}  // namespace

void SaveMixerToFile(const std::string& FileName, const TMessageCallback& OnMessage) {
    bool Written = false;
    try {
        std::ofstream File(FileName, std::ios::binary | std::ios::trunc);
        if (File.is_open()) TMixerDump(File).Write();
        File.close();
        Written = !File.fail();
    } catch (...) {
    }
    if (!Written && OnMessage) OnMessage("SaveMixerToFile: Can not write " + FileName + ".", false);
}
