// Calling the plug-in's entries as a host does and reading what they return;
// shared by the unit tests (entries linked in) and the host-level tests
// (entries from the loaded webp.spha).
#pragma once

#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tools/plugin_library.h"
#include "tools/text.h"

// What a host leaves in the handle out-parameters before a picture call.
inline const HLOCAL StaleHeader = reinterpret_cast<HLOCAL>(static_cast<intptr_t>(0x5EED));
inline const HLOCAL StaleBits = reinterpret_cast<HLOCAL>(static_cast<intptr_t>(0xB175));

struct ProgressReport {
  int32_t numerator;
  int32_t denominator;
  intptr_t opaque;
  bool operator==(const ProgressReport& other) const {
    return numerator == other.numerator && denominator == other.denominator &&
           opaque == other.opaque;
  }
};

// Everything the host sees of one picture call.
struct PictureCall {
  int32_t result = 0;
  HLOCAL header = nullptr;
  HLOCAL bits = nullptr;
  std::vector<ProgressReport> progress;
  int32_t progress_answer = 0;  // what the callback returns to the plug-in
};

// The opaque value passed with every call; it must come back unchanged.
intptr_t ProgressOpaque(PictureCall* call);
int32_t RecordProgress(int32_t numerator, int32_t denominator, intptr_t opaque);

// The two reports a picture load makes once it holds its input.
std::vector<ProgressReport> BothReports(PictureCall* call);

enum class Entry { GetPicture, GetPreview };

// Calls GetPictureW/GetPreviewW (wide) or GetPicture/GetPreview (narrow) on a
// file path (UTF-8) or on bytes in memory; a memory size is passed as the
// host passes it, a 32-bit count.
PictureCall CallWithFile(const PluginEntries& plugin, Entry entry, bool wide,
                         const std::string& path);
PictureCall CallWithMemory(const PluginEntries& plugin, Entry entry, bool wide, const Bytes& bytes);
PictureCall CallWithMemory(const PluginEntries& plugin, Entry entry, bool wide, const uint8_t* data,
                           uint64_t size);

// The bitmap in a successful call's handles: its header must be 40 bytes of
// exactly what BitmapHeaderFor gives for it.
struct ReturnedBitmap {
  Bytes header;
  Bitmap bitmap;
};
ReturnedBitmap ReadReturnedBitmap(const PictureCall& call);

// Releases the handles a successful call returned.
void ReleaseHandles(PictureCall* call, void (*release)(HLOCAL));
