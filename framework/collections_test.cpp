/*
 * Exercises the string array, the string list and the pointer list: adding at the end and at both
 * ends, inserting and removing by index, finding by value or by index, and walking a list with a
 * POSITION cursor that GetNext returns from and advances until it becomes null.
 */
#include "framework/collections.h"

#include <gtest/gtest.h>

namespace {

TEST(CStringArray, AppendsAndIndexes) {
  CStringArray a;
  EXPECT_EQ(a.Add(CString(u"x")), 0);
  EXPECT_EQ(a.Add(CString(u"y")), 1);
  EXPECT_EQ(a.GetSize(), 2);
  EXPECT_EQ(a[1], u"y");
  EXPECT_EQ(a.GetAt(0), u"x");
  a.InsertAt(1, CString(u"m"));
  EXPECT_EQ(a[1], u"m");
  // After the insert the array is x, m, y, so removing two entries from index 0 leaves only y.
  a.RemoveAt(0, 2);
  ASSERT_EQ(a.GetSize(), 1);
  EXPECT_EQ(a[0], u"y");
  // A count past the end still empties the array, as the IsEmpty check shows.
  a.RemoveAt(0, 5);
  EXPECT_TRUE(a.IsEmpty());
  a.Add(CString(u"z"));
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
}

TEST(CStringList, KeepsOrderAtBothEndsAndFinds) {
  CStringList list;
  list.AddTail(CString(u"b"));
  list.AddHead(CString(u"a"));
  list.AddTail(CString(u"c"));
  ASSERT_EQ(list.GetCount(), 3);
  CString joined;
  // GetNext hands back the entry at p and moves p on, so the loop ends once it has passed the
  // tail.
  for (POSITION p = list.GetHeadPosition(); p != nullptr;) joined += list.GetNext(p);
  EXPECT_EQ(joined, u"abc");
  POSITION found = list.Find(CString(u"b"));
  ASSERT_NE(found, nullptr);
  list.RemoveAt(found);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetTail(), u"c");
  EXPECT_EQ(list.Find(CString(u"b")), nullptr);
  EXPECT_EQ(list.RemoveHead(), u"a");
  list.RemoveAll();
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(CList, HoldsPointersTheCallerOwns) {
  // The list stores only the pointers, so a and b must outlive it.
  CList<int*, int*> list;
  int a = 1, b = 2;
  list.AddTail(&a);
  list.AddTail(&b);
  POSITION p = list.GetHeadPosition();
  EXPECT_EQ(*list.GetNext(p), 1);
  EXPECT_EQ(*list.GetNext(p), 2);
  EXPECT_EQ(p, nullptr);
  // With two entries, index 1 is the tail position.
  EXPECT_EQ(list.FindIndex(1), list.GetTailPosition());
}

}  // namespace
