// Read plans for the tests of a file load read in pieces: every read a
// single byte, so that each boundary in the file is met; and small sizes of
// no common factor, so that the reads end at other offsets than the shipped
// plan's.
#pragma once

#include "loader/file/read_plan.h"

inline constexpr ReadPlan EveryByte = {1, 1, 1, 1, 1, 1, nullptr};
inline constexpr ReadPlan Uneven = {7, 13, 3, 64, 5, 11, nullptr};
