// BLXCLAKorSurfaceGeneration: the surface-generation operator plug-in. It
// generates one surface through the geometry of a list of bodies (curves,
// point sets, surfaces, meshes) with the system's own modelling engine, in a
// session that lives only for the run (BLXSurfaceGenerationSession.h), and
// returns it as a shell of one face.
//
// Run: model cleared, PreRun; output check (3), component check (4: the
// own component missing or its stored version refused); every body to a
// container at once and their entities extracted into one list (1 when no
// container results or an extraction fails); a new separator of the
// dependency recorder; the input check (Check(): 2); the generation; no
// surface, or an entity that is not a surface (surface type 3 tessellates),
// gives 5 (the entity freed); the face and its shell (6 when no shell is
// made), the shell into the result container, the dependency records (the
// face, then each of its edges with index 0, each made from every input
// entity), the result body (6); PostRun and SetState.
#pragma once

#include "BLXCLASurfaceGeneration.h"
#include "BLXOperatorPlugin.h"
#include "BLXPluginModule.h"
#include "BLXSurfaceGenerationParameters.h"

class BLXCLAKorSurfaceGeneration : public BLXOperatorPlugin<BLXCLASurfaceGeneration, BLXSurfaceGenerationParameters> {
  BLX_PLUGIN_DECLARE(BLXCLAKorSurfaceGeneration)
 public:
  BLXCLAKorSurfaceGeneration();
  ~BLXCLAKorSurfaceGeneration() override;

  int Run() override;

 protected:
  HRESULT AttachOperatorComponentParameters() override;
};
