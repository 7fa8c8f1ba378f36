/*
 * Keeps each bookmark record's texts in one buffer, with an end offset per field, and keeps the
 * record list as a vector of owned raw pointers. Set and SetAll rebuild the whole buffer. The
 * list's methods delete whatever they remove.
 */
#include "store/bookmark_record.h"

#include <algorithm>

namespace tessellink {

void TBmkRec::Set(Field f, std::string_view value) {
  // Every field is copied out before SetAll runs, so `value` may itself be a view of this record's
  // own texts.
  std::array<std::string, kFieldCount> copies;
  std::array<std::string_view, kFieldCount> values;
  for (int i = 0; i < kFieldCount; ++i) {
    copies[i] = i == f ? std::string(value) : std::string(Get(static_cast<Field>(i)));
    values[i] = copies[i];
  }
  SetAll(values);
}

// end_[i] is the offset just past field i, and Get reads field f from end_[f-1]. For example,
// title "ab", empty tags and desc "xyz" give end_ = {2, 2, 5, ...}.
void TBmkRec::SetAll(const std::array<std::string_view, kFieldCount>& values) {
  std::size_t total = 0;
  for (auto v : values) total += v.size();
  std::string text;
  text.reserve(total);
  for (int i = 0; i < kFieldCount; ++i) {
    text.append(values[i]);
    end_[i] = static_cast<uint32_t>(text.size());
  }
  text_ = std::move(text);
}

void TBmkRecList::Clear() {
  for (TBmkRec* r : items_) delete r;
  items_.clear();
}

TBmkRec* TBmkRecList::Add(std::unique_ptr<TBmkRec> rec) {
  // The pointer is stored before it is released, so if push_back throws, the unique_ptr still
  // frees the record.
  items_.push_back(rec.get());
  return rec.release();
}

void TBmkRecList::Insert(std::size_t index, std::vector<std::unique_ptr<TBmkRec>> recs) {
  std::vector<TBmkRec*> raw;
  raw.reserve(recs.size());
  for (auto& r : recs) raw.push_back(r.get());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), raw.begin(), raw.end());
  // Ownership is given up only after the insert succeeded. `index` must be at most size().
  for (auto& r : recs) r.release();
}

// Precondition: first + count is at most size().
void TBmkRecList::Erase(std::size_t first, std::size_t count) {
  const auto begin = items_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = begin + static_cast<std::ptrdiff_t>(count);
  for (auto it = begin; it != end; ++it) delete *it;
  items_.erase(begin, end);
}

void TBmkRecList::Remove(TBmkRec* rec) {
  auto it = std::find(items_.begin(), items_.end(), rec);
  // A pointer that is not in the list is left alone and not deleted.
  if (it == items_.end()) return;
  items_.erase(it);
  delete rec;
}

}  // namespace tessellink
