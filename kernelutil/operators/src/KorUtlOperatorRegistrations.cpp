// The registrations of the seven reflected operators, in one unit so that
// their order (the order of the factory's registry and of get_operator_ids)
// is fixed by this file whatever order the linker gives the library's
// objects.
#include "KorUtlOperatorFactory.h"
#include "KorUtlReflectionSupport.h"

namespace {
const KorUtlOperatorFactoryClass kRegisterShellAlign(&KorUtl_create_korgtshellalign);
const KorUtlOperatorFactoryClass kRegisterShellReassembly(&KorUtl_create_korbtshellreassembly);
const KorUtlOperatorFactoryClass kRegisterShellIntersection(&KorUtl_create_korbtshellintersection);
const KorUtlOperatorFactoryClass kRegisterShellOffset(&KorUtl_create_korbtshelloffset);
const KorUtlOperatorFactoryClass kRegisterShellTrim(&KorUtl_create_korbtshelltrim);
const KorUtlOperatorFactoryClass kRegisterWireExtend(&KorUtl_create_korbtwireextend);
const KorUtlOperatorFactoryClass kRegisterWireProjection(&KorUtl_create_korbtwireprojection);
}  // namespace
