// The invert operator plug-in module: BLXCLAKorInvert, its run, its datum
// mode and the revert step of the mapping adjustments, served by
// CLSID_BLXFactoryAccessKorInvert.
#include "BLXCLAKorInvert.h"

#include <memory>
#include <vector>

#include "BLXAssertion.h"
#include "BLXIInvertOperator.h"
#include "BLXOperatorGeoUtils.h"
#include "BLXUtlMapping.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorInvert.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtRecorderMissing = 101;     // datum mode: no recorder or no wrapper
constexpr int kAtConversionFailed = 102;    // datum mode: an object gives no container
constexpr int kAtTooFewMembers = 103;       // the reference container has fewer members
constexpr int kAtTooFewFaces = 104;         // the reference shell or wire has fewer cells
constexpr int kAtGapLimited = 105;          // the gap tolerance was cut to the shortest edge
constexpr int kAtNoShortestEdge = 106;      // no edge length to limit the gap tolerance
constexpr int kAtMapBodyFailed = 107;       // datum mode: a result gives no body
constexpr int kAtResultNotContainer = 108;  // a kernel result that is not a container

// The revert step on one kernel container: faces held with u and v
// exchanged are exchanged back, edges held with vertices exchanged get their
// curve reversed; with detach every mark goes.
void RevertAdjustments(KorBrContainer* container, bool detach) {
  if (!container) return;
  KorArray<KorCgEntity*> entities;
  // If the entities cannot be listed, the container stays as it is: nothing is exchanged and no
  // mark goes.
  if (KorBt_extract_from_container(container, entities, nullptr, true, false).failed()) return;
  for (KorCgEntity* entity : entities) {
    if (KorBrFace* face = KorBrFace::cast(entity)) {
      // The kernel's flip_u_v toggles the orientation itself: the face's
      // normal in space stays.
      if (BLXUtlMappingAdjustments::get_uv_exchanged_from_object(face)) face->flip_u_v();
    } else if (KorBrEdge* edge = KorBrEdge::cast(entity)) {
      KorCgCurve* curve = edge->geometry();
      if (curve && BLXUtlMappingAdjustments::get_vertices_exchanged_from_object(edge)) {
        // The curve runs the other way; the edge keeps running from its start
        // vertex to its end vertex over the mirrored range.
        const KorInterval whole = curve->range(), range = edge->range();
        // Both ranges are read before this call because the mirroring needs the limits from before
        // the reversal. If the curve refuses to reverse, the edge keeps its range and direction
        // flag, so the three changes happen together or not at all.
        if (curve->reverse().ok()) {
          // Mirroring takes a parameter t to sum - t. For a curve over [0, 10] and an edge over
          // [2, 5] the sum is 10 and the new range is [5, 8]; the old end gives the new start,
          // which keeps the interval ascending.
          const double sum = whole.start() + whole.end();
          edge->set_range(KorInterval(sum - range.end(), sum - range.start()));
          edge->set_geometry_reversed_from_edge(!edge->geometry_reversed_from_edge());
        }
      }
    }
    // The marks go only after the exchange that reads them. The loop is needed because one entity
    // can carry several; once they are gone, a later call leaves the entity alone.
    if (detach)
      while (BLXUtlMappingAdjustments* mark = BLXUtlMappingAdjustments::find(entity)) entity->remove_attrib(mark);
  }
}
}  // namespace

BLXCLAKorInvert::BLXCLAKorInvert() = default;

BLXCLAKorInvert::~BLXCLAKorInvert() {
  // The top data may still hold the journal set by the last GetResultData, so it goes before the
  // journals are deleted.
  delete topData_;
  ClearResults();
}

HRESULT BLXCLAKorInvert::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}, {OpaqueOperationBehaviour}});
}

// Any mode outside 0 to 18, negative ones included, gives code 0, so mode 25 acts like mode 1.
// Modes 16 and 18 share code 1; Run tells them apart by the reference search, the gap limit and
// the detaching of marks.
int BLXCLAKorInvert::KernelCode(int mode) {
  static const int codes[19] = {17, 0, 5, 6, 4, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 1, 3, 1};
  return mode >= 0 && mode < 19 ? codes[mode] : 0;
}

// Entry n of the three lists describes the same result, so they are emptied together. The journals
// are held by raw pointer and must be deleted before the vector forgets them.
void BLXCLAKorInvert::ClearResults() {
  resultNumbers_.RemoveAll();
  resultBodies_.RemoveAll();
  for (DRXCGMJournalList* journal : resultJournals_) delete journal;
  resultJournals_.clear();
}

int BLXCLAKorInvert::GetNumberOfResults() {
  return resultNumbers_.Size();
}

void BLXCLAKorInvert::GetResultData(int index, int& number, BLXBody_var& body, DRXTopData*& topData) {
  if (index < 1 || index > GetNumberOfResults()) {
    number = 1;
    body = NULL_var;
    topData = nullptr;
    return;
  }
  // One top data object serves all results: each valid call puts another journal into it, so a
  // pointer from an earlier call shows the journal of the latest one. The journal vector counts
  // from 0, the two lists from 1.
  if (!topData_) topData_ = new DRXTopData;
  DRXCGMJournalList* journal = resultJournals_[static_cast<std::size_t>(index - 1)];
  topData_->SetJournal(journal);
  if (journal) topData_->SetSoftwareConfiguration(journal->GetConfiguration());
  number = resultNumbers_[index];
  body = resultBodies_[index];
  topData = topData_;
}

// Works in stages: checks, conversion, reference cell and gap tolerance, then the kernel inversion
// and delivery. A failure is kept in state and skips the work that depends on it; once conversion
// has begun, each exit goes through cleanUp.
int BLXCLAKorInvert::Run() {
  PreRun();
  int state = BLXOperatorState::Success;
  if (GetOutputBody()) state = BLXOperatorState::OutputPresent;
  const BLXInvertParameters* own = GetOwnParameters();
  if (!own) state = BLXOperatorState::ParametersMissing;

  const bool datum = GetDatumMode() != 0;
  // The own parameters can still be null here, since the missing component is so far only noted in
  // state.
  const bool revert = datum || (own && own->RevertMappingAdjustments);
  const int mode = GetMode();
  const bool detach = mode == 16 || mode == 17;
  // Done ahead of the early returns, so a run that fails or uses mode 19 leaves no results of a
  // previous datum run behind.
  ClearResults();

  if (mode == 19) {
    SetCounts(0, 0, 0, 0);
    return FinishRunWithoutPostRun(state);
  }
  DRXListValBLXBody_var& objects = GetObjects();
  if (state == BLXOperatorState::Success) {
    if (objects.Size() == 0) state = BLXOperatorState::UnusableInput;
    for (int i = 1; i <= objects.Size() && state == BLXOperatorState::Success; ++i)
      if (!BLXOperatorGeoUtils::CheckContinuity(objects[i], 2)) state = BLXOperatorState::ContinuityFailure;
  }
  DRXGeoFactory_var factory = GetFactory();
  // The single shell request counts only for modes 16 to 18 outside datum mode; elsewhere the flag
  // is ignored and cannot lead to kNoSingleShell.
  const bool oneShell = ForceSingleDomain() && !datum && mode >= 16 && mode <= 18;
  if (state != BLXOperatorState::Success) return FinishRun(state);

  // Conversion. In datum mode each kept object with its recorder and wrapper,
  // and its 1-based position in the object list.
  BLXTopAdaptor& adaptor = GetAdaptor();
  KorArray<KorBtContainer*> inputs;
  std::vector<std::unique_ptr<KorBrTopologicalObjDependency>> recorders;
  std::vector<std::unique_ptr<BLXUtlZpkObjectDependency>> wrappers;
  std::vector<int> positions;
  // Only datum mode destroys the input containers, because there each was converted singly by this
  // run; otherwise they came from the adaptor. The wrappers were created on the recorders' raw
  // pointers, so they are cleared first.
  const auto cleanUp = [&] {
    if (datum)
      for (KorBtContainer* container : inputs) KorBt_destroy_container(container);
    inputs.clear();
    wrappers.clear();
    recorders.clear();
  };
  if (datum) {
    for (int i = 1; i <= objects.Size(); ++i) {
      auto recorder = std::make_unique<KorBrTopologicalObjDependency>();
      std::unique_ptr<BLXUtlZpkObjectDependency> wrapper(
          BLXUtlHX2ToQrtMap::create_zpk_object_dependency(recorder.get(), true, true));
      // A missing wrapper is reported but does not drop the object: the null entry is stored as
      // well, to keep the lists in step, and later uses test for it.
      if (!wrapper) BLXSoftAssertion(IsA(), kAtRecorderMissing);
      KorBtContainer* container =
          BLXUtlHX2ToQrtObjMap::map_container(objects[i], factory, wrapper.get(), 0, 1, 0, 0, 1, 1, 0, 0, 1, 1);
      if (!container) {
        BLXSoftAssertion(IsA(), kAtConversionFailed);
        continue;
      }
      // The four lists grow together and only for a converted object. If the second of three
      // objects fails, positions holds 1 and 3, and index 1 means object 3 in each list.
      inputs.append(container);
      recorders.push_back(std::move(recorder));
      wrappers.push_back(std::move(wrapper));
      positions.push_back(i);
    }
  } else {
    const KorResult converted = adaptor.get_containers(objects, inputs, BLXTopAdaptor::PlaneMapAsHeld);
    if (converted.failed() || inputs.empty()) state = BLXOperatorState::UnusableInput;
    for (int i = 1; i <= objects.Size(); ++i) positions.push_back(i);
  }
  if (state != BLXOperatorState::Success) {
    cleanUp();
    return FinishRun(state);
  }

  // The reference cell: its position in the object list, then the converted
  // container of that object; a position the converted objects do not hold
  // gives no reference.
  KorCgEntity* reference = nullptr;
  if (mode >= 16 && mode <= 18) {
    int cell = 1, member = 1, sub = 1;
    const bool found =
        BLXOperatorGeoUtils::FindCellPosition(GetReference(), objects, mode == 18 ? 1 : 2, cell, member, sub);
    // Translates the object position into an index of inputs. With positions 1 and 3, cell 3 gives
    // index 1, while cell 2 matches nothing and leaves -1, hence no reference.
    long at = -1;
    for (std::size_t k = 0; found && k < positions.size() && k < inputs.size(); ++k)
      if (positions[k] == cell) at = static_cast<long>(k);
    if (at >= 0) {
      KorBtContainer* container = inputs[static_cast<std::size_t>(at)];
      KorArray<KorCgEntity*> members;
      container->get_members_in_order_of_addition(members);
      if (member < 1 || static_cast<std::size_t>(member) > members.size()) {
        BLXSoftAssertion(IsA(), kAtTooFewMembers);
      } else {
        KorCgEntity* picked = members[static_cast<std::size_t>(member - 1)];
        // A sub position below 1 becomes the largest index, so it is handled like a position past
        // the last cell.
        const std::size_t index = sub >= 1 ? static_cast<std::size_t>(sub - 1) : ~std::size_t{0};
        if (KorBrShell* shell = KorBrShell::cast(picked)) {
          reference = shell->face(index);
          if (!reference) BLXSoftAssertion(IsA(), kAtTooFewFaces);
        } else if (KorBrWire* wire = KorBrWire::cast(picked)) {
          reference = wire->edge(index);
          if (!reference) BLXSoftAssertion(IsA(), kAtTooFewFaces);
        } else {
          reference = picked;
        }
      }
    }
    // The run goes on to build the kernel operator, but with this state the inversion block below
    // is skipped.
    if (!reference) state = BLXOperatorState::UnusableInput;
  }

  const int code = KernelCode(mode);
  double gap = GetGapTolerance();
  if (mode == 16 || mode == 17) {
    // Zero means that no usable edge length was found yet. With shortest edges of 0.25 and 1.0 in
    // two inputs the limit is 0.25: a gap of 1.0 is cut to 0.25, one of 0.1 stays. Without any
    // usable length the gap is left as given and only a report is made.
    double limit = 0.0;
    for (KorBtContainer* container : inputs) {
      KorBrDirEdge* diredge = nullptr;
      double length = 0.0;
      if (KorGt_find_shortest_diredge(container, diredge, length).ok() && length > 0.0 &&
          (limit <= 0.0 || length < limit))
        limit = length;
    }
    if (limit > 0.0) {
      if (gap > limit) {
        gap = limit;
        BLXSoftAssertion(IsA(), kAtGapLimited);
      }
    } else {
      BLXSoftAssertion(IsA(), kAtNoShortestEdge);
    }
  }

  bool ok = false;
  KorInvert invert(code, reference, gap, ok);
  if (!ok) state = BLXOperatorState::UnusableInput;
  if (state == BLXOperatorState::Success) {
    KorArray<KorBrContainer*> kernelInputs;
    for (KorBtContainer* container : inputs) {
      if (revert) RevertAdjustments(container, detach);
      kernelInputs.append(container);
    }
    invert.set_one_shell(oneShell);
    invert.set_datum_mode(datum);
    // Datum mode passes one recorder per input, with null entries kept so that the indices still
    // match; otherwise the adaptor's single recorder serves the whole run.
    KorArray<KorObjectDependency*> dependencyRecorders;
    if (datum)
      for (const auto& wrapper : wrappers)
        dependencyRecorders.append(wrapper ? wrapper->get_kernel_recorder() : nullptr);
    else
      dependencyRecorders.append(adaptor.dependency_recorder());
    invert.set_dependency_recorder(dependencyRecorders, revert ? 4 : 2);
    KorArray<KorObject*> results;
    invert.make_result(kernelInputs, results);
    // The counts are still set after this failure, but the changed state keeps DeliverResultBody
    // from being called.
    if (results.empty() && oneShell) {
      SetErrorClassification(1);
      state = kNoSingleShell;
    }
    DRXSoftwareConfiguration* configuration = datum ? new DRXSoftwareConfiguration : nullptr;
    for (std::size_t i = 0; i < results.size(); ++i) {
      KorBtContainer* result = dynamic_cast<KorBtContainer*>(results[i]);
      if (!result) {
        if (results[i]) BLXSoftAssertion(IsA(), kAtResultNotContainer);
        delete results[i];
        continue;
      }
      // Marks still present on the result exchange it back to the way the input was held. In modes
      // 16 and 17 the first call detached the marks, so the result stays in the reverted form.
      if (revert) RevertAdjustments(result, false);
      if (datum) {
        // Result i is paired with input i, so i also counts results that were skipped above.
        BLXUtlZpkObjectDependency* wrapper = i < wrappers.size() ? wrappers[i].get() : nullptr;
        auto journal = std::make_unique<DRXCGMJournalList>(configuration, nullptr);
        auto copy = std::make_unique<KorBtContainer>();
        KorBtCopyFactory copier(wrapper ? wrapper->get_kernel_recorder() : nullptr);
        BLXBody_var body;
        const bool mapped = copier.copy_container(result, copy.get()).ok() &&
                            BLXUtlQrtToHX2ObjMap::map_body(copy.get(), factory, body, wrapper, journal.get(), 0).ok() &&
                            body;
        if (mapped) {
          resultBodies_.Append(body);
          resultNumbers_.Append(i < positions.size() ? positions[i] : static_cast<int>(i) + 1);
          // Ownership passes to the vector only together with the body and number; if the mapping
          // fails, the unique_ptr deletes the journal.
          resultJournals_.push_back(journal.release());
        } else {
          BLXSoftAssertion(IsA(), kAtMapBodyFailed);
        }
        KorBt_destroy_container(copy.release());
      } else {
        KorArray<KorCgEntity*> entities;
        KorBt_extract_from_container(result, entities, nullptr, false, false);
        // The entities move to the adaptor's container and must leave this one before it is
        // destroyed below, or they would go with it. The separate list keeps the loop independent
        // of the shrinking container.
        for (KorCgEntity* entity : entities) {
          adaptor.result_container()->add_member(entity);
          result->remove_member(entity);
        }
      }
      KorBt_destroy_container(result);
    }
    if (configuration) configuration->Release();
    int first = 0, second = 0;
    invert.get_region_counts(first, second);
    SetCounts(static_cast<int>(inputs.size()), invert.get_changed_entity_count(), first, second);
    if (!datum && state == BLXOperatorState::Success) state = DeliverResultBody();
  }
  cleanUp();
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorInvert, BLXCLAInvert, CLSID_BLXFactoryAccessKorInvert, BLXIInvertOperator)
