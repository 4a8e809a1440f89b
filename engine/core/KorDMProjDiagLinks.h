// What the engine's core asks of the projection diagnoses its modelled
// objects hold. The diagnoses (KorDMProjDiag, engine/projection) stand above
// the core, which makes, clears and ends them through these links; the
// projection installs them when the library loads (KorDMProjDiag.cpp), before
// any object exists. `diagnosis` is never null. Without installed links (never
// in the library) no diagnosis is made.
#pragma once

class KorDMProjDiag;
class KorDiDraw;

namespace kordm_proj_diag {

// The diagnosis of an object of one kind: KorDMCurveProjDiag, KorDMSurfaceProjDiag, KorDMMeshProjDiag.
enum class Kind { Curve, Surface, Mesh };

struct Links {
  KorDMProjDiag* (*create)(Kind kind) = nullptr;
  void (*clear_display)(KorDMProjDiag& diagnosis, KorDiDraw* view) = nullptr;
  void (*delete_object)(KorDMProjDiag& diagnosis) = nullptr;
  void (*destroy)(KorDMProjDiag* diagnosis) = nullptr;
};

// Replaces the installed links (the projection's, at load).
void install(const Links& links);

// A new diagnosis of the kind (the caller's).
KorDMProjDiag* create(Kind kind);
// The diagnosis's clear_display and delete_object.
void clear_display(KorDMProjDiag* diagnosis, KorDiDraw* view);
void delete_object(KorDMProjDiag* diagnosis);
// Deletes the diagnosis.
void destroy(KorDMProjDiag* diagnosis);

}  // namespace kordm_proj_diag
