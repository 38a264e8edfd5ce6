// An ALSA PCM plugin that fails as a sound server's plugin does once its
// server is gone: the stream runs for a few milliseconds after each start,
// then reports an under- or overrun (every period, without end, or for the
// first "failing_for" milliseconds after the open; it then stands still,
// neither taking nor giving frames). It plays into nothing and captures
// silence.
//
// Loaded through the asoundrc of the test server (from the test ctl
// plugin's library):
//   pcm_type.tarvik_failing { lib "/path/to/this.so" }
//   pcm.NAME { type tarvik_failing; failing_for 500 }
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using TClock = std::chrono::steady_clock;
constexpr auto RunsFor = std::chrono::milliseconds(5);

struct TFailing {
    snd_pcm_ioplug_t Io{};
    TClock::time_point Opened = TClock::now();
    std::chrono::milliseconds FailingFor{-1};  // negative: for ever
    TClock::time_point Started;
    snd_pcm_uframes_t Position = 0;
};

TFailing& Of(snd_pcm_ioplug_t* Io) { return *static_cast<TFailing*>(Io->private_data); }

int Start(snd_pcm_ioplug_t* Io) {
    Of(Io).Started = TClock::now();
    return 0;
}

int Stop(snd_pcm_ioplug_t*) { return 0; }

snd_pcm_sframes_t Pointer(snd_pcm_ioplug_t* Io) {
    TFailing& Pcm = Of(Io);
    const auto Now = TClock::now();
    const bool Failing = Pcm.FailingFor.count() < 0 || Now - Pcm.Opened < Pcm.FailingFor;
    if (Failing && Now - Pcm.Started > RunsFor) return -EPIPE;
    return static_cast<snd_pcm_sframes_t>(Pcm.Position % Io->buffer_size);
}

snd_pcm_sframes_t Transfer(snd_pcm_ioplug_t* Io, const snd_pcm_channel_area_t* Areas,
                           snd_pcm_uframes_t Offset, snd_pcm_uframes_t Size) {
    if (Io->stream == SND_PCM_STREAM_CAPTURE)
        snd_pcm_areas_silence(Areas, Offset, Io->channels, Size, Io->format);
    Of(Io).Position += Size;
    return static_cast<snd_pcm_sframes_t>(Size);
}

int Prepare(snd_pcm_ioplug_t* Io) {
    Of(Io).Position = 0;
    return 0;
}

int Close(snd_pcm_ioplug_t* Io) {
    TFailing* Pcm = &Of(Io);
    if (Io->poll_fd >= 0) close(Io->poll_fd);
    delete Pcm;
    return 0;
}

const snd_pcm_ioplug_callback_t Callbacks = [] {
    snd_pcm_ioplug_callback_t Table{};
    Table.start = Start;
    Table.stop = Stop;
    Table.pointer = Pointer;
    Table.transfer = Transfer;
    Table.prepare = Prepare;
    Table.close = Close;
    return Table;
}();

int Constrain(snd_pcm_ioplug_t* Io) {
    static const unsigned Access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned Formats[] = {SND_PCM_FORMAT_U8, SND_PCM_FORMAT_S16_LE};
    int Error;
    if ((Error = snd_pcm_ioplug_set_param_list(Io, SND_PCM_IOPLUG_HW_ACCESS, 1, Access)) < 0 ||
        (Error = snd_pcm_ioplug_set_param_list(Io, SND_PCM_IOPLUG_HW_FORMAT, 2, Formats)) < 0 ||
        (Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2)) < 0 ||
        (Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_RATE, 8000, 48000)) < 0 ||
        (Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 64 * 1024)) < 0 ||
        (Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 128, 1024 * 1024)) < 0 ||
        (Error = snd_pcm_ioplug_set_param_minmax(Io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024)) < 0)
        return Error;
    return 0;
}

}  // namespace

extern "C" SND_PCM_PLUGIN_DEFINE_FUNC(tarvik_failing) {
    (void)root;
    long FailingFor = -1;
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* Node = snd_config_iterator_entry(i);
        const char* Id;
        if (snd_config_get_id(Node, &Id) < 0) continue;
        if (std::strcmp(Id, "comment") == 0 || std::strcmp(Id, "type") == 0 || std::strcmp(Id, "hint") == 0)
            continue;
        if (std::strcmp(Id, "failing_for") == 0 && snd_config_get_integer(Node, &FailingFor) >= 0) continue;
        SNDERR("Unknown field %s", Id);
        return -EINVAL;
    }
    auto* Pcm = new TFailing;
    Pcm->FailingFor = std::chrono::milliseconds(FailingFor);
    Pcm->Io.version = SND_PCM_IOPLUG_VERSION;
    Pcm->Io.name = "Tarvik failing device";
    Pcm->Io.callback = &Callbacks;
    Pcm->Io.private_data = Pcm;
    // Always ready: the stream is driven by the pointer, never by a wait.
    Pcm->Io.poll_fd = eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK);
    Pcm->Io.poll_events = stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    int Error = snd_pcm_ioplug_create(&Pcm->Io, name, stream, mode);
    if (Error < 0) {
        if (Pcm->Io.poll_fd >= 0) close(Pcm->Io.poll_fd);
        delete Pcm;
        return Error;
    }
    if ((Error = Constrain(&Pcm->Io)) < 0) {
        snd_pcm_ioplug_delete(&Pcm->Io);
        return Error;
    }
    *pcmp = Pcm->Io.pcm;
    return 0;
}

extern "C" {
SND_PCM_PLUGIN_SYMBOL(tarvik_failing);
}
