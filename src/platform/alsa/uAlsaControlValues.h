// Reading and writing the ALSA state behind one control of the meter, and
// turning it into the meter's values and back.
//
// The raw state of a control: volumes and switches one value per channel of
// the line (switch 1 = on), an enumeration the item of every ALSA channel, a
// group of exclusive capture switches one switch per item.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "uAlsaMixerLayout.h"

namespace platform::alsa {

using TRawValues = std::vector<long>;

// Negative ALSA error codes on failure.
int ReadRaw(const TAlsaControl& Control, TRawValues& Raw);
int WriteRaw(const TAlsaControl& Control, const TRawValues& Raw);

// What one control remembers of the levels it was read and written at, so
// that a volume reads back what was written while the element still holds
// the step it was mapped to, and a level read earlier writes back the very
// step it was read from (a saved value given back restores the element
// exactly).
class TLevelMemory {
  public:
    std::uint32_t Level(std::size_t Channel, const TVolumeScale& Scale, long Raw);
    long Raw(std::size_t Channel, const TVolumeScale& Scale, std::uint32_t Level);

  private:
    struct TChannel {
        bool Written = false;
        std::uint32_t WrittenLevel = 0;
        long WrittenRaw = 0;
        std::map<std::uint32_t, long> Seen;  // levels read, and the step each was read from
    };
    TChannel& At(std::size_t Channel);
    std::vector<TChannel> FChannels;
};

// The meter's values of a control (ValueChannels() x ValueItems()) from its
// raw state, and the raw state that a write of Values leaves, starting from
// the current one. ToRaw returns false for values the control cannot take.
std::vector<DWORD> ToLevels(const TAlsaControl& Control, const TRawValues& Raw, TLevelMemory& Memory);
bool ToRaw(const TAlsaControl& Control, const std::vector<DWORD>& Values, TLevelMemory& Memory,
           TRawValues& Raw);

}  // namespace platform::alsa
