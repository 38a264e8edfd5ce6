// An ALSA control plugin that looks like a typical analog sound card, in one
// of two layouts (the "layout" key):
// - "ac97" (the default): a master with a dB range and a mute switch,
//   PCM/Line/Mic/CD playback sources, a capture volume and switch, a
//   "Capture Source" enumeration (which alsa-lib turns into exclusive capture
//   switches) and a source with a capture volume of its own;
// - "hda": master, headphone and speaker volumes on the output path, PCM and
//   a microphone loopback as sources, a capture volume and switch and an
//   "Input Source" enumeration, as onboard codecs have.
//
// The values live in a state file (the "state" key of the ctl definition) so
// that every process that opens the card sees one card, as with a real one:
// writes go to the file under an exclusive lock, and an inotify watch on the
// file is the poll descriptor, so a change made by any process reaches every
// subscribed handle as an element value event.
//
// With a "hang" file named (the "hang" key), every read, write and event of
// the card waits while that file exists (20 s at most), as a sound server's
// plugin waits on a server that stopped answering.
//
// Loaded through the asoundrc of the test server:
//   ctl_type.tarvik_test { lib "/path/to/this.so" }
//   ctl.NAME { type tarvik_test; state "/path/to/card.state"; layout "hda"; hang "/path/to/file" }
#include <alsa/asoundlib.h>
#include <alsa/control_external.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum class TKind { Integer, Boolean, Enumerated };

struct TElement {
    const char* Name;
    TKind Kind;
    unsigned Channels;
    long Min, Max;
    int DbMin, DbStep;  // hundredths of a dB per step; DbStep 0: no dB range
    bool MuteAtMin;
    std::array<long, 2> Default;
};

const TElement Ac97Elements[] = {
    {"Master Playback Volume", TKind::Integer, 2, 0, 31, -4650, 150, true, {24, 24}},
    {"Master Playback Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"PCM Playback Volume", TKind::Integer, 2, 0, 255, -5100, 20, false, {200, 200}},
    {"PCM Playback Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"Line Playback Volume", TKind::Integer, 2, 0, 31, -3450, 150, false, {20, 20}},
    {"Line Playback Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"Mic Playback Volume", TKind::Integer, 1, 0, 31, -3450, 150, false, {10, 0}},
    {"Mic Playback Switch", TKind::Boolean, 1, 0, 1, 0, 0, false, {0, 0}},
    {"CD Playback Volume", TKind::Integer, 2, 0, 31, -3450, 150, false, {20, 20}},
    {"CD Playback Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"Capture Volume", TKind::Integer, 2, 0, 15, 0, 150, false, {8, 8}},
    {"Capture Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"Capture Source", TKind::Enumerated, 2, 0, 3, 0, 0, false, {0, 0}},
    {"Line Capture Volume", TKind::Integer, 2, 0, 31, -1200, 150, false, {16, 16}},
};
const char* const Ac97Items[] = {"Mic", "CD", "Line", "Mix"};

const TElement HdaElements[] = {
    {"Master Playback Volume", TKind::Integer, 2, 0, 87, -6525, 75, false, {60, 60}},
    {"Master Playback Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"Headphone Playback Volume", TKind::Integer, 2, 0, 87, -6525, 75, false, {87, 87}},
    {"Headphone Playback Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"Speaker Playback Volume", TKind::Integer, 2, 0, 87, -6525, 75, false, {87, 87}},
    {"Speaker Playback Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"PCM Playback Volume", TKind::Integer, 2, 0, 255, -5100, 20, false, {255, 255}},
    {"Mic Playback Volume", TKind::Integer, 2, 0, 31, -3450, 150, false, {23, 23}},
    {"Mic Playback Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {0, 0}},
    {"Capture Volume", TKind::Integer, 2, 0, 63, -1725, 75, false, {39, 39}},
    {"Capture Switch", TKind::Boolean, 2, 0, 1, 0, 0, false, {1, 1}},
    {"Input Source", TKind::Enumerated, 1, 0, 2, 0, 0, false, {0, 0}},
};
const char* const HdaItems[] = {"Mic", "Line", "Front Mic"};

struct TLayout {
    const char* Name;
    const TElement* Elements;
    unsigned Count;
    const char* const* Items;  // of the one enumerated element
    unsigned ItemCount;
    const char* MixerName;
};

template <std::size_t N, std::size_t M>
constexpr TLayout Layout(const char* Name, const TElement (&Elements)[N], const char* const (&Items)[M],
                         const char* MixerName) {
    return {Name, Elements, N, Items, M, MixerName};
}

const TLayout Layouts[] = {
    Layout("ac97", Ac97Elements, Ac97Items, "Tarvik AC97-like mixer"),
    Layout("hda", HdaElements, HdaItems, "Tarvik HDA-like mixer"),
};

using TValues = std::vector<std::array<long, 2>>;

struct TCard {
    snd_ctl_ext_t Ext{};
    const TLayout* Layout = &Layouts[0];
    int StateFd = -1;
    int WatchFd = -1;
    TValues Seen{};  // the values the last events were computed from
    std::deque<unsigned> Pending;
    std::string HangPath;
};

void WaitWhileHung(const TCard& Card) {
    if (Card.HangPath.empty()) return;
    for (int Waited = 0; Waited < 2000 && access(Card.HangPath.c_str(), F_OK) == 0; ++Waited) usleep(10000);
}

// The file holds one line per element: its two channel values. A file that
// does not parse (new, or cut short) counts as the defaults.
TValues ReadValues(const TLayout& Layout, int Fd) {
    std::string Text;
    char Buffer[4096];
    off_t Offset = 0;
    for (;;) {
        const ssize_t Got = pread(Fd, Buffer, sizeof Buffer, Offset);
        if (Got <= 0) break;
        Text.append(Buffer, static_cast<size_t>(Got));
        Offset += Got;
    }
    std::istringstream Lines(Text);
    TValues Parsed(Layout.Count);
    for (auto& Value : Parsed)
        if (!(Lines >> Value[0] >> Value[1])) {
            for (unsigned i = 0; i < Layout.Count; ++i) Parsed[i] = Layout.Elements[i].Default;
            break;
        }
    return Parsed;
}

void WriteValues(int Fd, const TValues& Values) {
    std::string Text;
    for (const auto& Value : Values) Text += std::to_string(Value[0]) + " " + std::to_string(Value[1]) + "\n";
    if (ftruncate(Fd, 0) == 0 && pwrite(Fd, Text.data(), Text.size(), 0) < 0) perror("tarvik_test state");
}

TValues LockedRead(TCard& Card) {
    WaitWhileHung(Card);
    flock(Card.StateFd, LOCK_SH);
    TValues Values = ReadValues(*Card.Layout, Card.StateFd);
    flock(Card.StateFd, LOCK_UN);
    return Values;
}

TCard& CardOf(snd_ctl_ext_t* Ext) { return *static_cast<TCard*>(Ext->private_data); }
const TLayout& LayoutOf(snd_ctl_ext_t* Ext) { return *CardOf(Ext).Layout; }

void Close(snd_ctl_ext_t* Ext) {
    TCard* Card = &CardOf(Ext);
    if (Card->WatchFd >= 0) close(Card->WatchFd);
    if (Card->StateFd >= 0) close(Card->StateFd);
    delete Card;
}

int ElemCount(snd_ctl_ext_t* Ext) { return static_cast<int>(LayoutOf(Ext).Count); }

int ElemList(snd_ctl_ext_t* Ext, unsigned Offset, snd_ctl_elem_id_t* Id) {
    if (Offset >= LayoutOf(Ext).Count) return -EINVAL;
    snd_ctl_elem_id_set_interface(Id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(Id, LayoutOf(Ext).Elements[Offset].Name);
    return 0;
}

snd_ctl_ext_key_t FindElem(snd_ctl_ext_t* Ext, const snd_ctl_elem_id_t* Id) {
    const TLayout& Layout = LayoutOf(Ext);
    const unsigned NumId = snd_ctl_elem_id_get_numid(Id);
    if (NumId > 0 && NumId <= Layout.Count) return NumId - 1;
    const char* Name = snd_ctl_elem_id_get_name(Id);
    for (unsigned i = 0; i < Layout.Count; ++i)
        if (std::strcmp(Name, Layout.Elements[i].Name) == 0) return i;
    return SND_CTL_EXT_KEY_NOT_FOUND;
}

int GetAttribute(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t Key, int* Type, unsigned* Access, unsigned* Count) {
    if (Key >= LayoutOf(Ext).Count) return -EINVAL;
    const TElement& Element = LayoutOf(Ext).Elements[Key];
    *Type = Element.Kind == TKind::Integer   ? SND_CTL_ELEM_TYPE_INTEGER
            : Element.Kind == TKind::Boolean ? SND_CTL_ELEM_TYPE_BOOLEAN
                                             : SND_CTL_ELEM_TYPE_ENUMERATED;
    *Access = SND_CTL_EXT_ACCESS_READWRITE;
    if (Element.DbStep != 0) *Access |= SND_CTL_EXT_ACCESS_TLV_READ | SND_CTL_EXT_ACCESS_TLV_CALLBACK;
    *Count = Element.Channels;
    return 0;
}

int GetIntegerInfo(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t Key, long* Min, long* Max, long* Step) {
    *Min = LayoutOf(Ext).Elements[Key].Min;
    *Max = LayoutOf(Ext).Elements[Key].Max;
    *Step = 1;
    return 0;
}

int GetEnumeratedInfo(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t, unsigned* Items) {
    *Items = LayoutOf(Ext).ItemCount;
    return 0;
}

int GetEnumeratedName(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t, unsigned Item, char* Name, size_t Size) {
    if (Item >= LayoutOf(Ext).ItemCount) return -EINVAL;
    std::snprintf(Name, Size, "%s", LayoutOf(Ext).Items[Item]);
    return 0;
}

int ReadInteger(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t Key, long* Value) {
    const TValues Values = LockedRead(CardOf(Ext));
    for (unsigned c = 0; c < LayoutOf(Ext).Elements[Key].Channels; ++c) Value[c] = Values[Key][c];
    return 0;
}

int ReadEnumerated(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t Key, unsigned* Items) {
    const TValues Values = LockedRead(CardOf(Ext));
    for (unsigned c = 0; c < LayoutOf(Ext).Elements[Key].Channels; ++c)
        Items[c] = static_cast<unsigned>(Values[Key][c]);
    return 0;
}

// Returns 1 when a value changed, 0 when not, as the ALSA write callbacks do.
template <class TValue>
int Write(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t Key, const TValue* Value) {
    TCard& Card = CardOf(Ext);
    const TElement& Element = Card.Layout->Elements[Key];
    for (unsigned c = 0; c < Element.Channels; ++c)
        if (static_cast<long>(Value[c]) < Element.Min || static_cast<long>(Value[c]) > Element.Max)
            return -EINVAL;
    WaitWhileHung(Card);
    flock(Card.StateFd, LOCK_EX);
    TValues Values = ReadValues(*Card.Layout, Card.StateFd);
    bool Changed = false;
    for (unsigned c = 0; c < Element.Channels; ++c) {
        Changed = Changed || Values[Key][c] != static_cast<long>(Value[c]);
        Values[Key][c] = static_cast<long>(Value[c]);
    }
    if (Changed) WriteValues(Card.StateFd, Values);
    flock(Card.StateFd, LOCK_UN);
    return Changed ? 1 : 0;
}

int WriteInteger(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t Key, long* Value) { return Write(Ext, Key, Value); }
int WriteEnumerated(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t Key, unsigned* Items) {
    return Write(Ext, Key, Items);
}

void SubscribeEvents(snd_ctl_ext_t* Ext, int) {
    TCard& Card = CardOf(Ext);
    Card.Seen = LockedRead(Card);
    Card.Pending.clear();
}

// Drains the watch, then reports every element whose value differs from what
// the previous events were computed from, one event per call.
int ReadEvent(snd_ctl_ext_t* Ext, snd_ctl_elem_id_t* Id, unsigned* EventMask) {
    TCard& Card = CardOf(Ext);
    WaitWhileHung(Card);
    if (Card.Pending.empty()) {
        char Buffer[4096];
        bool Woken = false;
        while (read(Card.WatchFd, Buffer, sizeof Buffer) > 0) Woken = true;
        if (Woken && Ext->subscribed) {
            const TValues Values = LockedRead(Card);
            for (unsigned i = 0; i < Values.size(); ++i)
                if (i >= Card.Seen.size() || Values[i] != Card.Seen[i]) Card.Pending.push_back(i);
            Card.Seen = Values;
        }
    }
    if (Card.Pending.empty()) return -EAGAIN;
    const unsigned Key = Card.Pending.front();
    Card.Pending.pop_front();
    snd_ctl_elem_id_set_interface(Id, SND_CTL_ELEM_IFACE_MIXER);
    snd_ctl_elem_id_set_name(Id, Card.Layout->Elements[Key].Name);
    snd_ctl_elem_id_set_numid(Id, Key + 1);
    *EventMask = SND_CTL_EVENT_MASK_VALUE;
    return 1;
}

int TlvCallback(snd_ctl_ext_t* Ext, snd_ctl_ext_key_t Key, int OpFlag, unsigned, unsigned* Tlv,
                unsigned Size) {
    if (OpFlag != 0) return -ENXIO;
    if (Key >= LayoutOf(Ext).Count || LayoutOf(Ext).Elements[Key].DbStep == 0) return -ENXIO;
    if (Size < 4 * sizeof(unsigned)) return -ENOMEM;
    const TElement& Element = LayoutOf(Ext).Elements[Key];
    Tlv[0] = SND_CTL_TLVT_DB_SCALE;
    Tlv[1] = 2 * sizeof(unsigned);
    Tlv[2] = static_cast<unsigned>(Element.DbMin);
    Tlv[3] = static_cast<unsigned>(Element.DbStep) | (Element.MuteAtMin ? 0x10000 : 0);
    return 0;
}

const snd_ctl_ext_callback_t Callbacks = [] {
    snd_ctl_ext_callback_t Table{};
    Table.close = Close;
    Table.elem_count = ElemCount;
    Table.elem_list = ElemList;
    Table.find_elem = FindElem;
    Table.get_attribute = GetAttribute;
    Table.get_integer_info = GetIntegerInfo;
    Table.get_enumerated_info = GetEnumeratedInfo;
    Table.get_enumerated_name = GetEnumeratedName;
    Table.read_integer = ReadInteger;
    Table.read_enumerated = ReadEnumerated;
    Table.write_integer = WriteInteger;
    Table.write_enumerated = WriteEnumerated;
    Table.subscribe_events = SubscribeEvents;
    Table.read_event = ReadEvent;
    return Table;
}();

}  // namespace

extern "C" SND_CTL_PLUGIN_DEFINE_FUNC(tarvik_test) {
    (void)root;
    const char* StatePath = nullptr;
    const char* LayoutName = "ac97";
    const char* HangPath = "";
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* Node = snd_config_iterator_entry(i);
        const char* Id;
        if (snd_config_get_id(Node, &Id) < 0) continue;
        if (std::strcmp(Id, "comment") == 0 || std::strcmp(Id, "type") == 0 || std::strcmp(Id, "hint") == 0)
            continue;
        if (std::strcmp(Id, "state") == 0 && snd_config_get_string(Node, &StatePath) >= 0) continue;
        if (std::strcmp(Id, "layout") == 0 && snd_config_get_string(Node, &LayoutName) >= 0) continue;
        if (std::strcmp(Id, "hang") == 0 && snd_config_get_string(Node, &HangPath) >= 0) continue;
        SNDERR("Unknown field %s", Id);
        return -EINVAL;
    }
    if (StatePath == nullptr) {
        SNDERR("tarvik_test needs a state file");
        return -EINVAL;
    }

    const TLayout* Chosen = nullptr;
    for (const TLayout& Layout : Layouts)
        if (std::strcmp(Layout.Name, LayoutName) == 0) Chosen = &Layout;
    if (Chosen == nullptr) {
        SNDERR("Unknown layout %s", LayoutName);
        return -EINVAL;
    }

    auto* Card = new TCard;
    Card->Ext.private_data = Card;
    Card->Layout = Chosen;
    Card->HangPath = HangPath;
    Card->StateFd = open(StatePath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    Card->WatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (Card->StateFd < 0 || Card->WatchFd < 0 ||
        inotify_add_watch(Card->WatchFd, StatePath, IN_MODIFY) < 0) {
        const int Error = -errno;
        Close(&Card->Ext);
        return Error;
    }
    flock(Card->StateFd, LOCK_EX);
    WriteValues(Card->StateFd, ReadValues(*Chosen, Card->StateFd));
    flock(Card->StateFd, LOCK_UN);

    snd_ctl_ext_t& Ext = Card->Ext;
    Ext.version = SND_CTL_EXT_VERSION;
    Ext.card_idx = 0;
    std::snprintf(Ext.id, sizeof Ext.id, "TarvikTest");
    std::snprintf(Ext.driver, sizeof Ext.driver, "tarvik_test");
    std::snprintf(Ext.name, sizeof Ext.name, "Tarvik Test Card");
    std::snprintf(Ext.longname, sizeof Ext.longname, "Tarvik Test Card (card-like test mixer)");
    std::snprintf(Ext.mixername, sizeof Ext.mixername, "%s", Chosen->MixerName);
    Ext.poll_fd = Card->WatchFd;
    Ext.callback = &Callbacks;
    Ext.tlv.c = TlvCallback;
    const int Error = snd_ctl_ext_create(&Ext, name, mode);
    if (Error < 0) {
        Close(&Ext);
        return Error;
    }
    *handlep = Ext.handle;
    return 0;
}

extern "C" {
SND_CTL_PLUGIN_SYMBOL(tarvik_test);
}
