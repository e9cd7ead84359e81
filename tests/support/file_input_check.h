// Loads bytes as a file read in the given pieces and as memory input, through
// the loader linked into the program, and checks that the two loads answer
// alike: the result, the out-parameters, the progress reports and, on
// success, every byte of the header and the bits; and the information loads,
// their results and the records they write (at an offset of 4 in a buffer).
// Shared by the fuzz target
// and the unit tests; POSIX only (the file is a memory file opened by its
// /proc path, and a returned handle is a malloc block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "loader/file/picture_from_file.h"

// data must hold size readable bytes, and size must fit in 32 bits. The
// broken rules, one per line; empty when the loads agree.
std::string CheckFileInput(const uint8_t* data, size_t size, const ReadPlan& pieces);
