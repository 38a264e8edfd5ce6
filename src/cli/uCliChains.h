// The output and input chains of a command that plays and records, made
// with their failures reported as one line each.
#pragma once

#include <memory>

#include "uCliLog.h"
#include "uSignalIn.h"
#include "uSignalOut.h"

// Makes both chains, logging to Log; false (reported: "no usable output
// device ...") when either could not be made.
bool MakeChains(TCliLog& Log, std::unique_ptr<TSignalOut>& SignalOut, std::unique_ptr<TSignalIn>& SignalIn);
