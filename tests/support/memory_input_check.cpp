// The rules any memory input must keep, checked on one input.
#include "tests/support/memory_input_check.h"

#include <malloc.h>
#include <webp/decode.h>

#include <cstring>
#include <vector>

#include "plugin/exports.h"
#include "tests/support/host_calls.h"
#include "tools/little_endian.h"

namespace {

// Runs one input through the information, picture and detection entries and notes each broken rule
// as a line of text instead of stopping. CheckMemoryInput owns the flow: the checks share one
// MemoryInputOutcome, which holds the results and sizes that later checks compare, and one Checker
// that appends to its violations. Out-parameters and the record are filled with stale marks before
// a call, so that an untouched value can be told from a written one. libwebp's own WebPGetFeatures
// serves as the reference for what must be accepted.
constexpr size_t SignatureSize = 12;       // what detection reads at a head pointer
constexpr uint8_t StaleRecordByte = 0xAB;  // fills the record before a call

struct Progress {
  int reports = 0;
  bool in_order = true;  // (0, 100) then (100, 100)
};

// The first report must be (0, 100) and the second (100, 100); a third finds reports at 2 and
// clears in_order. Too few reports leave in_order true, so the caller must check the count as
// well.
int32_t RecordProgress(int32_t numerator, int32_t denominator, intptr_t opaque) {
  auto* progress = reinterpret_cast<Progress*>(opaque);
  const int32_t expected = progress->reports == 0 ? 0 : 100;
  if (progress->reports > 1 || numerator != expected || denominator != 100) {
    progress->in_order = false;
  }
  ++progress->reports;
  return 1;  // a host asking to stop, which must not stop the load
}

class Checker {
 public:
  explicit Checker(MemoryInputOutcome* outcome) : outcome_(outcome) {}
  // A broken rule does not end the check, so callers must return by themselves before they read
  // through a pointer or size that has just failed.
  void Expect(bool holds, const char* rule) {
    if (!holds) outcome_->violations.append(rule).push_back('\n');
  }

 private:
  MemoryInputOutcome* outcome_;
};

// The returned header and bits, against each other and against the rules of
// a bottom-up BI_RGB bitmap with 4-byte-aligned rows and zeroed padding.
void CheckBitmap(HLOCAL header_handle, HLOCAL bits_handle, MemoryInputOutcome* outcome,
                 Checker* check) {
  check->Expect(header_handle != nullptr && bits_handle != nullptr, "success with a null handle");
  if (header_handle == nullptr || bits_handle == nullptr) return;
  // malloc_usable_size may be more than was asked for, so it serves only as a lower bound.
  check->Expect(malloc_usable_size(header_handle) >= 40, "the header block is under 40 bytes");
  const auto* header = static_cast<const uint8_t*>(header_handle);
  // Stored before the rules are judged, so the outcome shows the header's values even where they
  // break one.
  outcome->width = static_cast<int32_t>(ReadLittleEndian32(header + 4));
  outcome->height = static_cast<int32_t>(ReadLittleEndian32(header + 8));
  outcome->bit_count = static_cast<int32_t>(ReadLittleEndian(header + 14, 2));
  check->Expect(ReadLittleEndian32(header) == 40, "biSize is not 40");
  check->Expect(outcome->width > 0 && outcome->height > 0, "width or height not positive");
  check->Expect(ReadLittleEndian(header + 12, 2) == 1, "biPlanes is not 1");
  check->Expect(outcome->bit_count == 24 || outcome->bit_count == 32, "biBitCount not 24 or 32");
  check->Expect(ReadLittleEndian32(header + 16) == 0, "biCompression is not BI_RGB");
  // 3780 pixels per metre is 96 dpi rounded up (96 / 0.0254 = 3779.5), the density CheckInfo
  // expects.
  check->Expect(ReadLittleEndian32(header + 24) == 3780 && ReadLittleEndian32(header + 28) == 3780,
                "resolution is not 3780 pixels per metre");
  check->Expect(ReadLittleEndian32(header + 32) == 0 && ReadLittleEndian32(header + 36) == 0,
                "a colour table is claimed");
  // The arithmetic below converts to unsigned, where a negative size would become a huge one.
  if (outcome->width <= 0 || outcome->height <= 0 ||
      (outcome->bit_count != 24 && outcome->bit_count != 32)) {
    return;
  }
  const uint64_t row_size = static_cast<uint64_t>(outcome->width) * (outcome->bit_count / 8);
  // Rounds up to a multiple of 4: 5 pixels at 24 bits are 15 bytes, (15 + 3) & ~3 gives 16, and
  // one byte is padding. At 32 bits a row has none.
  const uint64_t stride = (row_size + 3) & ~uint64_t{3};
  // Kept in 64 bits, so that a product over 4 GiB differs from the 32-bit biSizeImage instead of
  // wrapping round to match it.
  const uint64_t image_size = stride * static_cast<uint64_t>(outcome->height);
  check->Expect(ReadLittleEndian32(header + 20) == image_size,
                "biSizeImage is not height x stride");
  check->Expect(malloc_usable_size(bits_handle) >= image_size,
                "the bits block is smaller than the image size");
  // The padding loop reads up to image_size and would run past a smaller block.
  if (malloc_usable_size(bits_handle) < image_size) return;
  const auto* bits = static_cast<const uint8_t*>(bits_handle);
  bool padding_zero = true;
  for (uint64_t row = 0; row < static_cast<uint64_t>(outcome->height) && padding_zero; ++row) {
    for (uint64_t at = row * stride + row_size; at < (row + 1) * stride; ++at) {
      padding_zero = padding_zero && bits[at] == 0;
    }
  }
  check->Expect(padding_zero, "row padding is not zero");
}

void CheckPicture(const uint8_t* data, size_t size, MemoryInputOutcome* outcome, Checker* check) {
  HLOCAL header = StaleHeader;
  HLOCAL bits = StaleBits;
  Progress progress;
  // A size of 2 GiB or more arrives as a negative int32_t with the same 32 bits.
  outcome->picture_result =
      GetPictureW(reinterpret_cast<const char16_t*>(data), static_cast<int32_t>(size), MemoryFlag,
                  &header, &bits, RecordProgress, reinterpret_cast<intptr_t>(&progress));
  const int32_t result = outcome->picture_result;
  check->Expect(result == Success || result == BrokenData || result == OutOfMemory,
                "the picture result is not 0, 3 or 4");
  // Asked whatever the result: broken data and a lack of memory owe both reports too.
  check->Expect(progress.reports == 2 && progress.in_order,
                "progress is not (0, 100) then (100, 100)");
  if (result == Success) {
    // The bitmap has to be read before its two handles are released.
    CheckBitmap(header, bits, outcome, check);
    LocalFree(header);
    LocalFree(bits);
  } else if (result == OutOfMemory) {
    // Either a handle could not be had, or libwebp ran out of memory.
    const bool handle_failed = header == nullptr && (bits == nullptr || bits == StaleBits);
    check->Expect(handle_failed || (header == StaleHeader && bits == StaleBits),
                  "OutOfMemory left the out-parameters otherwise than the rule says");
  } else {
    check->Expect(header == StaleHeader && bits == StaleBits,
                  "a failure touched the handle out-parameters");
  }
}

void CheckInfo(const uint8_t* data, size_t size, MemoryInputOutcome* outcome, Checker* check) {
  PictureInfoRecord stale;
  // memset also fills the alignment gap, which the byte checks and whole-record comparisons below
  // look at.
  memset(&stale, StaleRecordByte, sizeof stale);
  // A reference into the outcome, so that CheckAgreement finds the record there afterwards.
  PictureInfoRecord& record = outcome->record;
  record = stale;
  outcome->info_result = GetPictureInfoW(reinterpret_cast<const char16_t*>(data),
                                         static_cast<int32_t>(size), MemoryFlag, &record);
  const int32_t result = outcome->info_result;
  check->Expect(result == Success || result == BrokenData || result == OutOfMemory,
                "the information result is not 0, 3 or 4");
  if (result == Success) {
    check->Expect(record.left == 0 && record.top == 0, "the position is not 0, 0");
    check->Expect(record.width > 0 && record.height > 0,
                  "information width or height not positive");
    check->Expect(record.x_density == 96 && record.y_density == 96, "the density is not 96 dpi");
    check->Expect(record.colour_depth == 24 || record.colour_depth == 32,
                  "the information depth is not 24 or 32");
    check->Expect(record.info == nullptr, "the information handle is not null");
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    check->Expect(bytes[22] == StaleRecordByte && bytes[23] == StaleRecordByte,
                  "the record's alignment gap was written");
  } else {
    check->Expect(memcmp(&record, &stale, sizeof record) == 0, "a failure touched the record");
  }

  // The answer is libwebp's own: the gate, then WebPGetFeatures on all the
  // bytes, which the loader follows through the headers alone.
  WebPBitstreamFeatures features;
  // The size test comes first, so neither memcmp reads past a short input.
  const bool signed_webp =
      size >= 20 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WEBP", 4) == 0;
  const bool accepted = signed_webp && WebPGetFeatures(data, size, &features) == VP8_STATUS_OK;
  // Stricter than the list of codes above: OutOfMemory breaks this rule whether or not libwebp
  // accepts the bytes.
  check->Expect(result == (accepted ? Success : BrokenData),
                "the information's result is not libwebp's");
  // features is read only where WebPGetFeatures succeeded and so filled it.
  if (accepted && result == Success) {
    check->Expect(record.width == features.width && record.height == features.height &&
                      record.colour_depth == (features.has_alpha ? 32 : 24),
                  "the information is not what WebPGetFeatures says");
  }

  // The narrow entry passes memory input on unchanged: the same answer.
  PictureInfoRecord narrow = stale;
  const int32_t narrow_result = GetPictureInfo(reinterpret_cast<const char*>(data),
                                               static_cast<int32_t>(size), MemoryFlag, &narrow);
  check->Expect(narrow_result == result && memcmp(&narrow, &record, sizeof record) == 0,
                "GetPictureInfo and GetPictureInfoW disagree");
}

void CheckDetection(const uint8_t* data, size_t size, MemoryInputOutcome* outcome, Checker* check) {
  // Detection reads the first 12 bytes at the head: a shorter input is
  // padded with zeros in a block of exactly 12.
  std::vector<uint8_t> padded;
  const uint8_t* head = data;
  if (size < SignatureSize) {
    padded.assign(SignatureSize, 0);
    // An empty input may come with a null pointer, which memcpy must not be given even for no
    // bytes. An input of 5 bytes is followed by 7 zeros.
    if (size != 0) memcpy(padded.data(), data, size);
    head = padded.data();
  }
  const auto head_value = reinterpret_cast<uintptr_t>(head);
  // The head pointer travels as an integer with no length beside it, hence the padding above.
  const int32_t wide = IsSupportedW(nullptr, head_value);
  const int32_t narrow = IsSupported(nullptr, head_value);
  check->Expect(wide == 0 || wide == 1, "IsSupportedW is not 0 or 1");
  check->Expect(narrow == wide, "IsSupported and IsSupportedW disagree on a head");
  // Checked one way only: twelve bytes may look right to detection while the loader refuses what
  // follows them.
  if (outcome->info_result == Success) {
    check->Expect(wide == 1, "the loader accepts what detection refuses");
  }
}

// A picture is the still itself or an animation's first frame, which lies
// within the canvas; its depth follows the still's features.
void CheckAgreement(const uint8_t* data, size_t size, const MemoryInputOutcome& outcome,
                    Checker* check) {
  if (outcome.picture_result != Success) return;
  check->Expect(outcome.info_result == Success, "a picture for data the information refuses");
  if (outcome.info_result != Success) return;
  WebPBitstreamFeatures features;
  const bool animated =
      WebPGetFeatures(data, size, &features) == VP8_STATUS_OK && features.has_animation;
  // A 32 x 24 first frame on a 64 x 48 canvas passes. Depth is compared for stills only.
  if (animated) {
    check->Expect(outcome.width <= outcome.record.width && outcome.height <= outcome.record.height,
                  "the first frame is larger than the canvas");
  } else {
    check->Expect(outcome.width == outcome.record.width && outcome.height == outcome.record.height,
                  "a still's bitmap and information sizes differ");
    check->Expect(outcome.bit_count == outcome.record.colour_depth,
                  "a still's bitmap and information depths differ");
  }
}

}  // namespace

MemoryInputOutcome CheckMemoryInput(const uint8_t* data, size_t size) {
  MemoryInputOutcome outcome;
  Checker check(&outcome);
  // Must run before CheckDetection and CheckAgreement, which read info_result; CheckAgreement also
  // needs what CheckPicture stored.
  CheckInfo(data, size, &outcome, &check);
  CheckPicture(data, size, &outcome, &check);
  CheckDetection(data, size, &outcome, &check);
  CheckAgreement(data, size, outcome, &check);
  return outcome;
}
