// The bundled sample files of the main job, written from the kernel's test
// shapes, and the comparison of a file with the forms it took in the jobs.
#pragma once

#include <string>
#include <vector>

// Writes the samples into `folder` (which must exist): five model files and a
// part document. False with a message when one cannot be written.
bool BLXWriteExampleModels(const std::string& folder, std::string& message);
// The file names the generator writes, in order.
std::vector<std::string> BLXExampleModelNames();

// One body (or one object of a model file) in comparable form: its name, the
// kinds of its members and positions sampled on its geometry.
struct BLXExampleBody {
  std::string name;
  std::vector<std::string> kinds;
  std::vector<double> samples;  // x, y, z of each sampled position
};

// The bodies of a model file (one per object) or a part document; false with
// a message when the file does not read.
bool BLXReadExampleBodies(const std::string& path, std::vector<BLXExampleBody>& bodies, std::string& message);

// Empty when the two forms agree (names, kinds, counts, samples within
// `tolerance`), otherwise what differs first. `deviation` receives the largest
// distance between corresponding samples.
std::string BLXCompareExampleBodies(const std::vector<BLXExampleBody>& a, const std::vector<BLXExampleBody>& b,
                                    double tolerance, double& deviation);
