// Fuzz target of the saved-operator files: the input is a file of the
// operator factory's repository, recreated as an operator with its settings
// and input model. The factory must answer with a result (and, for a file
// that names a registered operator, hold that operator) without reading or
// writing out of bounds, leaking or running into undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <string>

#include "BLXFuzzSupport.h"
#include "KorString.h"
#include "KorUtlOperatorFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  blx_fuzz::write_scratch("operator.sav", data, size);
  KorUtlOperatorFactory factory;
  factory.set_repository_path(KorString(blx_fuzz::scratch_folder().c_str()));
  const KorResult result = factory.create_instance(KorString("operator.sav"));
  if (result.ok() && !factory.get_operator())
    blx_fuzz::broken("saved operator", "a file read without failure left no operator");
  if (factory.get_operator()) factory.configure();
  return 0;
}
