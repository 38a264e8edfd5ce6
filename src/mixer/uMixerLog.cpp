/*
 * Builds a text description of the machine's mixers and saves it to a file. The walk goes from
 * device to destination line to that line's sources, writing the controls of a line right after
 * the line itself. A failed query returns false up through the levels and stops the walk, and the
 * text gathered so far is still what gets saved.
 */
#include "uMixerLog.h"

#include <sstream>
#include <vector>

#include "uAtomicFile.h"
#include "uLineControls.h"
#include "uMixerInfo.h"

using namespace platform;

namespace {

// Keeps only a reference to the caller's stream, which therefore has to outlive it.
class TMixerDump {
  public:
    explicit TMixerDump(std::ostringstream& AText) : FText(AText) {}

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
    // One item per line: a control character in a name a driver gives (a
    // line break would start a line of its own) is written as a space.
    void Line(std::string Text) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, compare
        // below 0x20 and turn accented letters into spaces.
        for (char& C : Text)
            if (static_cast<unsigned char>(C) < 0x20 || C == 0x7f) C = ' ';
        FText << Text << "\r\n";
    }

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
            // cConnections comes from the destination's own record, so it is valid only after the
            // query above. A source is addressed by the pair of destination and source index,
            // which is why both are set.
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

    // The parameter hides the method of the same name, hence the this-> in the loop. The device is
    // addressed by its index with MIXER_OBJECTF_MIXER, so no mixer has to be opened for the dump.
    bool WriteControls(UINT Device, const MIXERLINEA& Line) {
        std::vector<MIXERCONTROLA> Controls;
        if (GetLineControls(Device, Line, MIXER_OBJECTF_MIXER, Controls) != MMSYSERR_NOERROR) return false;
        for (const MIXERCONTROLA& Control : Controls) this->Line("   " + ControlInfoText(Control));
        return true;
    }

    std::ostringstream& FText;
};

}  // namespace

std::string MixerDescription() {
    std::ostringstream Text;
    TMixerDump(Text).Write();
    return Text.str();
}

bool SaveMixerToFile(const std::string& FileName, const TMessageCallback& OnMessage) {
    std::string Error;
    if (platform::WriteFileAtomically(FileName, MixerDescription(), Error)) return true;
    // OnMessage is empty by default, and calling an empty callback would throw; without one, only
    // the result tells of the failure.
    if (OnMessage) OnMessage("SaveMixerToFile: " + Error, false);
    return false;
}
