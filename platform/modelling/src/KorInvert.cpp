// The invert operator of the modelling-geometry layer and the shortest
// directed edge of a container.
#include "KorInvert.h"

#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "KorBrContainer.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtCopyFactory.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"

namespace {

// Parameter steps and normal treatment of one code (see the table in the header).
struct InvertStep {
  bool reverse_u = false;
  bool reverse_v = false;
  bool exchange = false;
  int normal = 0;  // 0 kept, 1 flipped, 2 along Su x Sv
};

InvertStep step_of(int code) {
  InvertStep s;
  if (code == 0) {
    s.normal = 1;
  } else if (code == 17) {
    s.normal = 2;
  } else if (code == 2 || (code >= 4 && code <= 16)) {
    // Codes 2, 4..9 keep the normal, 10..16 flip it; the mask counts u, v, exchange.
    static const int masks[] = {1, 2, 4, 3, 5, 6, 7};
    const int index = code == 2 ? 0 : (code <= 9 ? code - 3 : code - 10);
    const int mask = masks[index];
    s.reverse_u = (mask & 1) != 0;
    s.reverse_v = (mask & 2) != 0;
    s.exchange = (mask & 4) != 0;
    s.normal = code >= 10 ? 1 : 0;
  }
  return s;
}

// The loops of a face run the other way round (directed edges in reverse
// order, each traversed the other way): what mirroring its parameter plane
// needs to keep the material on the left.
void reverse_loops(KorBrFace* face) {
  KorArray<KorBrDirEdge*> diredges;
  face->get_diredges(diredges);
  for (KorBrDirEdge* d : diredges) d->set_reversed_from_loop(!d->reversed_from_loop());
  for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
    KorBrBoundary* boundary = face->boundary(b);
    for (KorBrLoop* loop : {boundary->loop1(), boundary->loop2()}) {
      if (!loop) continue;
      KorArray<KorBrDirEdge*> order;
      for (std::size_t i = 0; i < loop->n_diredges(); ++i) order.append(loop->diredge(i));
      for (KorBrDirEdge* d : order) d->add_ref();
      for (KorBrDirEdge* d : order) loop->detach_diredge(d);
      for (std::size_t i = order.size(); i-- > 0;) {
        loop->attach_diredge(order[i]);
        order[i]->remove_ref();
      }
    }
  }
}

// Runs one parameter of the face's surface backwards over the same range;
// the surface curves follow and the face's normal in space stays.
KorResult mirror_face(KorBrFace* face, bool in_u) {
  KorCgSurface* surface = face->geometry();
  if (!surface) return KorResult::failure("KorInvert: a face without a surface");
  const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
  KorResult r = in_u ? surface->reverse_u() : surface->reverse_v();
  if (r.failed()) return r;
  KorArray<KorBrDirEdge*> diredges;
  face->get_diredges(diredges);
  for (KorBrDirEdge* d : diredges)
    for (std::size_t i = 0; i < d->n_surface_curves(); ++i) {
      KorBrSurfaceCurve* c = d->surface_curve(i);
      if (!c || c->surface_ref() != surface) continue;
      for (std::size_t k = 0; k < c->n_control_points(); ++k) {
        const KorUVPar p = c->control_point(k);
        c->set_control_point(
            k, in_u ? KorUVPar(lo.u() + hi.u() - p.u(), p.v()) : KorUVPar(p.u(), lo.v() + hi.v() - p.v()));
      }
    }
  reverse_loops(face);
  // Su x Sv turned round: the flag turns too, so that the face's normal stays.
  face->set_reversed_to_shell_normal(!face->reversed_to_shell_normal());
  face->invalidate_cache();
  return KorResult();
}

KorResult apply_to_face(KorBrFace* face, const InvertStep& s) {
  KorResult r;
  if (s.reverse_u) r = mirror_face(face, true);
  if (r.ok() && s.reverse_v) r = mirror_face(face, false);
  if (r.ok() && s.exchange) r = face->flip_u_v();
  if (r.ok() && s.normal == 1) face->set_reversed_to_shell_normal(!face->reversed_to_shell_normal());
  if (r.ok() && s.normal == 2) face->set_reversed_to_shell_normal(false);
  return r;
}

KorResult apply_to_surface(KorCgSurface* surface, const InvertStep& s) {
  KorResult r;
  if (s.reverse_u) r = surface->reverse_u();
  if (r.ok() && s.reverse_v) r = surface->reverse_v();
  if (r.ok() && s.exchange) r = surface->swap_uv();
  return r;
}

// The edge runs the other way: its ends exchange and its curve is read backwards.
void reverse_edge(KorBrEdge* edge) {
  KorBrVertex* start = edge->start_vertex();
  KorBrVertex* end = edge->end_vertex();
  if (start != end) {
    if (start) start->add_ref();
    if (end) end->add_ref();
    edge->attach_vertex(end, false);
    edge->attach_vertex(start, true);
    if (start) start->remove_ref();
    if (end) end->remove_ref();
  }
  edge->set_geometry_reversed_from_edge(!edge->geometry_reversed_from_edge());
}

bool curve_reversed(int code, const InvertStep& s) {
  return code == 0 || (s.reverse_u != s.exchange);
}

// One invertible cell of the copies, with the path to its original.
struct Cell {
  KorBrFace* face = nullptr;
  KorBrEdge* edge = nullptr;        // a wire edge or a lone edge
  KorCgSurface* surface = nullptr;  // a lone surface
  const KorCgEntity* original = nullptr;
  const KorCgEntity* original_holder = nullptr;  // the original shell or wire, or the cell itself
  std::size_t input = 0;
  bool flipped = false;  // orientation changed by codes 1 and 3
  bool changed = false;
};

// A boundary piece of a cell, in the direction the cell runs along it, with
// the middle of its curve (faces only; none for an edge without a curve).
struct Segment {
  Kor3dPoint from, to;
  std::size_t cell;
  bool has_middle = false;
  Kor3dPoint middle;
};

void collect_cells(KorBrContainer* copy, const KorBrContainer* original, std::size_t input, std::vector<Cell>& cells) {
  KorArray<KorCgEntity*> members, originals;
  copy->get_members_in_order_of_addition(members);
  original->get_members_in_order_of_addition(originals);
  for (std::size_t m = 0; m < members.size() && m < originals.size(); ++m) {
    KorCgEntity* member = members[m];
    if (KorBrShell* shell = KorBrShell::cast(member)) {
      const KorBrShell* source = KorBrShell::cast(originals[m]);
      for (std::size_t f = 0; f < shell->n_faces(); ++f)
        cells.push_back({shell->face(f), nullptr, nullptr, source ? source->face(f) : nullptr, source, input});
    } else if (KorBrWire* wire = KorBrWire::cast(member)) {
      const KorBrWire* source = KorBrWire::cast(originals[m]);
      for (std::size_t e = 0; e < wire->n_edges(); ++e)
        cells.push_back({nullptr, wire->edge(e), nullptr, source ? source->edge(e) : nullptr, source, input});
    } else if (KorBrFace* face = KorBrFace::cast(member)) {
      cells.push_back({face, nullptr, nullptr, originals[m], originals[m], input});
    } else if (KorBrEdge* edge = KorBrEdge::cast(member)) {
      cells.push_back({nullptr, edge, nullptr, originals[m], originals[m], input});
    } else if (KorCgSurface* surface = dynamic_cast<KorCgSurface*>(member)) {
      cells.push_back({nullptr, nullptr, surface, originals[m], originals[m], input});
    }
  }
}

// Face boundaries in the direction the face runs along them (its loop
// direction, turned round for a face reversed to its normal); wire edges in
// their own direction.
void segments_of(const std::vector<Cell>& cells, std::vector<Segment>& faces, std::vector<Segment>& edges) {
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    if (c.face) {
      KorArray<KorBrDirEdge*> diredges;
      c.face->get_diredges(diredges);
      for (const KorBrDirEdge* d : diredges) {
        const KorBrEdge* e = d->edge();
        Kor3dPoint a, b;
        if (!e || e->is_degenerated() || e->is_closed() || !e->start_point(a) || !e->end_point(b)) continue;
        const bool along = d->loop_runs_along_edge() != c.face->reversed_to_shell_normal();
        Segment segment = along ? Segment{a, b, i, false, {}} : Segment{b, a, i, false, {}};
        if (const KorCgCurve* curve = e->geometry()) {
          segment.has_middle = true;
          segment.middle = curve->position(e->range().mid());
        }
        faces.push_back(segment);
      }
    } else if (c.edge) {
      Kor3dPoint a, b;
      if (c.edge->is_degenerated() || c.edge->is_closed() || !c.edge->start_point(a) || !c.edge->end_point(b)) continue;
      edges.push_back({a, b, i, false, {}});
    }
  }
}

// Neighbours of each cell with the relation: +1 when the two run consistently
// (faces: opposite along the shared boundary; edges: head to tail), -1 when
// one must turn to agree with the other.
using Links = std::vector<std::vector<std::pair<std::size_t, int>>>;

void link(const std::vector<Segment>& segments, bool faces, double gap, Links& links) {
  const auto near = [gap](const Kor3dPoint& p, const Kor3dPoint& q) { return (p - q).length() <= gap; };
  for (std::size_t i = 0; i < segments.size(); ++i)
    for (std::size_t j = i + 1; j < segments.size(); ++j) {
      const Segment& a = segments[i];
      const Segment& b = segments[j];
      if (a.cell == b.cell) continue;
      int relation = 0;
      if (faces) {
        // Faces meet along a boundary only when the middles agree too: two
        // different curves between the same points are no shared boundary.
        if (a.has_middle && b.has_middle && !near(a.middle, b.middle)) continue;
        if (near(a.from, b.to) && near(a.to, b.from))
          relation = 1;
        else if (near(a.from, b.from) && near(a.to, b.to))
          relation = -1;
      } else {
        if (near(a.to, b.from) || near(a.from, b.to))
          relation = 1;
        else if (near(a.from, b.from) || near(a.to, b.to))
          relation = -1;
      }
      if (relation == 0) continue;
      links[a.cell].push_back({b.cell, relation});
      links[b.cell].push_back({a.cell, relation});
    }
}

// Orientation spread breadth first from the start cell through the links:
// each cell reached takes its state from the first cell that reaches it.
void spread_orientation(const Links& links, std::size_t start, bool start_flipped, std::vector<bool>& seen,
                        std::vector<Cell>& cells) {
  seen.assign(cells.size(), false);
  std::deque<std::size_t> queue{start};
  seen[start] = true;
  cells[start].flipped = start_flipped;
  while (!queue.empty()) {
    const std::size_t at = queue.front();
    queue.pop_front();
    for (const auto& [next, relation] : links[at]) {
      if (seen[next]) continue;
      seen[next] = true;
      cells[next].flipped = relation > 0 ? cells[at].flipped : !cells[at].flipped;
      queue.push_back(next);
    }
  }
}

void flip_cell(Cell& cell) {
  if (cell.face) cell.face->set_reversed_to_shell_normal(!cell.face->reversed_to_shell_normal());
  if (cell.edge) reverse_edge(cell.edge);
}

}  // namespace

KorInvert::KorInvert(int code, KorCgEntity* reference, double gap_tolerance, bool& ok)
    : code_(code), reference_(reference), gap_(gap_tolerance) {
  valid_ = code >= 0 && code < kCodeCount && std::isfinite(gap_tolerance) && gap_tolerance >= 0.0 &&
           ((code != 1 && code != 3) || reference != nullptr);
  ok = valid_;
}

KorInvert::~KorInvert() = default;

void KorInvert::set_dependency_recorder(const KorArray<KorObjectDependency*>& recorders, int type) {
  recorders_ = recorders;
  dependency_type_ = type;
}

KorResult KorInvert::make_result(const KorArray<KorBrContainer*>& inputs, KorArray<KorObject*>& results) {
  results.clear();
  regions_ = changed_regions_ = changed_ = 0;
  if (!valid_) return KorResult::failure("KorInvert: the operator could not be built");

  // Copies first: the inputs never change.
  std::vector<std::unique_ptr<KorBtContainer>> copies(inputs.size());
  std::vector<Cell> cells;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (!inputs[i]) continue;
    KorObjectDependency* recorder = nullptr;
    if (!recorders_.empty()) recorder = datum_mode_ && i < recorders_.size() ? recorders_[i] : recorders_[0];
    if (datum_mode_ && i >= recorders_.size()) recorder = nullptr;
    KorBtCopyFactory copier(recorder);
    copies[i] = std::make_unique<KorBtContainer>();
    if (copier.copy_container(inputs[i], copies[i].get()).failed())
      return KorResult::failure("KorInvert: an input could not be copied");
    if (recorder)
      for (std::size_t m = 0; m < inputs[i]->size() && m < copies[i]->size(); ++m)
        recorder->record_dependency(inputs[i]->member(m), copies[i]->member(m), dependency_type_);
    collect_cells(copies[i].get(), inputs[i], i, cells);
  }

  // Connectivity, for the region counts and for codes 1 and 3.
  std::vector<Segment> face_segments, edge_segments;
  segments_of(cells, face_segments, edge_segments);
  Links links(cells.size());
  link(face_segments, true, gap_, links);
  link(edge_segments, false, gap_, links);

  const InvertStep step = step_of(code_);
  if (code_ == 1 || code_ == 3) {
    std::size_t start = cells.size();
    for (std::size_t i = 0; i < cells.size() && start == cells.size(); ++i)
      if (cells[i].original == reference_ || (cells[i].original_holder == reference_ && !cells[i].surface)) start = i;
    if (start == cells.size()) return KorResult::failure("KorInvert: the reference is in no input");
    std::vector<bool> seen;
    spread_orientation(links, start, code_ == 3, seen, cells);
    if (one_shell_)
      for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].face && !seen[i]) return KorResult::failure("KorInvert: the faces are not all connected");
    for (Cell& c : cells)
      if (c.flipped) {
        flip_cell(c);
        c.changed = true;
      }
  } else {
    for (Cell& c : cells) {
      KorResult r;
      if (c.face) {
        const unsigned char before = c.face->orientation();
        r = apply_to_face(c.face, step);
        c.changed = step.reverse_u || step.reverse_v || step.exchange || c.face->orientation() != before;
      } else if (c.edge) {
        c.changed = curve_reversed(code_, step);
        if (c.changed) reverse_edge(c.edge);
      } else if (c.surface) {
        r = apply_to_surface(c.surface, step);
        c.changed = step.reverse_u || step.reverse_v || step.exchange;
      }
      if (r.failed()) return r;
    }
  }

  // Regions: connected components of the links.
  std::vector<int> region(cells.size(), -1);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (region[i] >= 0) continue;
    bool changed = false;
    std::deque<std::size_t> queue{i};
    region[i] = regions_;
    while (!queue.empty()) {
      const std::size_t at = queue.front();
      queue.pop_front();
      changed = changed || cells[at].changed;
      for (const auto& link_to : links[at])
        if (region[link_to.first] < 0) {
          region[link_to.first] = regions_;
          queue.push_back(link_to.first);
        }
    }
    ++regions_;
    if (changed) ++changed_regions_;
  }
  for (const Cell& c : cells)
    if (c.changed) ++changed_;

  if (one_shell_ && (code_ == 1 || code_ == 3)) {
    // Every face into one new shell; the copies' shells are let go.
    KorArray<KorBrFace*> faces;
    for (const Cell& c : cells)
      if (c.face) faces.append(c.face);
    for (const Cell& c : cells)
      if (c.face && c.face->shell()) {
        c.face->add_ref();
        c.face->shell()->remove_face(c.face);
      }
    auto shell = std::make_unique<KorBrShell>(faces, gap_, gap_);
    for (KorBrFace* f : faces) f->remove_ref();
    auto result = std::make_unique<KorBtContainer>();
    if (shell->n_faces() != faces.size() || result->add_member(shell.get()).failed())
      return KorResult::failure("KorInvert: the faces could not be joined into one shell");
    shell.release();
    results.append(result.release());
    return KorResult();
  }
  for (auto& copy : copies) results.append(copy.release());
  return KorResult();
}

KorResult KorInvert::make_orientation_flags(const KorArray<KorCgEntity*>& entities,
                                            KorArray<KorArray<bool>>& flags) const {
  flags.clear();
  if (!valid_) return KorResult::failure("KorInvert: the operator could not be built");
  if (code_ != 1 && code_ != 3) return KorResult::failure("KorInvert: orientation flags need code 1 or 3");
  KorBrFace* reference = KorBrFace::cast(reference_);
  if (!reference) return KorResult::failure("KorInvert: orientation flags need a face as reference");
  // Cells: the faces among the entities, then the reference when it is not
  // among them. The faces are only read.
  std::vector<Cell> cells;
  std::vector<std::size_t> cell_of(entities.size(), entities.size());
  std::size_t start = entities.size();
  for (std::size_t i = 0; i < entities.size(); ++i) {
    KorBrFace* face = KorBrFace::cast(entities[i]);
    if (!face) continue;
    cell_of[i] = cells.size();
    if (face == reference && start == entities.size()) start = cells.size();
    cells.push_back({face, nullptr, nullptr, face, face, i});
  }
  if (start == entities.size()) {
    start = cells.size();
    cells.push_back({reference, nullptr, nullptr, reference, reference, entities.size()});
  }
  std::vector<Segment> face_segments, edge_segments;
  segments_of(cells, face_segments, edge_segments);
  Links links(cells.size());
  link(face_segments, true, gap_, links);
  std::vector<bool> seen;
  spread_orientation(links, start, code_ == 3, seen, cells);
  for (std::size_t i = 0; i < entities.size(); ++i) {
    KorArray<bool> one;
    const std::size_t c = cell_of[i];
    if (c < cells.size() && seen[c]) one.append(cells[c].flipped);
    flags.append(one);
  }
  return KorResult();
}

KorResult KorGt_find_shortest_diredge(const KorBrContainer* container, KorBrDirEdge*& diredge, double& length) {
  diredge = nullptr;
  length = 0.0;
  if (!container) return KorResult::failure("KorGt_find_shortest_diredge: no container");
  double best = std::numeric_limits<double>::infinity();
  const auto visit = [&](const KorBrFace* face) {
    KorArray<KorBrDirEdge*> diredges;
    face->get_diredges(diredges);
    for (KorBrDirEdge* d : diredges) {
      const KorBrEdge* e = d->edge();
      if (!e || e->is_degenerated() || !e->geometry()) continue;
      // The curve's length over the edge's range, as a polygon of 64 chords.
      const KorCgCurve* curve = e->geometry();
      const double t0 = e->range().start(), t1 = e->range().end();
      double l = 0.0;
      Kor3dPoint previous = curve->position(t0);
      for (int k = 1; k <= 64; ++k) {
        const Kor3dPoint p = curve->position(t0 + (t1 - t0) * k / 64.0);
        l += (p - previous).length();
        previous = p;
      }
      if (l < best) {
        best = l;
        diredge = d;
      }
    }
  };
  for (KorCgEntity* member : *container) {
    if (const KorBrShell* shell = KorBrShell::cast(member))
      for (std::size_t f = 0; f < shell->n_faces(); ++f) visit(shell->face(f));
    else if (const KorBrFace* face = KorBrFace::cast(member))
      visit(face);
  }
  if (!diredge) return KorResult::failure("KorGt_find_shortest_diredge: no directed edge");
  length = best;
  return KorResult();
}
