// BLXOperatorPlugin<IO, Own>: the operator class frame shared by every
// operator plug-in. The plug-in class BLXCLAKor<Op> derives from
// BLXOperatorPlugin<BLXCLA<Op>, BLX<Op>Parameters> and adds only its
// operation: its Run (built from the run steps here), its attach order and its
// kernel call. The frame supplies
//  - construction: the input/output class first, then the body adaptor, bound
//    to the operator; the adaptor is destroyed before the base classes;
//  - CreateOperatorParameters: a new Own (the plug-in's own component, type 0);
//  - AttachInOrder: the plug-in's attach order, stopping at the first failure;
//  - the run protocol: BeginRun (model clearing, or at least an empty result
//    container, then PreRun), the early checks with their state codes,
//    FinishRun (PostRun, SetState);
//  - the input steps: a body to a kernel container of the model
//    (InputContainer), its first shell with exactly one face
//    (FirstShellWithOneFace), the first member of a class (BLXFirstMemberOf);
//  - the end of every run: a result into the result container (AddToResult),
//    then cell restructuring, the result body and CreateResultBody
//    (DeliverResult); meshes into the result container and the result body
//    (DeliverMeshes, for the diagnoses);
//  - the prepared-entity steps of the operators that take one face or edge
//    before the run (PrepareEntityStep, CopyBodyToResult; BLXPreparedEntity);
//  - GetOwnParameters: the registered own component of class Own, else null;
//  - BLXOperatorPluginAccess: the adaptor and the own component of any
//    plug-in object, reached from its operator interface by dynamic_cast
//    (callers that inspect a run, such as tests and diagnostics).
// The operator identifier and the module exports come from BLXPluginModule.h.
//
// The steps report internal inconsistencies to the product's assertion hook on
// the plug-in's behalf: the source is the plug-in's class name (IsA(), the
// stem of its source file) and the position is one the plug-in gives, from its
// own list of fixed report positions.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "BLXAssertion.h"
#include "BLXCellRestructuring.h"
#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXOperatorPluginExport.h"
#include "BLXOperatorStates.h"
#include "BLXPreparedEntity.h"
#include "BLXTopAdaptor.h"
#include "BLXTopOperator.h"
#include "DRXAllocation.h"
#include "KorBrContainer.h"
#include "KorBrShell.h"
#include "KorBtCopyFactory.h"
#include "KorObjectDependency.h"
#include "KorScMesh.h"

// One component of an attach order: its type and the localization handed with
// it (null for none). The component owns the localization from then on; a
// refused attachment deletes it.
struct BLXPluginAttachStep {
  int type;
  BLXOperatorComponentParametersLocalization* localization = nullptr;
};

// The early checks of a run, each with its state code.
enum class BLXPluginCheck {
  Factory,    // no geometry factory: 2
  Output,     // an output body is still present: 3
  Component,  // own component missing, unregistered or not of class Own: 4
  Input       // Check() of the input/output class: its code
};

// The first member of the container that is of class T (in container order),
// else null (also for a null container).
template <class T>
T* BLXFirstMemberOf(const KorBtContainer* container) {
  if (!container) return nullptr;
  for (KorCgEntity* member : *container)
    if (T* found = dynamic_cast<T*>(member)) return found;
  return nullptr;
}

// What every plug-in object answers whatever its operation; not a host
// interface (no identity, no counting): reach it with dynamic_cast from the
// object's BLXITopologicalOperator.
class BLX_OPERATOR_PLUGIN_API BLXOperatorPluginAccess {
 public:
  virtual ~BLXOperatorPluginAccess();
  // The kernel model of the plug-in's runs.
  virtual BLXTopAdaptor& GetAdaptor() = 0;
  // The registered own component (type 0), else null.
  virtual BLXOperatorComponentParameters* GetOwnComponent() const = 0;
};

template <class IO, class Own>
class BLXOperatorPlugin : public IO, public BLXOperatorPluginAccess {
 public:
  BLXOperatorPlugin() : IO(), adaptor_() { adaptor_.set_operator(this); }
  ~BLXOperatorPlugin() override = default;

  BLXOperatorPlugin(const BLXOperatorPlugin&) = delete;
  BLXOperatorPlugin& operator=(const BLXOperatorPlugin&) = delete;

  // The registered own component, null when it is missing, unregistered or of
  // another class.
  Own* GetOwnParameters() const {
    return dynamic_cast<Own*>(this->GetComponentParameters(BLXTopOperator::OwnParameters));
  }

  BLXTopAdaptor& GetAdaptor() override { return adaptor_; }
  BLXOperatorComponentParameters* GetOwnComponent() const override { return GetOwnParameters(); }

 protected:
  BLXOperatorComponentParameters* CreateOperatorParameters() override { return DRXNew<Own>(); }

  // Attaches the components in the given order and returns the first failure
  // at once (the localizations of the steps not reached are deleted), else the
  // result of the last attachment.
  HRESULT AttachInOrder(std::initializer_list<BLXPluginAttachStep> steps) {
    HRESULT hr = E_FAIL;
    for (auto step = steps.begin(); step != steps.end(); ++step) {
      hr = this->AttachComponentParameters(step->type, step->localization);
      if (FAILED(hr)) {
        for (auto rest = step + 1; rest != steps.end(); ++rest) delete rest->localization;
        return hr;
      }
    }
    return hr;
  }

  // First step of every run: clears the adaptor's kernel model when asked,
  // otherwise empties only the result container, then PreRun. The result
  // container of a previous run is never carried into the next one: the body
  // that run built holds copies of its own, and a second run's result body
  // must hold that run's result alone.
  void BeginRun(bool clearModel = false) {
    if (clearModel)
      adaptor_.clear_model();
    else if (KorBtContainer* result = adaptor_.result_container())
      result->clear();
    this->PreRun();
  }

  // The early checks in the order given; the state code of the first that
  // fails, else 0.
  int RunEarlyChecks(std::initializer_list<BLXPluginCheck> checks) {
    for (BLXPluginCheck check : checks) {
      int code = BLXOperatorState::Success;
      switch (check) {
        case BLXPluginCheck::Factory:
          if (!this->GetFactory()) code = BLXOperatorState::UnusableInput;
          break;
        case BLXPluginCheck::Output:
          if (this->GetOutputBody()) code = BLXOperatorState::OutputPresent;
          break;
        case BLXPluginCheck::Component:
          if (!GetOwnParameters()) code = BLXOperatorState::ParametersMissing;
          break;
        case BLXPluginCheck::Input:
          code = this->Check();
          break;
      }
      if (code != BLXOperatorState::Success) return code;
    }
    return BLXOperatorState::Success;
  }

  // Last step of a run: PostRun, SetState, and the state to return.
  int FinishRun(int state) {
    this->PostRun();
    this->SetState(state);
    return state;
  }

  // For the early exits of plug-ins that store their state without PostRun.
  int FinishRunWithoutPostRun(int state) {
    this->SetState(state);
    return state;
  }

  // ---- input steps

  // The kernel container of `body` in the run's model (a copy: the body stays
  // as it is), planes handed out as the body holds them. 0, or 2 when the body
  // is null, disposed of or without kernel content (container null then).
  int InputContainer(const BLXBody* body, KorBtContainer*& container) {
    const KorResult converted = adaptor_.get_container(body, container, BLXTopAdaptor::PlaneMapAsHeld);
    if (converted.failed() || !container) return BLXOperatorState::UnusableInput;
    return BLXOperatorState::Success;
  }

  // The first shell of the container, which must have exactly one face. 0, or
  // 2 when there is no shell at all (reported at `reportAt`) or the first
  // shell has another number of faces (shell null then).
  int FirstShellWithOneFace(const KorBtContainer* container, KorBrShell*& shell, int reportAt) {
    shell = BLXFirstMemberOf<KorBrShell>(container);
    if (!shell) {
      BLXSoftAssertion(this->IsA(), reportAt);
      return BLXOperatorState::UnusableInput;
    }
    if (shell->n_faces() != 1) {
      shell = nullptr;
      return BLXOperatorState::UnusableInput;
    }
    return BLXOperatorState::Success;
  }

  // ---- prepared entity

  // The preparation of a face or edge: clears the model, then the factory,
  // output and input checks (2, 3, Check()); with state 0 converts the body
  // (2) and prepares its only face or edge (2). Stores the state with
  // SetState and returns it.
  int PrepareEntityStep(const BLXBody* body, BLXPreparedEntity& prepared) {
    adaptor_.clear_model();
    int state = RunEarlyChecks({BLXPluginCheck::Factory, BLXPluginCheck::Output, BLXPluginCheck::Input});
    KorBtContainer* container = nullptr;
    if (state == BLXOperatorState::Success) state = InputContainer(body, container);
    if (state == BLXOperatorState::Success)
      state = prepared.Prepare(container);
    else
      prepared.Release();
    this->SetState(state);
    return state;
  }

  // The body converted again and copied whole into the result container
  // (dependency options false, false, 0, after a new separator of the
  // recorder): 0, 2 when the body gives no container, 6 when the copy fails.
  int CopyBodyToResult(const BLXBody* body) {
    KorBtContainer* container = nullptr;
    if (InputContainer(body, container) != BLXOperatorState::Success) return BLXOperatorState::UnusableInput;
    KorObjectDependency* recorder = adaptor_.dependency_recorder();
    if (recorder) recorder->new_separator();
    KorBtCopyFactory copier(recorder);
    copier.set_dependency_options(false, false, 0);
    if (copier.copy_container(container, adaptor_.result_container()).failed()) return BLXOperatorState::ResultFailure;
    return BLXOperatorState::Success;
  }

  // The result body of the result container as it is (no cell
  // restructuring) handed to CreateResultBody: 0, or 6 when it cannot be made.
  int DeliverResultBody() {
    BLXBody_var body;
    if (adaptor_.get_result_body(body).failed() || !body) return BLXOperatorState::ResultFailure;
    this->CreateResultBody(body);
    return BLXOperatorState::Success;
  }

  // ---- the end of a run

  // The end of a run whose results are meshes (the diagnoses), given the
  // run's state: on success each mesh goes into the result container and the
  // result body is delivered, a result body that is not plain reported at
  // `reportAt`; a mesh the run does not deliver, or that the container
  // refuses, is deleted. Answers the final state.
  int DeliverMeshes(const std::vector<KorScMesh*>& meshes, int state, int reportAt) {
    KorBtContainer* results = adaptor_.result_container();
    for (KorScMesh* mesh : meshes)
      if (state != BLXOperatorState::Success || !results || results->add_member(mesh).failed()) delete mesh;
    if (state != BLXOperatorState::Success) return state;
    BLXBody_var body;
    const KorResult made = adaptor_.get_result_body(body);
    if (made.failed() || !body) return BLXOperatorState::ResultFailure;
    if (!made.normal()) BLXSoftAssertion(this->IsA(), reportAt);
    this->CreateResultBody(body);
    return BLXOperatorState::Success;
  }

  // Hands `entity` to the result container. Added, the container holds it
  // (the pointer is released) and the step answers 0; any outcome other than
  // a plain success is reported at `reportAt`; a failure answers 6 and the
  // entity stays with the pointer.
  template <class Entity>
  int AddToResult(std::unique_ptr<Entity>& entity, int reportAt) {
    KorBtContainer* result = adaptor_.result_container();
    if (!result || !entity) return BLXOperatorState::ResultFailure;
    const KorResult added = result->add_member(entity.get());
    if (!added.normal()) BLXSoftAssertion(this->IsA(), reportAt);
    if (added.failed()) return BLXOperatorState::ResultFailure;
    entity.release();  // held by the result container
    return BLXOperatorState::Success;
  }

  // The end of every run once its results are in the result container: cell
  // restructuring with the operator's parameters (a refusal is reported at
  // `reportAt` and answers 6), the result body built from the result
  // container (6 when it cannot be made or the container is empty), handed
  // to CreateResultBody. 0 on success.
  int DeliverResult(int reportAt) {
    if (ApplyCellRestructuring(adaptor_.result_container(), this->GetCellRestructuringParameters(),
                               adaptor_.temporary_container(), adaptor_.dependency_recorder()) < 0) {
      BLXSoftAssertion(this->IsA(), reportAt);
      return BLXOperatorState::ResultFailure;
    }
    BLXBody_var body;
    if (adaptor_.get_result_body(body).failed() || !body) return BLXOperatorState::ResultFailure;
    this->CreateResultBody(body);
    return BLXOperatorState::Success;
  }

 private:
  BLXTopAdaptor adaptor_;
};
