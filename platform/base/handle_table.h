// The table behind each kind of handle (windows, GDI objects, device
// contexts): records owned by their 16-bit handle, and handles handed out
// in turn from a first one up to 0xFFFF and round again, so that a handle
// just freed is not given out again at once and a stale one finds nothing.
// Handles fit in 16 bits because the program passes them in a word.
//
// A table starts all zero (the first handle is a template argument and the
// turn counts from it), so it sits in .bss: its 512 KB of slots cost no
// memory until records fill them, and nothing in the executable file.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "platform/types.h"

// Handles from `kFirst` (at least 1) to 0xFFFF; 0 is never one.
template <typename Record, HANDLE kFirst>
class HandleTable {
 public:
  static_assert(kFirst >= 1, "handle 0 is never handed out");
  static constexpr std::size_t kSpace = 0x10000;   // every 16-bit handle

  constexpr HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // The next handle, in turn, whose slot is empty; 0 when every slot is
  // taken. Nothing is stored: the caller fills the slot.
  HANDLE NextFree() {
    constexpr std::size_t kTurns = kSpace - kFirst;
    for (std::size_t tries = 0; tries < kTurns; ++tries) {
      const auto h = static_cast<HANDLE>(kFirst + turn_);
      turn_ = static_cast<HANDLE>(turn_ + 1 == kTurns ? 0 : turn_ + 1);
      if (!slots_[h]) return h;
    }
    return 0;
  }

  // The slot of handle h (any 16-bit value; the slot of 0 stays empty).
  std::unique_ptr<Record>& operator[](HANDLE h) { return slots_[h]; }
  // The record of h, or null for 0 and for a free handle.
  Record* Find(HANDLE h) const { return h == 0 ? nullptr : slots_[h].get(); }

  // Every slot, for a walk over all records (empty ones included).
  auto begin() { return slots_.begin(); }
  auto end() { return slots_.end(); }

  // The next handle handed out is `kFirst` again; the records stay.
  void Rewind() { turn_ = 0; }

 private:
  std::array<std::unique_ptr<Record>, kSpace> slots_{};
  HANDLE turn_ = 0;   // the next handle is kFirst + turn_
};
