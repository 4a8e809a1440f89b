// The product's error classes: numbers, catalogues, keys and messages.
#include <gtest/gtest.h>

#include "BLXErrors.h"

namespace {

// Checks how the product's error classes turn numbers, a catalogue name, parameters and a detail
// into a message key and a text. A table drives the key and catalogue checks: each row builds its
// error through make, compares it and releases it. The later tests build errors on the stack and
// read the finished message. Some name a catalogue that does not exist, so that the fallback text
// shows catalogue and key directly.
struct ErrorCase {
  const char* name;
  DRXError* (*make)();
  const char* className;
  const char* catalogue;  // effective catalogue
  const char* given;      // catalogue given at construction, null when none
  const char* key;
  int number;
  int second;
};

// A second number other than -1 supplies the key: (25, 5) gives Error_5, while (22, -1) falls back
// to the first number and gives Error_22. When no catalogue is given, the class name takes its
// place.
const ErrorCase kCases[] = {
    {"input 1", [] { return static_cast<DRXError*>(new BLXInputError(1, -1, nullptr)); }, "BLXInputError",
     "BLXInputError", nullptr, "Error_1", 1, -1},
    {"internal 8", [] { return static_cast<DRXError*>(new BLXInternalError(8)); }, "BLXInternalError",
     "BLXInternalError", nullptr, "Error_8", 8, -1},
    {"resource 1", [] { return static_cast<DRXError*>(new BLXResourceError(1, -1)); }, "BLXResourceError",
     "BLXResourceError", nullptr, "Error_1", 1, -1},
    {"operator code", [] { return static_cast<DRXError*>(new BLXInputError(25, 5, "BLXCLAKorFill")); }, "BLXInputError",
     "BLXCLAKorFill", "BLXCLAKorFill", "Error_5", 25, 5},
    {"quality code", [] { return static_cast<DRXError*>(new BLXInputError(31, 11, "BLXOperatorResultQualities")); },
     "BLXInputError", "BLXOperatorResultQualities", "BLXOperatorResultQualities", "Error_11", 31, 11},
    {"catalogue without message number",
     [] { return static_cast<DRXError*>(new BLXResourceError(22, -1, "BLXCLAKorRefit")); }, "BLXResourceError",
     "BLXCLAKorRefit", "BLXCLAKorRefit", "Error_22", 22, -1},
};

TEST(ProductErrors, NumbersCataloguesAndKeys) {
  for (const ErrorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    DRXError* error = c.make();
    EXPECT_STREQ(error->IsA(), c.className);
    EXPECT_TRUE(error->IsAKindOf("BLXProductError"));
    EXPECT_TRUE(error->IsAKindOf(DRXError::ClassName()));
    EXPECT_EQ(error->GetMessageCatalog(), c.catalogue);
    EXPECT_EQ(error->GetMessageKey(), c.key);
    // The number accessors are reached through BLXProductError, so the base pointer needs a cast;
    // it holds because every row builds one of its derived classes.
    auto* product = static_cast<BLXProductError*>(error);
    EXPECT_EQ(product->GetErrorNumber(), c.number);
    EXPECT_EQ(product->GetSecondNumber(), c.second);
    // GetCatalogueName tells only what the constructor was given, so it stays null where
    // GetMessageCatalog already answers with the class name.
    if (c.given)
      EXPECT_STREQ(product->GetCatalogueName(), c.given);
    else
      EXPECT_EQ(product->GetCatalogueName(), nullptr);
    // make handed over the only reference, so this release must bring the count to zero.
    EXPECT_EQ(error->Release(), 0u);
  }
}

TEST(ProductErrors, MessagesComeFromTheShippedCatalogues) {
  BLXInputError input(2);
  EXPECT_EQ(input.GetNLSMessage(), "An input is missing or cannot be used.");
  BLXInternalError internal(8, -1);
  EXPECT_EQ(internal.GetNLSMessage(), "An internal error occurred.");
  BLXResourceError resource(1);
  EXPECT_EQ(resource.GetNLSMessage(), "The result body could not be built.");
  BLXInternalError unknown(99);
  // Number 99 has no text, so the message is put together as catalogue, dot and key.
  EXPECT_EQ(unknown.GetNLSMessage(), "BLXInternalError.Error_99");
}

TEST(ProductErrors, ParametersTravelWithTheError) {
  BLXInputError error(24, 4, "BLXCLAKorNoSuchCatalogue");
  const DRXUnicodeString limit("5"), achieved("7");
  error.SetNLSParameters(2, &limit, &achieved);
  EXPECT_EQ(error.GetNLSParameterCount(), 2);
  // Parameters are read from 1, so this is limit and not achieved.
  EXPECT_EQ(error.GetNLSParameter(1), "5");
  EXPECT_EQ(error.GetNLSMessage(), "BLXCLAKorNoSuchCatalogue.Error_4 (5, 7)");
}

TEST(ProductErrors, ADetailSaysWhyAndKeepsTheKey) {
  BLXResourceError resource(1);
  resource.SetDetail("the result folds over itself at (1, 2, 3)");
  EXPECT_EQ(resource.GetMessageKey(), "Error_1");
  // The detail is held apart from the parameters and does not add to their count.
  EXPECT_EQ(resource.GetNLSParameterCount(), 0);
  // The detail follows a colon, and the full stop of the catalogue text moves behind it.
  EXPECT_EQ(resource.GetNLSMessage(), "The result body could not be built: the result folds over itself at (1, 2, 3).");

  // After the parameters, and a detail that ends its own sentence.
  BLXInputError coded(24, 4, "BLXCLAKorNoSuchCatalogue");
  const DRXUnicodeString limit("5"), achieved("7");
  coded.SetNLSParameters(2, &limit, &achieved);
  coded.SetDetail("measured on the boundary.");
  // This detail brings its own full stop, so no second one is added.
  EXPECT_EQ(coded.GetNLSMessage(), "BLXCLAKorNoSuchCatalogue.Error_4 (5, 7): measured on the boundary.");

  // An empty detail leaves the message as the catalogue has it.
  resource.SetDetail("");
  EXPECT_EQ(resource.GetNLSMessage(), "The result body could not be built.");
}

}  // namespace
