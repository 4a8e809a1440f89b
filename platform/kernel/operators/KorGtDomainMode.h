// KorGtDomainMode: how a kernel operator that takes a domain mode
// parametrises its result surfaces. Mode 0 (and any value other than 1): over
// [0, 1] in u and v; mode 1: u over [0, Lu] and v over [0, Lv], Lu and Lv the
// arc lengths of the middle isoparametric lines (sampled, 64 chords).
#pragma once

#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorCgSplineSurface;

namespace KorGtDomain {
enum Mode : int { Unit = 0, ArcLength = 1 };
}

// The ranges the surface would take in the mode: lengths in u and v.
KOR_OPERATORS_API void korgt_domain_lengths(const KorCgSplineSurface& surface, int mode, double& length_u,
                                            double& length_v);

// Reparametrises the surface for the mode. Fails (surface unchanged) when a
// length is zero or not finite.
KOR_OPERATORS_API KorResult korgt_apply_domain_mode(KorCgSplineSurface& surface, int mode);
