// The surface generation in a modelling session of the engine: the settings
// read from the operator's inputs, and the generation itself.
//
// BLXGenerateSurfaceInSession lends the entities to a session that lives
// only for the call: a session without database, journal, view or cache; its
// modifier for operation id 30 with picking off at view level 0; one object
// set of objects to modify (type 1) holding one modelling object per entity,
// in list order (an edge, which gives the engine's objects no points, is
// represented by a copy of its curve over the edge's range); a patch generator as the modifier's static function. The
// generation type picks the patch:
//   1  the automatic patch over all the objects' points in a plane: with
//      plane positions and vectors, n = the number of vectors, the plane
//      through the mean of the first n positions with the mean of the vectors
//      as normal; the engine fits the plane when either list is empty, when
//      there are fewer positions than vectors, or when the mean vector is
//      geometrically zero;
//   2  the region patch over the region points in the plane through the
//      first position with the first vector as normal;
//   other values generate nothing.
// The patch is then converted into the representation and order asked.
// Every object hands its entity back before the session is deleted, so the
// entities come back unchanged and stay with their owner, on every path; the
// list itself is never changed (the objects are given copies of its
// pointers, which they clear when they take them over).
#pragma once

#include "Kor3d.h"
#include "KorArray.h"

class BLXCLASurfaceGeneration;
class KorCgEntity;

struct BLXSurfaceGenerationSettings {
  int generationType = 1;
  int surfaceType = 1;
  int order = 2;
  int segments = 1;
  bool useRelativeTolerance = false;  // only an input flag of exactly 1 counts
  int relativeTolerance = 1;
  double tolerance = 0.1;
  double smoothingFactor = 0.0;  // 0.0 whenever smoothing is off
  bool projectInPlane = false;   // only an input flag of exactly 1 counts
  KorArray<Kor3dPoint> planePositions;
  KorArray<Kor3dVector> planeVectors;
  KorArray<Kor3dPoint> regionPoints;
};

// The settings of a run as the operator's inputs give them.
BLXSurfaceGenerationSettings BLXReadSurfaceGenerationSettings(BLXCLASurfaceGeneration& inputs);

// The generated entity (the caller owns it), or null when nothing was
// generated; null at once, without a session, for an empty list. The entity
// is of the representation asked, so it need not be a surface (a mesh for
// surface type 3).
KorCgEntity* BLXGenerateSurfaceInSession(const KorArray<KorCgEntity*>& entities,
                                         const BLXSurfaceGenerationSettings& settings);

// How many sessions the calls of this library have made so far (each is
// deleted before its call returns).
int BLXSurfaceGenerationSessionsMade();
