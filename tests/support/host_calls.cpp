// The host's side of the picture calls, and reading what they return.
#include "tests/support/host_calls.h"

#include <cstring>

#include "tools/little_endian.h"

namespace {

// Handles are movable blocks: lock them to read them.
const uint8_t* Lock(HLOCAL handle) {
#ifdef _WIN32
  // LocalLock turns the handle into an address that holds until the matching LocalUnlock, so
  // callers copy what they need in between.
  return static_cast<const uint8_t*>(LocalLock(handle));
#else
  return static_cast<const uint8_t*>(handle);  // the handle is the address
#endif
}

void Unlock(HLOCAL handle) {
#ifdef _WIN32
  LocalUnlock(handle);
#else
  (void)handle;
#endif
}

// The one path to the four picture entries. The source is untyped because it may be a path or
// picture bytes, as the flag says; the cast only satisfies the entry's signature, and wide must
// match the encoding of a path.
PictureCall Call(const PluginEntries& plugin, Entry entry, bool wide, const void* source,
                 int32_t size, uint32_t flag) {
  PictureCall call;
  // The markers let a test see whether a failing call wrote to its out-parameters.
  call.header = StaleHeader;
  call.bits = StaleBits;
  const intptr_t opaque = ProgressOpaque(&call);
  if (wide) {
    auto function = entry == Entry::GetPicture ? plugin.GetPictureW : plugin.GetPreviewW;
    call.result = function(static_cast<const char16_t*>(source), size, flag, &call.header,
                           &call.bits, RecordProgress, opaque);
  } else {
    auto function = entry == Entry::GetPicture ? plugin.GetPicture : plugin.GetPreview;
    call.result = function(static_cast<const char*>(source), size, flag, &call.header, &call.bits,
                           RecordProgress, opaque);
  }
  return call;
}

}  // namespace

intptr_t ProgressOpaque(PictureCall* call) { return reinterpret_cast<intptr_t>(call); }

int32_t RecordProgress(int32_t numerator, int32_t denominator, intptr_t opaque) {
  auto* call = reinterpret_cast<PictureCall*>(opaque);
  // The opaque value is stored as received, so that comparing with BothReports also checks that it
  // came back unchanged.
  call->progress.push_back({numerator, denominator, opaque});
  // Call starts from a fresh PictureCall, so calls made through it always answer 0; another answer
  // needs a PictureCall set up by the test and passed as the opaque value.
  return call->progress_answer;
}

std::vector<ProgressReport> BothReports(PictureCall* call) {
  return {{0, 100, ProgressOpaque(call)}, {100, 100, ProgressOpaque(call)}};
}

PictureCall CallWithFile(const PluginEntries& plugin, Entry entry, bool wide,
                         const std::string& path) {
  // The narrow entries get the path's bytes as they are; only the wide ones need the conversion to
  // UTF-16.
  if (!wide) return Call(plugin, entry, false, path.c_str(), 0, FileFlag);
  const std::u16string wide_path = Utf16(path);
  return Call(plugin, entry, true, wide_path.c_str(), 0, FileFlag);
}

PictureCall CallWithMemory(const PluginEntries& plugin, Entry entry, bool wide,
                           const Bytes& bytes) {
  return CallWithMemory(plugin, entry, wide, bytes.data(), bytes.size());
}

PictureCall CallWithMemory(const PluginEntries& plugin, Entry entry, bool wide, const uint8_t* data,
                           uint64_t size) {
  // The size keeps its low 32 bits, then has them read as signed: 0x80000000 arrives as
  // -2147483648, and 2^32 + 5 as 5.
  return Call(plugin, entry, wide, data, static_cast<int32_t>(static_cast<uint32_t>(size)),
              MemoryFlag);
}

// Works only on a successful call whose handles are not yet released; it copies everything out, so
// the result outlives them.
ReturnedBitmap ReadReturnedBitmap(const PictureCall& call) {
  ReturnedBitmap returned;
  const uint8_t* header = Lock(call.header);
  returned.header.assign(header, header + 40);
  // Width and height are signed fields, so stored bytes FF FF FF FF read as -1, not 4294967295.
  returned.bitmap.width = static_cast<int32_t>(ReadLittleEndian32(header + 4));
  returned.bitmap.height = static_cast<int32_t>(ReadLittleEndian32(header + 8));
  returned.bitmap.bit_count = static_cast<int>(ReadLittleEndian(header + 14, 2));
  // Taken while the header is still locked, since it sets how many bytes are copied from the bits.
  // A 24-bit picture of 3 x 2 has rows of 9 bytes padded to 12, so 24 in all.
  const uint32_t image_size = ReadLittleEndian32(header + 20);
  Unlock(call.header);
  const uint8_t* bits = Lock(call.bits);
  returned.bitmap.bits.assign(bits, bits + image_size);
  Unlock(call.bits);
  return returned;
}

// The release function comes from the caller, which must pass one that suits the handles. Both are
// then nulled so that the freed values cannot be used again through this call.
void ReleaseHandles(PictureCall* call, void (*release)(HLOCAL)) {
  release(call->header);
  release(call->bits);
  call->header = call->bits = nullptr;
}
