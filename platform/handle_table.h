// The table behind each kind of handle (windows, GDI objects, device
// contexts): records owned by their 16-bit handle, and handles handed out
// in turn from a first one up to 0xFFFF and round again, so that a handle
// just freed is not given out again at once and a stale one finds nothing.
// Handles fit in 16 bits because the program passes them in a word.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

#include "platform/types.h"

template <typename Record>
class HandleTable {
 public:
  static constexpr std::size_t kSpace = 0x10000;   // every 16-bit handle

  // Handles from `first` (at least 1) to 0xFFFF; 0 is never one.
  explicit constexpr HandleTable(HANDLE first) : first_(first), next_(first) {}
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // The next handle, in turn, whose slot is empty; 0 when every slot is
  // taken. Nothing is stored: the caller fills the slot.
  HANDLE NextFree() {
    for (std::size_t tries = 0; tries < kSpace; ++tries) {
      const HANDLE h = next_;
      next_ = static_cast<HANDLE>(next_ == 0xFFFF ? first_ : next_ + 1);
      if (h != 0 && !slots_[h]) return h;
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

  // The next handle handed out is `first` again; the records stay.
  void Rewind() { next_ = first_; }

 private:
  std::array<std::unique_ptr<Record>, kSpace> slots_{};
  HANDLE first_;
  HANDLE next_;
};
