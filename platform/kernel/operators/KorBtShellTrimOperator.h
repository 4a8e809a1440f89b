// KorBtShellTrimOperator: trims the faces of a shell along trim wires that
// lie on the shell. The side of a wire named by side_of_result (seen along
// the face's oriented normal: left of the wire's direction or right of it)
// stays. The wire is mapped into the face's parameters (closest points,
// fitted as a surface curve within the model resolution, deviation measured).
//   closed on one face         the wire becomes a hole loop of the face (the
//                              outside kept) or its new outer loop (the
//                              inside kept)
//   from boundary to boundary  the face's outer loop is split at the wire's
//                              ends (directed edges and their edges split
//                              there) and the kept side's chain closes with
//                              the wire; the rest of the loop goes
//
// Failures (KorBtErr numbers): no shell or no trim wire (NoInput), an unknown
// side (BadSetting), a wire that does not lie on one face of the shell, or
// whose open ends do not lie on that face's outer loop (NotSupported, with a
// message naming the wire).
#pragma once

#include "KorArray.h"
#include "KorBtOperator.h"
#include "KorCg.h"
#include "KorGt.h"

class KorBrShell;
class KorBrWire;

class KOR_OPERATORS_API KorBtShellTrimOperator : public KorBtOperator {
 public:
  // Shell, trim wires (copied), recorder, keep-trivial-faces flag, model
  // resolution, bend angle, maximum gap, operator mode, continuity,
  // tolerance, precision.
  KorBtShellTrimOperator(KorBrShell* shell = nullptr, const KorArray<const KorBrWire*>* boundary = nullptr,
                         KorObjectDependency* recorder = nullptr, bool keep_trivial_faces = true,
                         double model_resolution = 1e-6, double bend_angle = 0.02618, double max_gap = 0.05,
                         KorGt::OperatorMode mode = KorGt::SHAPE_BIASED,
                         KorCg::TransitionQuality continuity = KorCg::C2, double tolerance = 0.1,
                         double precision = 0.05);
  KorBtShellTrimOperator(const KorBtShellTrimOperator&) = delete;
  KorBtShellTrimOperator& operator=(const KorBtShellTrimOperator&) = delete;
  ~KorBtShellTrimOperator() override;

  void set_shell(KorBrShell* shell) { shell_ = shell; }
  KorBrShell* get_shell() const { return shell_; }
  // The wires are copied from the array (null: none).
  void set_trim_boundary(const KorArray<const KorBrWire*>* wires);
  const KorArray<const KorBrWire*>& get_trim_boundary() const { return wires_; }
  void set_keep_trivial_faces_flag(bool flag) { keep_trivial_ = flag; }
  bool get_keep_trivial_faces_flag() const { return keep_trivial_; }
  void set_side_of_result(KorGt::SideIndicator side) { side_ = side; }
  KorGt::SideIndicator get_side_of_result() const { return side_; }

  void clear() override;
  KorResult perform_operation() override;
  // A copy of the shell named "Shell" and copies of the wires named
  // "TrimBoundary".
  KorResult get_input_model(KorBrContainer* container) const override;
  // The trimmed shell.
  KorResult get_result_model(KorBrContainer* container) const override;
  KorBrShell* get_result_shell() const { return result_; }
  double get_deviation() const { return deviation_; }

 private:
  void release_result();

  KorBrShell* shell_ = nullptr;
  KorArray<const KorBrWire*> wires_;
  bool keep_trivial_ = true;
  KorGt::SideIndicator side_ = KorGt::LEFT_SIDE;
  KorBrShell* result_ = nullptr;
  double deviation_ = 0.0;
};
