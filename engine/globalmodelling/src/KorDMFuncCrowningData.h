// The undoable record of the crowning function: parameters, vectors, the
// reference, the object records and the interpolation system.
#pragma once

#include "KorDMFuncCrowning.h"

class KorDMFuncCrowning::LocalData : public KorDMData {
 public:
  explicit LocalData(KorDMFuncCrowning* owner_function) : owner(owner_function) {}
  ~LocalData() override;
  // Releases the vector entries and lets go of the object records.
  void clear() override;
  LocalData* clone(bool copy_contents) const override;

  double shape = 1.0;
  double border = 0.1;
  int transition = 1;
  bool apply = true;
  KorArray<VectorInfo*> vector_infos;  // owned entries
  KorDMObject* ref_object = nullptr;   // not owned
  KorDMObject* tmp_object = nullptr;   // the automatic reference, held by the function's set
  int init_crowning_mode = 0;
  KorScHashMap<KorDMObject*, ObjectHolder*> geometry_info;  // owned holders
  KorArray<KorUVPar> parameter_array;
  KorArray<int> index_array;
  KorArray<int> boundary_case_u;
  KorArray<int> boundary_case_v;
  KorArray<double> matrix;
  KorArray<double> matinv;
  KorArray<Kor3dVector> coeff;
  // Per basis function, the factors of P that depend only on its centre and
  // the shape (v then u), made with the system for `axes_shape`.
  struct FieldAxis {
    int given_case = 1;     // the parameter's case, which F takes
    int boundary_case = 1;  // after the centre's own boundary rule (P)
    double centre = 0.5;
    double low[2] = {0.0, 0.0};   // interior: the two left coefficients; border: e
    double high[2] = {0.0, 0.0};  // interior: the two right coefficients
  };
  KorArray<FieldAxis> field_axes;
  double axes_shape = 0.0;
  KorDMFuncCrowning* owner;
};
