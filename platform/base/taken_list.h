// A list of work taken whole to be walked: what is added to the list
// meanwhile waits there for the next walk, and once the walk is over the
// list gets the room back. Lists walked every display frame would else
// allocate once a frame, which shows at the line rate.
#pragma once

#include <vector>

template <typename T>
class TakenList {
 public:
  explicit TakenList(std::vector<T>& from) : from_(from) { items_.swap(from_); }
  ~TakenList() {
    items_.clear();
    if (from_.empty()) from_.swap(items_);
  }
  TakenList(const TakenList&) = delete;
  TakenList& operator=(const TakenList&) = delete;

  std::vector<T>& items() { return items_; }

 private:
  std::vector<T>& from_;
  std::vector<T> items_;
};
