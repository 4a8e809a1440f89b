// The host error context: host errors are caught and kept, other raised objects pass.
#include <gtest/gtest.h>

#include "DRXError.h"
#include "DRXErrorContext.h"

namespace {

// Runs callables inside a DRXXHContext and checks which raised objects stop there. A DRXError
// makes Run return false and is held for GetError, while an object of another class leaves Run as
// a DRXRaisedObject. A body that returns normally gives true and no error.
TEST(DRXXHContext, CatchesHostErrorsAndKeepsTheObject) {
  DRXXHContext context;
  bool after = false;
  const bool ran = context.Run([&] {
    DRXRaise(new DRXError("Some.Key", "SomeCatalogue"));
    after = true;
  });
  EXPECT_FALSE(ran);
  EXPECT_FALSE(after);
  DRXBaseUnknown* error = context.GetError();
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(error->IsAKindOf("DRXError"));
  // GetError hands over the one reference and empties the context, hence the Release here and the
  // null from the second call.
  EXPECT_EQ(error->GetRefCount(), 1u);
  error->Release();
  EXPECT_EQ(context.GetError(), nullptr);
}

TEST(DRXXHContext, OtherRaisedObjectsPassThrough) {
  DRXXHContext inner;
  bool caughtOutside = false;
  try {
    inner.Run([] { DRXRaise(new DRXBaseUnknown()); });
  } catch (DRXRaisedObject& raised) {
    caughtOutside = raised.GetObject() && !raised.GetObject()->IsAKindOf("DRXError");
  }
  EXPECT_TRUE(caughtOutside);
  EXPECT_EQ(inner.GetError(), nullptr);
}

TEST(DRXXHContext, BodyThatReturnsLeavesNoError) {
  DRXXHContext context;
  int calls = 0;
  EXPECT_TRUE(context.Run([&] { ++calls; }));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(context.GetError(), nullptr);
}

}  // namespace
