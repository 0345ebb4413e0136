// The framework's containers: CStringArray (indexed), CStringList and
// CList<TYPE, ARG_TYPE> (doubly linked, walked with POSITION values).
//
// A POSITION is an opaque cursor into one list; it stays valid until its node is
// removed. GetNext returns the element at the cursor and advances it (to null
// after the tail). Allocation failure raises CMemoryException. Not thread-safe
// for concurrent writes of one object.
#ifndef ORV_FRAMEWORK_COLLECTIONS_H_
#define ORV_FRAMEWORK_COLLECTIONS_H_

#include <vector>

#include "framework/allocator.h"
#include "framework/cstring.h"

struct __POSITION {};
typedef __POSITION* POSITION;

class ORV_FRAMEWORK_API CStringArray {
 public:
  int GetSize() const { return static_cast<int>(items_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return items_.empty(); }
  // Appends and returns the new element's index.
  int Add(const CString& text);
  const CString& GetAt(int index) const { return items_[static_cast<size_t>(index)]; }
  CString& ElementAt(int index) { return items_[static_cast<size_t>(index)]; }
  void SetAt(int index, const CString& text) { items_[static_cast<size_t>(index)] = text; }
  const CString& operator[](int index) const { return items_[static_cast<size_t>(index)]; }
  CString& operator[](int index) { return items_[static_cast<size_t>(index)]; }
  void SetSize(int size);
  void InsertAt(int index, const CString& text);
  void RemoveAt(int index, int count = 1);
  void RemoveAll() { items_.clear(); }

 private:
  std::vector<CString, FrameworkAllocator<CString>> items_;
};

// A doubly linked list of TYPE values, taking ARG_TYPE arguments.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList {
 public:
  CList() = default;
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() { RemoveAll(); }

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  POSITION AddHead(ARG_TYPE value) {
    Node* node = NewNode(value);
    node->next = head_;
    if (head_ != nullptr) head_->prev = node; else tail_ = node;
    head_ = node;
    ++count_;
    return ToPosition(node);
  }
  POSITION AddTail(ARG_TYPE value) {
    Node* node = NewNode(value);
    node->prev = tail_;
    if (tail_ != nullptr) tail_->next = node; else head_ = node;
    tail_ = node;
    ++count_;
    return ToPosition(node);
  }

  POSITION GetHeadPosition() const { return ToPosition(head_); }
  POSITION GetTailPosition() const { return ToPosition(tail_); }
  TYPE& GetHead() { return head_->value; }
  const TYPE& GetHead() const { return head_->value; }
  TYPE& GetTail() { return tail_->value; }
  const TYPE& GetTail() const { return tail_->value; }

  TYPE& GetNext(POSITION& position) {
    Node* node = FromPosition(position);
    position = ToPosition(node->next);
    return node->value;
  }
  const TYPE& GetNext(POSITION& position) const {
    Node* node = FromPosition(position);
    position = ToPosition(node->next);
    return node->value;
  }
  TYPE& GetPrev(POSITION& position) {
    Node* node = FromPosition(position);
    position = ToPosition(node->prev);
    return node->value;
  }
  TYPE& GetAt(POSITION position) { return FromPosition(position)->value; }
  const TYPE& GetAt(POSITION position) const { return FromPosition(position)->value; }
  void SetAt(POSITION position, ARG_TYPE value) { FromPosition(position)->value = value; }

  // The position of the first element equal to `value` at or after `after`
  // (from the head when null), or null.
  POSITION Find(ARG_TYPE value, POSITION after = nullptr) const {
    Node* node = after != nullptr ? FromPosition(after)->next : head_;
    for (; node != nullptr; node = node->next) {
      if (node->value == value) return ToPosition(node);
    }
    return nullptr;
  }
  POSITION FindIndex(int index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* node = head_;
    while (index-- > 0) node = node->next;
    return ToPosition(node);
  }

  TYPE RemoveHead() {
    TYPE value = head_->value;
    RemoveAt(ToPosition(head_));
    return value;
  }
  TYPE RemoveTail() {
    TYPE value = tail_->value;
    RemoveAt(ToPosition(tail_));
    return value;
  }
  void RemoveAt(POSITION position) {
    Node* node = FromPosition(position);
    if (node->prev != nullptr) node->prev->next = node->next; else head_ = node->next;
    if (node->next != nullptr) node->next->prev = node->prev; else tail_ = node->prev;
    delete node;
    --count_;
  }
  void RemoveAll() {
    Node* node = head_;
    while (node != nullptr) {
      Node* next = node->next;
      delete node;
      node = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
  }

 private:
  struct Node : __POSITION {
    explicit Node(ARG_TYPE v) : value(v) {}
    Node* prev = nullptr;
    Node* next = nullptr;
    TYPE value;
  };

  static Node* NewNode(ARG_TYPE value) {
    Node* node = new (std::nothrow) Node(value);
    if (node == nullptr) AfxThrowMemoryException();
    return node;
  }
  static POSITION ToPosition(Node* node) { return node; }
  static Node* FromPosition(POSITION position) { return static_cast<Node*>(position); }

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

// A list of strings.
class ORV_FRAMEWORK_API CStringList : public CList<CString, const CString&> {
 public:
  CStringList() = default;
};

#endif  // ORV_FRAMEWORK_COLLECTIONS_H_
