// The bundled samples are what the generator writes, byte for byte, and the
// comparison of the checker finds what differs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "BLXExampleModels.h"

namespace {

// Reads in binary mode so the comparison sees the bytes as stored. A file that cannot be opened
// gives an empty string rather than an error, which the bundled-file check below relies on.
std::string ExampleFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Owns a fresh temporary folder for one test. The destructor removes it with its contents, also
// when an ASSERT leaves the test early.
class ExampleModelsFolder {
 public:
  ExampleModelsFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a string literal.
    char pattern[] = "/tmp/blxexamplesXXXXXX";
    folder_ = ::mkdtemp(pattern);
  }
  ~ExampleModelsFolder() { std::filesystem::remove_all(folder_); }
  const std::string& Path() const { return folder_; }

 private:
  std::string folder_;
};

TEST(BLXExampleModels, GeneratorRewritesTheBundledSamplesByteForByte) {
  ExampleModelsFolder folder;
  std::string message;
  ASSERT_TRUE(BLXWriteExampleModels(folder.Path(), message)) << message;
  for (const std::string& name : BLXExampleModelNames()) {
    const std::string bundled = ExampleFileText(std::string(BLX_EXAMPLE_MODELS_DIR) + "/" + name);
    // Without this check a sample absent from both folders would compare equal, as two empty
    // strings.
    ASSERT_FALSE(bundled.empty()) << name << " is not bundled";
    EXPECT_EQ(ExampleFileText(folder.Path() + "/" + name), bundled) << name;
  }
}

TEST(BLXExampleModels, EverySampleReadsWithItsBodies) {
  // Body counts are matched to the names by index, so a sample that is added or reordered needs
  // its count changed here at the same position.
  const std::vector<std::size_t> expected = {1, 1, 1, 1, 2, 5};
  const std::vector<std::string> names = BLXExampleModelNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::vector<BLXExampleBody> bodies;
    std::string message;
    ASSERT_TRUE(BLXReadExampleBodies(std::string(BLX_EXAMPLE_MODELS_DIR) + "/" + names[i], bodies, message))
        << names[i] << ": " << message;
    EXPECT_EQ(bodies.size(), expected[i]) << names[i];
    for (const auto& b : bodies) EXPECT_FALSE(b.samples.empty()) << names[i] << " " << b.name;
  }
}

TEST(BLXExampleModels, ComparisonFindsNamesKindsCountsAndMovedGeometry) {
  const BLXExampleBody a{"A", {"face/0"}, {0, 0, 0, 1, 0, 0}};
  double deviation = 0.0;
  EXPECT_EQ(BLXCompareExampleBodies({a}, {a}, 1e-9, deviation), "");
  EXPECT_EQ(deviation, 0.0);
  BLXExampleBody renamed = a;
  renamed.name = "B";
  EXPECT_NE(BLXCompareExampleBodies({a}, {renamed}, 1e-9, deviation), "");
  BLXExampleBody otherKind = a;
  otherKind.kinds = {"shell/6"};
  EXPECT_NE(BLXCompareExampleBodies({a}, {otherKind}, 1e-9, deviation), "");
  EXPECT_NE(BLXCompareExampleBodies({a}, {a, a}, 1e-9, deviation), "");
  BLXExampleBody moved = a;
  moved.samples[4] = 2e-9;  // y of the second point: 3 x 4 x 5 would be too big to miss
  EXPECT_NE(BLXCompareExampleBodies({a}, {moved}, 1e-9, deviation), "");
  // The deviation is filled in even though the comparison fails: 2e-9 is over the tolerance of
  // 1e-9 and is still reported.
  EXPECT_DOUBLE_EQ(deviation, 2e-9);
  // Every ordered comparison with NaN is false, so a plain "larger than the tolerance" test would
  // let this sample through.
  BLXExampleBody nan = a;
  nan.samples[0] = std::nan("");
  EXPECT_NE(BLXCompareExampleBodies({a}, {nan}, 1e-9, deviation), "");
}

}  // namespace
