// blx_model_generator <folder>: writes the bundled sample files of the main job.
#include <cstdio>
#include <string>

#include "BLXExampleModels.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: blx_model_generator <folder>\n");
    return 2;
  }
  std::string message;
  if (!BLXWriteExampleModels(argv[1], message)) {
    std::fprintf(stderr, "blx_model_generator: %s\n", message.c_str());
    return 1;
  }
  for (const std::string& name : BLXExampleModelNames()) std::printf("%s/%s\n", argv[1], name.c_str());
  return 0;
}
