// The mixer description file: every mixer of the machine with its
// destination lines, their sources and the controls of each line, one line of
// text per item, CRLF line ends. The file is rewritten at each call.
#pragma once

#include <string>

#include "uCommon.h"

// The description as text. A mixer query that fails ends it early,
// without its end line.
std::string MixerDescription();

// Writes the description into FileName in one piece (see
// platform::WriteFileAtomically). A file that cannot be written is reported
// through OnMessage (Ok false) with the system's reason, the old file left
// whole, and does not stop the caller; the result says whether it was written.
bool SaveMixerToFile(const std::string& FileName, const TMessageCallback& OnMessage = {});
