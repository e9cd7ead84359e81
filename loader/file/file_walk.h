// The container walk over a file read as it looks, started again on the
// shorter file where a read finds the file shorter than it was.
#pragma once

#include <webp/decode.h>

#include "loader/container_walk.h"
#include "loader/file/file_reader.h"
#include "protocol/host_types.h"

// The gate and WebPGetFeatures's answer for the whole of the open file, as
// the bytes libwebp looks at and the file's size decide them: Success with
// *features and *layout; BrokenData where the gate or libwebp refuses the
// file; a look's failure. A walk that finds the file shorter starts again,
// also where it went on to an answer without the bytes it missed: that
// answer is for a size the file no longer has.
ResultCode WalkFile(FileReader* reader, WebPBitstreamFeatures* features, ContainerLayout* layout);
