// A picture load from a file, read in pieces as far as its answer needs: a
// still picture is decoded while the file is read, straight into the bits
// handle, so that the load costs its read or its decode, whichever is
// longer, not both, and no byte behind its image chunk is read.
#pragma once

#include <cstdint>

#include "loader/file_info.h"
#include "loader/file_reading.h"
#include "protocol/host_types.h"

// How a picture load reads a file.
struct ReadPieces {
  uint32_t head;                        // the first read
  uint32_t most_before_decode;          // the most a later read adds while the headers are awaited
  uint32_t least_while_decoding;        // the least a read adds while the picture decodes
  uint32_t most_while_decoding;         // the most one read adds while it decodes
  uint32_t first_lossy_while_decoding;  // a lossy still's first read once it decodes
  // A steady clock's ticks, by which a read that waited for the medium is
  // told from one whose bytes were there; none: no read waits.
  int64_t (*clock)();
};

// The steady clock of the system, in ticks of its own.
int64_t SteadyTicks();

// The first read is the information load's head. A still's next read goes
// straight to where libwebp first reads its headers: for a lossless
// bitstream an eighth of its image chunk, for a lossy one its first
// partition (every macroblock's modes, a third of a large photo), so that a
// medium reading ahead by what was last asked reads on while the decode
// starts. Then each read adds a sixteenth of the image chunk, 64 KiB to
// 2 MiB: few enough updates that the rows libwebp's lossless decoder redoes
// at each (up to 8) cost little, small enough that a decode about as fast as
// the medium does not wait long for a piece whose first bytes it could
// decode. A lossy still's reads start at 4 KiB (a macroblock's most) and
// double to that, as its decoder resumes at the macroblock where its bytes
// ran out and decodes nothing from the first partition alone. Toward the
// image's end the reads shrink, to at most half of what remains and at least
// 64 KiB, so that little of the decode is left once the last byte is in; to
// a sixth once a read has waited for the medium.
inline constexpr ReadPieces DefaultReadPieces = {InfoHeadSize, 64 * 1024, 64 * 1024,
                                                 2048 * 1024,  4 * 1024,  SteadyTicks};

// Opens the file at path and reads its head; the size bound and the failures
// are a whole-file read's. On failure nothing is held.
ResultCode StartPictureRead(const char16_t* path, const ReadPieces& pieces, FileReading* reading);

// Reads on as far as the answer needs and answers as the load of all the
// file's bytes from memory would. A still picture is read to the end of its
// image chunk and decoded while it is read, into handles sized once libwebp
// has read its headers; an animation is read to its RIFF chunk's end, a bare
// bitstream whole. What the sizes alone decide (a RIFF or image chunk that
// claims more than the file holds) is answered without reading on. Only a
// still that does not decode from its own chunk is answered from the whole
// file: libwebp's decoder then reads on into the bytes behind it. The file is
// closed as soon as the last byte needed is read, before the decode of what
// remains; its bytes stay in reading->read.
ResultCode PictureWhileReading(FileReading* reading, const ReadPieces& pieces,
                               HLOCAL* header_handle, HLOCAL* bits_handle);
