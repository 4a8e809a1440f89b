// Fuzz target of the exchange reader: the input is the text of an exchange
// file, read as every entity and text block it holds, as a container, and
// as a point set. Each reader must answer (code 0 or 2) without reading or
// writing out of bounds, leaking or running into undefined behaviour. With
// BLX_FUZZ_VALID_ENTITIES set in the environment, every entity of a read that
// answers 0 must also be valid (is_valid()).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "BLXFuzzSupport.h"
#include "KorArray.h"
#include "KorBrContainer.h"
#include "KorCgCurve.h"
#include "KorCgEntity.h"
#include "KorMap.h"
#include "KorResult.h"
#include "KorString.h"
#include "KorXUtilities.h"

namespace {

struct MemoryStream {
  MemoryStream(const std::uint8_t* data, std::size_t size)
      : file(size ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::tmpfile()) {}
  ~MemoryStream() {
    if (file) std::fclose(file);
  }
  std::FILE* file;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    MemoryStream in(data, size);
    if (!in.file) return 0;
    KorXUtilities::clear();
    KorArray<KorCgEntity*> entities;
    KorMap<KorString, KorArray<KorString>> sections;
    const KorResult result = KorXUtilities::read_KorCgEntities(in.file, entities, &sections);
    static const bool check_valid = std::getenv("BLX_FUZZ_VALID_ENTITIES") != nullptr;
    for (KorCgEntity* entity : entities)
      if (check_valid && result.ok() && entity && !entity->is_valid())
        blx_fuzz::broken("exchange reader", "an entity read with code 0 is not valid");
    for (KorCgEntity* entity : entities) delete entity;
  }
  {
    MemoryStream in(data, size);
    if (!in.file) return 0;
    KorXUtilities::clear();
    KorBrContainer* container = nullptr;
    KorMap<KorString, KorArray<KorString>> sections;
    KorXUtilities::read_KorBrContainer(in.file, container, &sections);
    if (container) KorBr_destroy_container(container);
  }
  {
    MemoryStream in(data, size);
    if (!in.file) return 0;
    KorXUtilities::clear();
    KorCgCurve* curve = nullptr;
    KorXUtilities::read_KorCgCurve_as_pointset(in.file, 2, curve);
    delete curve;
  }
  KorXUtilities::clear();
  return 0;
}
