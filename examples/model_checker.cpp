// blx_model_checker <samples> <parts> <models>: compares each bundled sample
// with every form it took in the main job (a model file with its part
// document and the model file written back; a part document with its model
// file): names, kinds, counts and geometry sampled within 1e-9. Prints a line
// per sample; exits 1 when a form is missing or differs.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BLXExampleModels.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: blx_model_checker <samples> <parts> <models>\n");
    return 2;
  }
  const std::string samples = argv[1], parts = argv[2], models = argv[3];
  constexpr double kTolerance = 1e-9;
  int failures = 0;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(samples)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& path : files) {
    const std::filesystem::directory_entry entry(path);
    const std::string file = entry.path().filename().string();
    const std::string ext = entry.path().extension().string();
    const std::string stem = entry.path().stem().string();
    std::vector<std::string> forms;
    if (ext == ".blix") {
      forms = {parts + "/" + stem + ".DRXPart", models + "/" + stem + ".blix"};
    } else if (ext == ".DRXPart") {
      forms = {models + "/" + stem + ".blix"};
    } else {
      continue;
    }
    std::vector<BLXExampleBody> original;
    std::string message;
    if (!BLXReadExampleBodies(entry.path().string(), original, message)) {
      std::printf("%s: FAILED: %s\n", file.c_str(), message.c_str());
      ++failures;
      continue;
    }
    double worst = 0.0;
    std::string problem;
    for (const std::string& form : forms) {
      std::vector<BLXExampleBody> other;
      if (!BLXReadExampleBodies(form, other, message)) {
        problem = form + ": " + message;
        break;
      }
      double deviation = 0.0;
      const std::string difference = BLXCompareExampleBodies(original, other, kTolerance, deviation);
      if (!difference.empty()) {
        problem = form + ": " + difference;
        break;
      }
      if (deviation > worst) worst = deviation;
    }
    std::size_t points = 0;
    for (const auto& b : original) points += b.samples.size() / 3;
    if (problem.empty()) {
      std::printf("%s: %zu bodies, %zu points agree in %zu forms (largest deviation %.3g)\n", file.c_str(),
                  original.size(), points, forms.size(), worst);
    } else {
      std::printf("%s: FAILED: %s\n", file.c_str(), problem.c_str());
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
