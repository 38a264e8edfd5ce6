// The two sides of a run: the output that plays and the input that records.
#pragma once

enum class TChainSide { Output, Input };
