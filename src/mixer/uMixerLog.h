// The mixer description file: every mixer of the machine with its
// destination lines, their sources and the controls of each line, one line of
// text per item, CRLF line ends. The file is rewritten at each call.
#pragma once

#include <string>

#include "uCommon.h"

// Writes the description into FileName. A file that cannot be created or
// written is reported through OnMessage (Ok false) and does not stop the
// caller. A mixer query that fails ends the
// description early, without its end line.
void SaveMixerToFile(const std::string& FileName, const TMessageCallback& OnMessage = {});
