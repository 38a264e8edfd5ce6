// Writing the programs' files whole or not at all, for the front ends: the
// platform's atomic writer (see uAtomicFile.h), the one way either front end
// writes a file.
#pragma once

#include "uAtomicFile.h"

using platform::TAtomicFileWriter;
using platform::WriteFileAtomically;
