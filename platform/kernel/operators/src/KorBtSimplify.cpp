// Exact merging of the faces of shells along whole iso-boundaries.
#include "KorBtSimplify.h"

#include <cmath>
#include <vector>

#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {
// Returns the face's surface if it can take part in a merge, else null. Trimmed faces are excluded
// because the merged face is made with natural boundaries, rational surfaces because Merge passes
// on no weights.
const KorCgControlPointSurface* Mergeable(const KorBrFace* face) {
  auto* s =
      face && face->natural_boundary() ? dynamic_cast<const KorCgControlPointSurface*>(face->geometry()) : nullptr;
  return s && !s->is_rational() && s->is_valid() ? s : nullptr;
}

// Compares the breakpoints exactly, without tolerance: bases that differ just by a shift or scale
// count as different.
bool SameBasis(const KorSbQrtBSpline& a, const KorSbQrtBSpline& b) {
  return a.degree() == b.degree() && a.bp_values() == b.bp_values() && a.bp_mults() == b.bp_mults();
}

// The basis of `a` run on into `b` (shifted), joined with multiplicity degree.
KorSbQrtBSpline Joined(const KorSbQrtBSpline& a, const KorSbQrtBSpline& b) {
  KorArray<double> bps;
  KorArray<int> mults;
  const std::vector<double>& av = a.bp_values();
  const std::vector<int>& am = a.bp_mults();
  for (std::size_t i = 0; i + 1 < av.size(); ++i) {
    bps.append(av[i]);
    mults.append(am[i]);
  }
  bps.append(av.back());
  mults.append(a.degree());
  // b is shifted, not scaled, which leaves its shape unchanged. Example in degree 3: breakpoints 0
  // 1 and 2 5, all of multiplicity 4, give a shift of -1 and the result 0 1 4 with multiplicities
  // 4 3 4.
  const double shift = av.back() - b.start_param();
  // Starts at 1 because b's first breakpoint falls on a's last, which is already in the list.
  for (std::size_t i = 1; i < b.bp_values().size(); ++i) {
    bps.append(b.bp_values()[i] + shift);
    mults.append(b.bp_mults()[i]);
  }
  return KorSbQrtBSpline(a.degree(), bps, mults);
}

// The surface of `a` continued by `b` across a's end in u (along_u) or in v;
// null when they do not join there.
KorCgSplineSurface* Merge(const KorCgControlPointSurface* a, const KorCgControlPointSurface* b, bool along_u,
                          double tol) {
  const KorSbQrtBSpline& across_a = along_u ? a->basis_v() : a->basis_u();
  const KorSbQrtBSpline& across_b = along_u ? b->basis_v() : b->basis_u();
  const KorSbQrtBSpline& run_a = along_u ? a->basis_u() : a->basis_v();
  const KorSbQrtBSpline& run_b = along_u ? b->basis_u() : b->basis_v();
  // Clamped ends make the surfaces pass through their end rows of poles, so comparing these rows
  // is enough to tell whether the two meet.
  if (!SameBasis(across_a, across_b) || run_a.degree() != run_b.degree() || !run_a.is_clamped() ||
      !run_b.is_clamped() || run_a.degree() < 1)
    return nullptr;
  const std::size_t na = along_u ? a->n_control_points_u() : a->n_control_points_v();
  const std::size_t nb = along_u ? b->n_control_points_u() : b->n_control_points_v();
  const std::size_t m = along_u ? a->n_control_points_v() : a->n_control_points_u();
  auto pole = [along_u](const KorCgControlPointSurface* s, std::size_t run, std::size_t across) {
    return along_u ? s->control_point(run, across) : s->control_point(across, run);
  };
  for (std::size_t k = 0; k < m; ++k)
    if (pole(a, na - 1, k).distance(pole(b, 0, k)) > tol) return nullptr;
  const KorSbQrtBSpline run = Joined(run_a, run_b);
  // The shared row counts once: two runs of 4 poles must give 7 coefficients.
  if (!run.is_valid() || run.n_coeff() != na + nb - 1) return nullptr;
  // Poles u fastest.
  KorArray<Kor3dPoint> poles;
  const std::size_t nu = along_u ? na + nb - 1 : m, nv = along_u ? m : na + nb - 1;
  for (std::size_t j = 0; j < nv; ++j) {
    for (std::size_t i = 0; i < nu; ++i) {
      const std::size_t r = along_u ? i : j, c = along_u ? j : i;
      // At the seam a's row is kept and b's first row dropped, so b's side may move by up to tol
      // there. With na = 4, row 4 of the result is row 1 of b.
      poles.append(r < na ? pole(a, r, c) : pole(b, r - na + 1, c));
    }
  }
  return along_u ? new KorCgSplineSurface(run, across_a, poles, nullptr, true)
                 : new KorCgSplineSurface(across_a, run, poles, nullptr, true);
}

// One merge of two faces of the list, when any pair joins.
bool MergeOnce(std::vector<KorBrFace*>& faces, double tol) {
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // Starts from 0, not i + 1, because Merge joins only the end of the first surface to the start
    // of the second, so each pair is tried in both orders.
    for (std::size_t j = 0; j < faces.size(); ++j) {
      if (i == j || faces[i]->orientation() != faces[j]->orientation()) continue;
      const KorCgControlPointSurface* a = Mergeable(faces[i]);
      const KorCgControlPointSurface* b = Mergeable(faces[j]);
      if (!a || !b) continue;
      for (bool along_u : {true, false}) {
        KorCgSplineSurface* merged = Merge(a, b, along_u, tol);
        if (!merged) continue;
        auto* face = new KorBrFace(merged, true);
        face->set_orientation(faces[i]->orientation());
        // `a` and `b` belong to these faces and are gone after the deletes. The higher slot is
        // erased first so that the lower index stays valid: for i = 3 and j = 1, slot 3 goes and
        // slot 1 takes the merged face.
        delete faces[std::max(i, j)];
        delete faces[std::min(i, j)];
        faces.erase(faces.begin() + static_cast<long>(std::max(i, j)));
        faces[std::min(i, j)] = face;
        // The list has changed under both loops, so the search ends here and the caller starts it
        // afresh.
        return true;
      }
    }
  }
  return false;
}
}  // namespace

KorResult KorBt_simplify_container_objects(const KorBrContainer* source, KorBtContainer*& result, bool merge_faces,
                                           double tolerance) {
  result = nullptr;
  // Written as a negated comparison so that NaN is refused along with negative values. Zero is
  // allowed and selects the default tolerance below.
  if (!source || !(tolerance >= 0.0) || !std::isfinite(tolerance))
    return KorResult::failure("KorBt_simplify_container_objects: bad input");
  const double tol = tolerance > 0.0 ? tolerance : Kor3dResObj::same_point_tol();
  auto* made = new KorBtContainer;
  for (std::size_t m = 0; m < source->size(); ++m) {
    const KorCgEntity* member = source->member(m);
    const KorBrShell* shell = KorBrShell::cast(member);
    if (!shell) {
      // Members that are not shells are passed on as clones; a null member is skipped.
      KorCgEntity* copy = member ? dynamic_cast<KorCgEntity*>(member->clone()) : nullptr;
      if (copy) made->add_member(copy);
      continue;
    }
    std::vector<KorBrFace*> faces;
    for (std::size_t f = 0; f < shell->n_faces(); ++f) {
      KorBrFace* copy = shell->face(f)->clone();
      copy->set_orientation(static_cast<unsigned char>(shell->face(f)->orientation()));
      faces.push_back(copy);
    }
    // Every successful merge shortens the list by one, so the loop ends. Restarting lets a merged
    // face join further neighbours, as in a strip of several patches.
    while (merge_faces && MergeOnce(faces, tol)) {
    }
    KorArray<KorBrFace*> list;
    KorArray<unsigned char> flags;
    for (KorBrFace* f : faces) {
      list.append(f);
      flags.append(static_cast<unsigned char>(f->orientation()));
    }
    KorBrShellOptions options;
    options.orientate = false;
    options.tolerance = tol;
    KorBrShell* rebuilt = nullptr;
    // A shell without faces also ends here and fails the whole call. The face copies and the
    // container made so far are freed, and `result` stays null.
    if (list.empty() || KorBr_CreateShell(list, rebuilt, &options).failed() || !rebuilt) {
      for (KorBrFace* f : faces) delete f;
      KorBt_destroy_container(made);
      return KorResult::failure("KorBt_simplify_container_objects: shell not rebuilt");
    }
    // Puts the recorded orientations back by index, which relies on the rebuilt shell keeping the
    // faces in list order.
    for (std::size_t f = 0; f < rebuilt->n_faces(); ++f) rebuilt->face(f)->set_orientation(flags[f]);
    made->add_member(rebuilt);
  }
  result = made;
  return KorResult::success();
}
