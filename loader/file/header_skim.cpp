// Looking at an animation's frame headers through a window that reads on or moves.
#include "loader/file/header_skim.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

HeaderSkim::HeaderSkim(FileReader* reader, const ReadPlan& plan, uint32_t end)
    : ContainerBytes(LookThrough, reader->size()),
      reader_(reader),
      plan_(plan),
      end_(end),
      goal_(plan.head) {}

HeaderSkim::~HeaderSkim() {
  if (window_ != nullptr) HeapFree(GetProcessHeap(), 0, window_);
}

const uint8_t* HeaderSkim::LookThrough(ContainerBytes* bytes, uint32_t offset, uint32_t count) {
  return static_cast<HeaderSkim*>(bytes)->LookAt(offset, count);
}

const uint8_t* HeaderSkim::LookAt(uint32_t offset, uint32_t count) {
  look_failure_ = Success;
  size_ = reader_->size();
  if (offset > size_ || count > size_ - offset) return nullptr;  // the file was found shorter
  if (const uint8_t* held = reader_->HeldAt(offset, count)) return held;
  const uint32_t window_end = window_at_ + window_size_;
  if (offset >= window_at_ && uint64_t{offset} + count <= window_end) {
    return window_ + (offset - window_at_);
  }
  if (!MakeWindow()) {
    look_failure_ = OutOfMemory;
    return nullptr;
  }
  // A look that begins in the window keeps what the window holds of it and
  // reads on; one past the window reads on through the gap or moves over
  // it. Reading on, the reads grow, up to the window's room; after a move
  // they ask for a head again.
  if (offset > reader_->position() && reader_->WantsATimedRead()) {
    // A piece of the gap, read to time the medium before a move is weighed.
    look_failure_ = ReadThroughTo(std::min(offset, reader_->position() + goal_));
    if (look_failure_ != Success) return nullptr;
  }
  uint32_t kept = 0;
  const uint32_t position = reader_->position();
  const uint32_t held_to = window_at_ + window_size_;
  if (offset >= window_at_ && offset < held_to && held_to == position) {
    kept = held_to - offset;
    memmove(window_, window_ + (offset - window_at_), kept);
    goal_ = std::min(2 * goal_, capacity_);
  } else if (offset >= position && reader_->ReadThrough(offset - position)) {
    look_failure_ = ReadThroughTo(offset);
    goal_ = std::min(2 * goal_, capacity_);
  } else {
    goal_ = plan_.head;
  }
  if (look_failure_ == Success) look_failure_ = Fill(offset, kept, std::max(count, goal_));
  size_ = reader_->size();
  if (look_failure_ != Success || window_size_ < count) return nullptr;
  return window_;
}

ResultCode HeaderSkim::KeepHeld(uint32_t offset) {
  const uint32_t held = reader_->HeldFrom(offset);
  if (held == 0) return Success;
  if (!MakeWindow()) return OutOfMemory;
  window_at_ = offset;
  window_size_ = std::min(held, capacity_);
  memcpy(window_, reader_->HeldAt(offset, window_size_), window_size_);
  return Success;
}

// The window's room, once.
bool HeaderSkim::MakeWindow() {
  if (window_ != nullptr) return true;
  // No look needs more than the bytes it may fall in.
  capacity_ = std::min(std::max({plan_.most_skimmed, plan_.head, MostLookedAtOnce}),
                       std::max(end_, MostLookedAtOnce));
  window_ = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, capacity_));
  return window_ != nullptr;
}

// Reads the bytes from the file's position to offset, a window at a time,
// keeping none of them.
ResultCode HeaderSkim::ReadThroughTo(uint32_t offset) {
  window_size_ = 0;
  while (reader_->position() < offset) {
    const uint32_t at = reader_->position();
    const uint32_t piece = std::min(offset - at, capacity_);
    uint32_t delivered = 0;
    const ResultCode read = reader_->ReadInto(at, piece, window_, &delivered);
    if (read != Success || delivered < piece) return read;
  }
  return Success;
}

// The window from offset on: the kept bytes already at its start, then the
// rest of want bytes read, no further than the end of what the looks fall
// in, or fewer where the file ends first.
ResultCode HeaderSkim::Fill(uint32_t offset, uint32_t kept, uint32_t want) {
  window_at_ = offset;
  window_size_ = kept;
  const uint32_t limit = std::min(end_, reader_->size());
  const uint32_t most = std::min(want, limit > offset ? limit - offset : 0);
  if (most <= kept) return Success;
  uint32_t delivered = 0;
  const ResultCode read = reader_->ReadInto(offset + kept, most - kept, window_ + kept, &delivered);
  if (read == Success) window_size_ = kept + delivered;
  return read;
}
