// GUID text form, parsing, comparison and compile-time identifiers.
#include <gtest/gtest.h>

#include <map>
#include <unordered_set>

#include "DRXGuid.h"
#include "DRXTestComponentItf.h"

namespace {

// Converts GUIDs between text and value, at compile time through static_assert and at run time in
// the tests. On malformed text DRXGuidParse returns false and DRXGuidFromText returns the null
// GUID, so both are checked with the same inputs. kOperatorId is the reference value for the
// refusal and comparison tests, and the identifiers from the component header serve as container
// keys.
constexpr GUID kOperatorId = DRXGuidFromText("D295E600-2689-4A17-8BE1-3B6ACC42D1AE");
static_assert(kOperatorId.Data1 == 0xD295E600u);
static_assert(kOperatorId.Data2 == 0x2689u && kOperatorId.Data3 == 0x4A17u);
// Data4 takes the last two text groups byte by byte in written order, 8B E1 3B 6A CC 42 D1 AE, so
// index 0 is 8B and index 7 is AE.
static_assert(kOperatorId.Data4[0] == 0x8B && kOperatorId.Data4[7] == 0xAE);
static_assert(DRXGuidFromText("{d295e600-2689-4a17-8be1-3b6acc42d1ae}") == kOperatorId);

TEST(HostGuid, TextRoundTrip) {
  const char* texts[] = {"D295E600-2689-4A17-8BE1-3B6ACC42D1AE", "00000000-0000-0000-0000-000000000000",
                         "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "0123ABCD-4567-89EF-0A1B-2C3D4E5F6071"};
  for (const char* text : texts) {
    GUID g{};
    ASSERT_TRUE(DRXGuidParse(text, g)) << text;
    // The output is upper case without braces, so the texts above are in that form to come back
    // unchanged.
    EXPECT_EQ(DRXGuidToText(g), text);
    EXPECT_EQ(DRXGuidFromText(text), g);
  }
}

TEST(HostGuid, ParseAcceptsBracesAndLowerCase) {
  GUID a{}, b{};
  ASSERT_TRUE(DRXGuidParse("{d295e600-2689-4a17-8be1-3b6acc42d1ae}", a));
  ASSERT_TRUE(DRXGuidParse("D295E600-2689-4A17-8BE1-3B6ACC42D1AE", b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(DRXGuidToText(a), "D295E600-2689-4A17-8BE1-3B6ACC42D1AE");
}

TEST(HostGuid, MalformedTextIsRefused) {
  const char* bad[] = {"",
                       "D295E600-2689-4A17-8BE1-3B6ACC42D1A",    // short
                       "D295E600-2689-4A17-8BE1-3B6ACC42D1AEE",  // long
                       "D295E600_2689-4A17-8BE1-3B6ACC42D1AE",   // separator
                       "D295E600-2689-4A17-8BE1-3B6ACC42D1AG",   // not hex
                       "{D295E600-2689-4A17-8BE1-3B6ACC42D1AE",  // unbalanced brace
                       " D295E600-2689-4A17-8BE1-3B6ACC42D1AE",  // blank
                       "D295E6002-689-4A17-8BE1-3B6ACC42D1AE"};  // dash misplaced
  // Starting from a non-null value makes an untouched output distinguishable from one that was
  // cleared.
  const GUID keep = kOperatorId;
  for (const char* text : bad) {
    GUID g = keep;
    EXPECT_FALSE(DRXGuidParse(text, g)) << text;
    EXPECT_EQ(g, keep) << "a refused parse must leave the output alone";
    EXPECT_TRUE(DRXGuidIsNull(DRXGuidFromText(text))) << text;
  }
  EXPECT_TRUE(DRXGuidIsNull(DRXGuidFromText(nullptr)));
}

TEST(HostGuid, ComparisonSeesEveryByte) {
  for (int byte = 0; byte < 16; ++byte) {
    GUID g = kOperatorId;
    // Flipping one bit changes exactly this byte, so a comparison that skipped any of the 16
    // positions would fail in that round.
    reinterpret_cast<unsigned char*>(&g)[byte] ^= 0x01;
    EXPECT_NE(g, kOperatorId) << "byte " << byte;
    // Different values must be ordered one way or the other, because std::map takes two keys as
    // the same when neither is less.
    EXPECT_TRUE(g < kOperatorId || kOperatorId < g);
  }
  EXPECT_EQ(GUID(kOperatorId), kOperatorId);
  EXPECT_FALSE(kOperatorId < kOperatorId);
}

TEST(HostGuid, IdentifierTableValuesAreUsableAsKeys) {
  EXPECT_EQ(DRXGuidToText(CLSID_DRXTestComponent), "7B9C74B3-F704-40EB-A0CC-FDFD32B76B15");
  std::map<GUID, int> ordered{{IID_DRXITestGreeter, 1}, {IID_DRXITestCounter, 2}, {CLSID_DRXTestComponent, 3}};
  std::unordered_set<GUID> hashed{IID_DRXITestGreeter, IID_DRXITestCounter, CLSID_DRXTestComponent};
  EXPECT_EQ(ordered.at(IID_DRXITestCounter), 2);
  EXPECT_EQ(hashed.count(CLSID_DRXTestComponent), 1u);
  EXPECT_EQ(hashed.count(CLSID_DRXTestForeign), 0u);
}

}  // namespace
