/*
 * CStringArray's growing and shrinking operations, which clamp out-of-range indexes instead of
 * failing.
 */
#include "framework/collections.h"

int CStringArray::Add(const CString& text) {
  items_.push_back(text);
  return GetSize() - 1;
}

void CStringArray::SetSize(int size) { items_.resize(size < 0 ? 0 : static_cast<size_t>(size)); }

void CStringArray::InsertAt(int index, const CString& text) {
  if (index < 0) index = 0;
  // An index past the end pads the array with empty strings first. For example, with size 2,
  // InsertAt(5) gives size 6 with the text at index 5.
  if (index > GetSize()) items_.resize(static_cast<size_t>(index));
  items_.insert(items_.begin() + index, text);
}

void CStringArray::RemoveAt(int index, int count) {
  if (index < 0 || count <= 0 || index >= GetSize()) return;
  // The count is clamped to the elements that exist from index onward.
  if (count > GetSize() - index) count = GetSize() - index;
  items_.erase(items_.begin() + index, items_.begin() + index + count);
}
