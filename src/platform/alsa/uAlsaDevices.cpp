/*
 * Finds the PCM devices that can be used for playback or capture. ListPcmDevices takes the names
 * alsa-lib hints at, probes each in the directions its hint allows and keeps those that accept at
 * least one of twelve simple formats, with a readable name and the control device that goes with
 * them. The probes run on a bounded worker, since opening a PCM may hang, and stderr is silenced
 * for the whole process meanwhile.
 */
#include "uAlsaDevices.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>

#include "uAlsaPcm.h"

namespace platform::alsa {

namespace {

// One hinted PCM; both directions stay true when the hint names neither.
struct THintDevice {
    std::string Pcm;
    std::string Description;
    bool Output = true;
    bool Input = true;
};

// The text of one hint field, or an empty string when the hint lacks it. alsa-lib allocates the
// value with malloc, so it is copied and freed here.
std::string HintField(const void* Hint, const char* Field) {
    char* Value = snd_device_name_get_hint(Hint, Field);
    if (Value == nullptr) return {};
    std::string Result(Value);
    std::free(Value);
    return Result;
}

std::vector<THintDevice> Hints() {
    std::vector<THintDevice> Result;
    void** List = nullptr;
    if (snd_device_name_hint(-1, "pcm", &List) < 0 || List == nullptr) return Result;
    for (void** Hint = List; *Hint != nullptr; ++Hint) {
        THintDevice Device;
        Device.Pcm = HintField(*Hint, "NAME");
        Device.Description = HintField(*Hint, "DESC");
        const std::string Ioid = HintField(*Hint, "IOID");
        // A hint without IOID serves both directions; otherwise the field names the single one it
        // serves.
        Device.Output = Ioid.empty() || Ioid == "Output";
        Device.Input = Ioid.empty() || Ioid == "Input";
        if (!Device.Pcm.empty() && Device.Pcm != "null") Result.push_back(std::move(Device));
    }
    snd_device_name_free_hint(List);
    return Result;
}

// Looks the name up in alsa-lib's configuration without opening the device. The update comes first
// because it loads the global tree that the search reads, and the definition found belongs to the
// caller, who must delete it.
bool CtlDefined(const std::string& Name) {
    snd_config_t* Definition = nullptr;
    if (snd_config_update() < 0) return false;
    if (snd_config_search_definition(snd_config, "ctl", Name.c_str(), &Definition) < 0) return false;
    snd_config_delete(Definition);
    return true;
}

struct THwParamsDeleter {
    void operator()(snd_pcm_hw_params_t* Params) const { snd_pcm_hw_params_free(Params); }
};
using THwParams = std::unique_ptr<snd_pcm_hw_params_t, THwParamsDeleter>;

THwParams NewHwParams() {
    snd_pcm_hw_params_t* Params = nullptr;
    snd_pcm_hw_params_malloc(&Params);
    return THwParams(Params);
}

// Some PCM plugins print to stderr themselves when their server is not
// running (the JACK plugin says "Cannot connect to server socket" at every
// open); probing each hinted PCM must not fill the user's terminal. The
// probe runs on the GUI thread at start-up, before the program writes
// anything of its own to stderr.
class TQuietStderr {
  public:
    // Descriptor 2 is saved before it is pointed at /dev/null. If either step fails, stderr keeps
    // its output, and the probe goes on regardless.
    TQuietStderr() : FSaved(dup(STDERR_FILENO)) {
        const int Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (FSaved >= 0 && Null >= 0) dup2(Null, STDERR_FILENO);
        if (Null >= 0) close(Null);
    }
    ~TQuietStderr() {
        if (FSaved < 0) return;
        dup2(FSaved, STDERR_FILENO);
        close(FSaved);
    }
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

  private:
    int FSaved;
};

// ProbeFormats without a bound on the open (a sound server's plugin waits
// on its server) and without quieting stderr.
DWORD ProbeOpened(const std::string& Pcm, TWaveDirection Direction, WORD& Channels) {
    Channels = 0;
    snd_pcm_t* Handle = nullptr;
    const snd_pcm_stream_t Stream =
        Direction == TWaveDirection::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    // Opened non-blocking so that a device in use fails at once instead of waiting to become free;
    // it then counts as having no formats.
    if (snd_pcm_open(&Handle, Pcm.c_str(), Stream, SND_PCM_NONBLOCK) < 0) return 0;

    DWORD Formats = 0;
    THwParams Any = NewHwParams();
    THwParams Trial = NewHwParams();
    if (Any && Trial && snd_pcm_hw_params_any(Handle, Any.get()) >= 0 &&
        snd_pcm_hw_params_set_access(Handle, Any.get(), SND_PCM_ACCESS_RW_INTERLEAVED) >= 0) {
        constexpr std::array<unsigned, 3> Rates{11025, 22050, 44100};
        for (unsigned r = 0; r < Rates.size(); ++r)
            for (unsigned Stereo = 0; Stereo < 2; ++Stereo)
                for (unsigned Wide = 0; Wide < 2; ++Wide) {
                    // Each trial starts from a fresh copy, because setting a format or channel
                    // count narrows the parameters for good.
                    snd_pcm_hw_params_copy(Trial.get(), Any.get());
                    const snd_pcm_format_t Format = Wide ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
                    if (snd_pcm_hw_params_set_format(Handle, Trial.get(), Format) < 0) continue;
                    if (snd_pcm_hw_params_set_channels(Handle, Trial.get(), Stereo + 1) < 0) continue;
                    // Direction 0 asks for exactly this rate. For 44100 Hz, 16 bit stereo, r = 2,
                    // Wide = 1 and Stereo = 1 set bit 4 x 2 + 2 + 1 = 11, which is 0x800.
                    if (snd_pcm_hw_params_test_rate(Handle, Trial.get(), Rates[r], 0) < 0) continue;
                    // Bits per rate: mono 8, stereo 8, mono 16, stereo 16.
                    Formats |= DWORD{1} << (4 * r + 2 * Wide + Stereo);
                }
    }
    snd_pcm_close(Handle);
    // The stereo formats sit on the odd bits, 0xA in each group of four, so any bit under 0xAAA
    // means two channels.
    if (Formats != 0) Channels = (Formats & 0xAAA) ? 2 : 1;
    return Formats;
}

}  // namespace

DWORD ProbeFormats(const std::string& Pcm, TWaveDirection Direction, TBoundedCalls& Calls, WORD& Channels) {
    struct TProbe {
        DWORD Formats = 0;
        WORD Channels = 0;
    };
    // Shared with the call, which also copies its arguments, because a call given up on may still
    // write its result after this function has returned.
    auto Probe = std::make_shared<TProbe>();
    // Quiet until the call returns or is given up on (the caller's stderr is
    // its own again then).
    const TQuietStderr Quiet;
    const bool InTime =
        Calls.Run([Probe, Pcm, Direction] { Probe->Formats = ProbeOpened(Pcm, Direction, Probe->Channels); });
    // After a timeout Probe is not read, since the worker may still be writing to it; the device
    // then reports no formats and no channels.
    Channels = InTime ? Probe->Channels : 0;
    return InTime ? Probe->Formats : 0;
}

// Derives the control device from the PCM's name. A name with a card, such as
// front:CARD=PCH,DEV=0, gives hw:CARD=PCH. Otherwise the full name is tried as a control, then the
// part before the colon; an empty result means neither is defined.
std::string CtlOfPcm(const std::string& Pcm) {
    const std::string::size_type Card = Pcm.find("CARD=");
    if (Card != std::string::npos) {
        const std::string::size_type Start = Card + 5;
        // Without a comma the length comes out larger than the string, and substr then stops at
        // its end.
        return "hw:CARD=" + Pcm.substr(Start, Pcm.find(',', Start) - Start);
    }
    if (CtlDefined(Pcm)) return Pcm;
    const std::string Base = Pcm.substr(0, Pcm.find(':'));
    if (Base != Pcm && CtlDefined(Base)) return Base;
    return {};
}

// The first line of the description without trailing spaces, or the PCM's own name when nothing is
// left.
std::string ShownName(const std::string& Description, const std::string& Pcm) {
    std::string Name = Description.substr(0, Description.find('\n'));
    while (!Name.empty() && Name.back() == ' ') Name.pop_back();
    return Name.empty() ? Pcm : Name;
}

// Outputs come before inputs, each in hint order, and a PCM that works both ways gets an entry in
// each group. The probes share one worker as long as it answers.
std::vector<TPcmDevice> ListPcmDevices() {
    std::vector<TPcmDevice> Result;
    const std::vector<THintDevice> Found = Hints();
    auto Calls = std::make_unique<TBoundedCalls>(PcmDeadline);
    for (TWaveDirection Direction : {TWaveDirection::Output, TWaveDirection::Input})
        for (const THintDevice& Hint : Found) {
            if (!(Direction == TWaveDirection::Output ? Hint.Output : Hint.Input)) continue;
            TPcmDevice Device;
            Device.Formats = ProbeFormats(Hint.Pcm, Direction, *Calls, Device.Channels);
            // A PCM that did not answer in time keeps its worker: the next
            // gets one of its own.
            if (Calls->GivenUp()) Calls = std::make_unique<TBoundedCalls>(PcmDeadline);
            // Covers a PCM that failed to open, did not answer in time or takes none of the
            // formats tried.
            if (Device.Formats == 0) continue;
            Device.Pcm = Hint.Pcm;
            Device.Name = ShownName(Hint.Description, Hint.Pcm);
            Device.Ctl = CtlOfPcm(Hint.Pcm);
            Device.Direction = Direction;
            Result.push_back(std::move(Device));
        }
    return Result;
}

}  // namespace platform::alsa
