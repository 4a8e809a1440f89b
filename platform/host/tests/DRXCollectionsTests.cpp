// The 1-based host collections, including positions outside the collection.
#include <gtest/gtest.h>

#include "DRXCollections.h"
#include "DRXTestComponentItf.h"

namespace {

TEST(HostCollections, OneBasedEditing) {
  DRXRawCollint c;
  for (int v : {10, 20, 30}) c.Append(v);
  EXPECT_EQ(c.Size(), 3);
  EXPECT_EQ(c[1], 10);
  EXPECT_EQ(c[3], 30);
  EXPECT_EQ(c.Locate(20), 2);
  // The second argument is the position to start from; 20 sits at 2, so a search from 3 misses it.
  // The result 0 means not found.
  EXPECT_EQ(c.Locate(20, 3), 0);
  EXPECT_EQ(c.Locate(99), 0);
  EXPECT_EQ(c.Swap(1, 3), 1);
  EXPECT_EQ(c.Get(1), 30);
  EXPECT_EQ(c.InsertAt(1, 5), 1);
  // One past the end is still a valid insert position and appends; 0 is not valid.
  EXPECT_EQ(c.InsertAt(c.Size() + 1, 40), 1);
  EXPECT_EQ(c.InsertAt(0, 1), 0);
  EXPECT_EQ(c.RemovePosition(2), 1);  // removes 30
  // Returns the position of the removed value. The list was 5, 20, 10, 40, so 10 is found at 3.
  EXPECT_EQ(c.RemoveValue(10), 3);
  const DRXRawCollint expected = [] {
    DRXRawCollint e;
    for (int v : {5, 20, 40}) e.Append(v);
    return e;
  }();
  EXPECT_EQ(c, expected);
  c.Resize(5);
  EXPECT_EQ(c.Size(), 5);
  // Elements added by growing are zero; a negative size below empties the collection.
  EXPECT_EQ(c[5], 0);
  c.Resize(-2);
  EXPECT_TRUE(c.IsEmpty());
}

TEST(HostCollections, PositionsOutsideNeverReachMemory) {
  DRXRawColldouble c;
  c.Append(1.5);
  c.Append(2.5);
  // Two positions below the range, the first one past the two elements, and one far beyond.
  for (int position : {0, -1, 3, 1000}) {
    EXPECT_EQ(c[position], 0.0) << position;
    // The next round reads 0.0 again, so the scratch element must be reset on access and not keep
    // this 99.0.
    c[position] = 99.0;  // goes to the scratch element
    EXPECT_EQ(c.Set(position, 7.0), 0);
    EXPECT_EQ(c.RemovePosition(position), 0);
    EXPECT_EQ(c.Swap(1, position), 0);
  }
  EXPECT_EQ(c.Size(), 2);
  EXPECT_EQ(c[1], 1.5);
  EXPECT_EQ(c[2], 2.5);
  const DRXRawColldouble& constant = c;
  EXPECT_EQ(constant[7], 0.0);
}

TEST(HostCollections, ValueListsOfStringsAndHandles) {
  DRXListValDRXUnicodeString texts;
  texts.Append("a");
  texts.Append("b");
  DRXListValDRXUnicodeString copy = texts;
  // The copy owns its elements, so the original keeps "a".
  copy[1] = "z";
  EXPECT_EQ(texts[1], "a");
  EXPECT_EQ(copy.Locate("b"), 2);
  EXPECT_EQ(texts[3], "");

  DRXRawCollPV pointers;
  int x = 0;
  pointers.Append(&x);
  pointers.Append(nullptr);
  // Null is an ordinary value to search for, not a sign of an empty place.
  EXPECT_EQ(pointers.Locate(nullptr), 2);
  EXPECT_EQ(pointers[1], &x);

  DRXListVal<DRXITestGreeter_var> handles;
  handles.Append(NULL_var);
  EXPECT_EQ(handles.Locate(NULL_var), 1);
  // A position outside yields a null handle, just as it yields 0.0 or an empty text for the other
  // element types.
  EXPECT_FALSE(handles[5]);
}

}  // namespace
