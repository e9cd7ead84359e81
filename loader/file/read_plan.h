// How a picture load reads a file: the sizes of its reads, and the pieces a
// still is read in while it decodes, from how long its reads and updates
// take.
#pragma once

#include <cstdint>

#include "loader/file/file_reader.h"

// How a picture load reads a file, every size a count of bytes.
struct ReadPlan {
  uint32_t head;                   // the first read
  uint32_t least_header_step;      // the least a read adds once the headers are late
  uint32_t least_piece;            // the least a read adds while the picture decodes
  uint32_t largest_planned_piece;  // the planned piece's most (one grown may reach twice this)
  uint32_t first_lossy_piece;      // a lossy still's first piece once it decodes
  // The most one read asks for while an animation's frame headers are looked
  // at, the bytes between them read through (the reads after a move ask for
  // a head's size): the window they are read into.
  uint32_t most_skimmed;
  // A steady clock's ticks, by which the load tells how long its reads and
  // updates take; none: they all take no time.
  int64_t (*clock)();
};

// The steady clock of the system, in ticks of its own.
int64_t SteadyTicks();

// The plan of a picture load from a file:
// - The first read is the head, HeadReadSize, which holds the headers of
//   most files.
// - Then the still's own chunks are gathered, and the next read goes
//   straight to where libwebp first reads the still's headers
//   (HeadersReadableAt): for a lossless bitstream an eighth of its image
//   chunk, for a lossy one its first partition (every macroblock's modes, a
//   third of a large photo), in one piece, so that a medium reading ahead by
//   what was last asked reads on while the decode starts.
// - Headers that are not read there are late: libwebp's lossless decoder
//   cannot resume its headers, and every update reads them afresh. So each
//   read then adds an eighth of what is held, at least the least header
//   step, at most as much again: headers of any size are read at most about
//   18 times, in all some 9 times their cost.
// - Once the headers are read, the still decodes while it is read, in the
//   pieces DecodingPieces gives.
// - An animation's frame headers are looked at through a window whose reads
//   start at the head's size after a move and double, up to the most
//   skimmed, while they read on (GapPlan decides between the two); its
//   first frame's own chunks are read whole as they pass. A bare bitstream
//   is read to the file's end in one go.
// Whatever it asks, the file reader splits a read into calls of at most
// MostReadAtOnce, the largest last.
inline constexpr ReadPlan DefaultReadPlan = {HeadReadSize, 64 * 1024, 64 * 1024, 2048 * 1024,
                                             4 * 1024,     256 * 1024, SteadyTicks};

// What the bytes held are to reach with the next read while the headers
// are awaited, where libwebp first reads them at headers_at and the load
// reads no further than end.
uint32_t HeldAfterHeaderRead(const ReadPlan& plan, uint32_t held, uint32_t headers_at,
                             uint32_t end);

// The pieces a still is read in while it decodes, each read after an
// update:
// - Each is a sixteenth of the image chunk, the planned piece: few enough
//   updates that the rows libwebp's lossless decoder redoes at each (up to
//   8) cost little, small enough that a decode about as fast as the medium
//   does not wait long for a piece whose first bytes it could decode.
// - A lossy still's pieces start at the first lossy piece (a macroblock's
//   most) and double up to the plan: its decoder resumes at the macroblock
//   where its bytes ran out and decodes nothing from the first partition
//   alone.
// - Toward the end they shrink to half of what remains, at least the least
//   piece, so that little of the decode is left once the last byte is in.
// - Once a read has waited for the medium (it took over an eighth of the
//   update before it; one whose bytes are there copies them in a sixteenth
//   or less), the decode keeps up with the medium, waits for each piece and
//   decodes it only once all of it is in: toward the end the pieces then
//   shrink to a sixth of what remains, each about as long to arrive as the
//   one before it takes to decode.
// - A lossless still whose first update took over 1.25 times as long as
//   the reading of its headers is on a medium faster than its decode by
//   about that ratio (the system's cache, a fast disk): until a read
//   waits, its pieces grow from the plan by that ratio, at most doubling,
//   up to twice the most while decoding, and the last takes what remains,
//   so that its decoder redoes rows at fewer updates than some twenty. The
//   medium reads on while a piece decodes, so the next, that much larger,
//   is there when it is asked for. The ratio errs low: the headers'
//   reading includes their decode. On a medium about as fast as the
//   decode, pieces that grew would keep it waiting for bytes it could have
//   decoded.
class DecodingPieces {
 public:
  // chunk_size: the image chunk's; headers_ticks: how long the reading of
  // the headers took.
  DecodingPieces(const ReadPlan& plan, uint32_t chunk_size, bool lossy, int64_t headers_ticks);

  // An update took ticks.
  void Updated(int64_t ticks);
  // What the next read adds, where remaining bytes are left to read.
  uint32_t Next(uint32_t remaining);
  // That read took ticks.
  void Read(int64_t ticks);

 private:
  const ReadPlan& plan_;
  const uint32_t planned_;
  const bool lossy_;
  const int64_t headers_ticks_;
  uint32_t piece_;
  int64_t last_update_ = 0;
  bool first_update_ = true;
  uint32_t growth_ = 0;  // sixteenths by which the pieces grow; 0: they do not
  bool keeping_up_ = false;
};
