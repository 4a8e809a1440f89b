// KorBrShell: faces, shape and the orientation of the faces' normals.
#include "KorBrShell.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "KorBrCopier.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrGeom.h"
#include "KorBrLoop.h"
#include "KorBrVertex.h"
#include "KorCgJets.h"

// Keeps a counted list of faces, sorts the whole into a shape class, and gives the faces' normals
// one consistent direction. The topology questions start from collect_uses, which lists for each
// edge the faces that run along it and in which direction; evaluate_shape counts those uses, and
// orientate_normal also compares their directions. Adding or removing a face resets shape_ to
// Unknown, so evaluate_shape has to run again before the stored shape means anything. The
// constructors do this once, after their last face.
KOR_DEFINE_TYPE(KorBrShell);

KorBrShell::KorBrShell() = default;

KorBrShell::KorBrShell(const KorArray<KorBrFace*>& faces, double edge_tolerance, double vertex_tolerance)
    : edge_tolerance_(edge_tolerance), vertex_tolerance_(vertex_tolerance) {
  // A face listed twice is added once, because add_face sets its shell and the second pass then
  // skips it. Faces that already belong to another shell are left out without an error.
  for (KorBrFace* f : faces)
    if (f && !f->shell()) add_face(f);
  evaluate_shape();
}

KorBrShell::KorBrShell(KorIterator<KorBrFace*>& faces, double edge_tolerance, double vertex_tolerance)
    : edge_tolerance_(edge_tolerance), vertex_tolerance_(vertex_tolerance) {
  for (faces.reset(); !faces.done(); faces.next()) {
    KorBrFace* f = faces.current_item();
    if (f && !f->shell()) add_face(f);
  }
  evaluate_shape();
}

KorBrShell::~KorBrShell() {
  KorArray<KorBrFace*> held;
  // The list is emptied first, so faces_ no longer names a face while the references are being
  // given up.
  held.swap(faces_);
  for (KorBrFace* f : held) {
    // A face may live on through other references, so its back pointer must be cleared or it would
    // point to a destroyed shell.
    f->shell_ = nullptr;
    KorBr_release(f);
  }
}

KorBrShell* KorBrShell::clone() const {
  KorBrCopier copier;
  return copier.copy_shell(this);
}

// Takes a reference on the face and sets its back pointer, which is what keeps a face in at most
// one shell. remove_face and the destructor undo both.
KorResult KorBrShell::add_face(KorBrFace* face) {
  if (!face) return kor_br::fail("KorBrShell::add_face: no face");
  if (face->shell_) return kor_br::fail("KorBrShell::add_face: the face belongs to a shell already");
  faces_.append(face);
  face->add_ref();
  face->shell_ = this;
  shape_ = Unknown;
  return KorResult();
}

KorResult KorBrShell::remove_face(KorBrFace* face) {
  const long at = face ? faces_.find(face) : -1;
  if (at < 0) return kor_br::fail("KorBrShell::remove_face: the face is not in this shell");
  faces_.remove(static_cast<std::size_t>(at));
  face->shell_ = nullptr;
  face->remove_ref();
  shape_ = Unknown;
  return KorResult();
}

// Edges come out in the order in which the faces first name them, and an edge shared by two faces
// appears once. The search is linear, so the cost grows with the square of the number of edges.
void KorBrShell::get_edges(KorArray<KorBrEdge*>& edges) const {
  edges.clear();
  KorArray<KorBrEdge*> face_edges;
  for (const KorBrFace* f : faces_) {
    f->get_edges(face_edges);
    for (KorBrEdge* e : face_edges)
      if (!edges.contains(e)) edges.append(e);
  }
}

void KorBrShell::get_vertices(KorArray<KorBrVertex*>& vertices) const {
  vertices.clear();
  KorArray<KorBrEdge*> edges;
  get_edges(edges);
  for (const KorBrEdge* e : edges)
    for (KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
      if (v && !vertices.contains(v)) vertices.append(v);
}

// Counts directed edges, not faces: a seam that one face runs along twice gives 2.
std::size_t KorBrShell::n_uses(const KorBrEdge* edge) const {
  if (!edge) return 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < edge->n_diredges(); ++i) {
    const KorBrFace* f = edge->diredge(i)->face();
    if (f && f->shell() == this) ++n;
  }
  return n;
}

namespace {

// One use of an edge by a face of the shell.
struct Use {
  int face;
  int sigma;  // +1: the loop runs along the edge's direction
};

// Uses of each edge of the shell, by edge, in edge order.
void collect_uses(const KorBrShell& shell, KorArray<KorBrEdge*>& edges, std::vector<std::vector<Use>>& uses) {
  shell.get_edges(edges);
  // uses runs parallel to edges: uses[i] belongs to edges[i]. A seam puts two entries with the
  // same face into one list.
  uses.assign(edges.size(), {});
  std::unordered_map<const KorBrEdge*, std::size_t> index;
  for (std::size_t i = 0; i < edges.size(); ++i) index[edges[i]] = i;
  KorArray<KorBrDirEdge*> diredges;
  for (std::size_t fi = 0; fi < shell.n_faces(); ++fi) {
    shell.face(fi)->get_diredges(diredges);
    for (const KorBrDirEdge* d : diredges) {
      if (!d->edge()) continue;
      auto it = index.find(d->edge());
      if (it == index.end()) continue;
      uses[it->second].push_back(Use{static_cast<int>(fi), d->loop_runs_along_edge() ? 1 : -1});
    }
  }
}

// Connected pieces of the faces through edges used by two or more faces.
std::vector<int> components(std::size_t n_faces, const std::vector<std::vector<Use>>& uses, int& count) {
  std::vector<int> parent(n_faces);
  for (std::size_t i = 0; i < n_faces; ++i) parent[i] = static_cast<int>(i);
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  // Union-find over face indices. The smaller index becomes the root, so with three faces and one
  // edge shared by faces 1 and 2, parent[2] becomes 1, the result is {0, 1, 1} and count is 2.
  for (const auto& u : uses)
    for (std::size_t k = 1; k < u.size(); ++k) {
      const int a = find(u[0].face), b = find(u[k].face);
      if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
  std::vector<int> comp(n_faces, -1);
  std::vector<int> label(n_faces, -1);
  count = 0;
  for (std::size_t i = 0; i < n_faces; ++i) {
    const int r = find(static_cast<int>(i));
    if (label[r] < 0) label[r] = count++;
    comp[i] = label[r];
  }
  return comp;
}

// Three times the signed volume contribution of a face (before its sign):
// the integral of (P - centre) . (Su x Sv) over the face's uv region.
double face_volume_term(const KorBrFace& face, const Kor3dPoint& centre) {
  const KorCgSurface* s = face.geometry();
  if (!s) return 0.0;
  KorInterval u, v;
  // The negated comparisons also turn away a NaN length, which a plain test for <= 0 would let
  // through.
  if (face.get_uv_ranges(u, v).failed() || !(u.length() > 0.0) || !(v.length() > 0.0)) return 0.0;
  static const double gx[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526};
  static const double gw[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538};
  // Each of the 8 x 8 cells takes a 4 x 4 Gauss rule. The rule is defined on [-1, 1], so 0.5 * (g
  // + 1) moves a node into the cell, and 0.25 * hu * hv scales the weights, which sum to 4 per
  // cell, to the cell's area.
  const int cells = 8;
  const double hu = u.length() / cells, hv = v.length() / cells;
  double sum = 0.0;
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j)
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
          const KorUVPar uv(u.start() + hu * (i + 0.5 * (gx[a] + 1.0)), v.start() + hv * (j + 0.5 * (gx[b] + 1.0)));
          // Sample points outside the trimmed region add nothing, so the result for a trimmed face
          // is an approximation along its boundary.
          if (!face.param_in_face(uv)) continue;
          Kor3dPoint p;
          Kor3dVector su, sv;
          s->evaluate(uv, &p, &su, &sv);
          sum += gw[a] * gw[b] * 0.25 * hu * hv * ((p - centre) % (su * sv));
        }
  return sum;
}

}  // namespace

// The order of the tests decides: NonManifold wins over Multiple, and Multiple over Open and
// Closed. The six faces of a cube use each of the 12 edges twice and give Closed; without one
// face, four edges have a single use and the result is Open.
KorBrShell::ShellShape KorBrShell::evaluate_shape() {
  if (faces_.is_empty()) return shape_ = Unknown;
  KorArray<KorBrEdge*> edges;
  std::vector<std::vector<Use>> uses;
  collect_uses(*this, edges, uses);
  bool free_edge = false;
  for (const auto& u : uses) {
    if (u.size() > 2) return shape_ = NonManifold;
    if (u.size() == 1) free_edge = true;
  }
  int count = 0;
  // Faces that touch only at a vertex share no edge and so count as separate pieces.
  components(faces_.size(), uses, count);
  if (count > 1) return shape_ = Multiple;
  return shape_ = free_edge ? Open : Closed;
}

// Works out the flips in flip first and changes the faces only in the last loop, so a failure
// leaves the orientations as they were. Pieces that are not closed keep the direction of their
// lowest-numbered face. Any mode other than 1 acts as 0.
KorResult KorBrShell::orientate_normal(int mode) {
  const std::size_t n = faces_.size();
  if (n == 0) return KorResult();
  KorArray<KorBrEdge*> edges;
  std::vector<std::vector<Use>> uses;
  collect_uses(*this, edges, uses);
  // Adjacency with the parity that the flips of two neighbours must have.
  struct Link {
    int other;
    int parity;
  };
  std::vector<std::vector<Link>> links(n);
  for (const auto& u : uses) {
    // Only an edge between two different faces ties their flips together; a seam says nothing
    // about a neighbour.
    if (u.size() != 2 || u[0].face == u[1].face) continue;
    const int sa = faces_[u[0].face]->orientation_to_shell(), sb = faces_[u[1].face]->orientation_to_shell();
    // Consistent when the two faces traverse the edge in opposite directions
    // relative to their normals: sigma_a s_a == -sigma_b s_b.
    const int parity = (u[0].sigma * sa * u[1].sigma * sb == 1) ? 1 : 0;
    links[u[0].face].push_back(Link{u[1].face, parity});
    links[u[1].face].push_back(Link{u[0].face, parity});
  }
  std::vector<int> flip(n, -1);
  std::vector<int> comp(n, -1);
  int n_comp = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (flip[start] >= 0) continue;
    // The first face of a piece is taken as right and the others follow through the parities. With
    // both orientations +1 and both sigmas +1 the parity is 1, so the neighbour gets flip 1.
    flip[start] = 0;
    comp[start] = n_comp;
    std::vector<int> stack{static_cast<int>(start)};
    while (!stack.empty()) {
      const int f = stack.back();
      stack.pop_back();
      for (const Link& l : links[f]) {
        const int want = flip[f] ^ l.parity;
        if (flip[l.other] < 0) {
          flip[l.other] = want;
          comp[l.other] = n_comp;
          stack.push_back(l.other);
        } else if (flip[l.other] != want) {
          // Two paths ask for opposite flips of the same face, as on a Moebius strip.
          return kor_br::fail("KorBrShell::orientate_normal: the faces cannot be oriented consistently");
        }
      }
    }
    ++n_comp;
  }
  // Closed pieces point outward (mode 0) or inward (mode 1).
  std::vector<bool> closed(n_comp, true);
  for (const auto& u : uses) {
    if (u.empty()) continue;
    if (u.size() != 2) closed[comp[u[0].face]] = false;
  }
  // For a closed piece the volume does not depend on the reference point; a point near the faces
  // keeps the summed terms small.
  const Kor3dPoint centre = bbox().center();
  for (int c = 0; c < n_comp; ++c) {
    if (!closed[c]) continue;
    double volume = 0.0;
    for (std::size_t f = 0; f < n; ++f) {
      if (comp[f] != c) continue;
      const int sign = faces_[f]->orientation_to_shell() * (flip[f] ? -1 : 1);
      volume += sign * face_volume_term(*faces_[f], centre);
    }
    // Turning every face of the piece keeps all parities satisfied, since both flips of a pair
    // change together.
    const bool turn = (mode == 1) ? volume > 0.0 : volume < 0.0;
    if (turn)
      for (std::size_t f = 0; f < n; ++f)
        if (comp[f] == c) flip[f] ^= 1;
  }
  for (std::size_t f = 0; f < n; ++f)
    if (flip[f]) faces_[f]->set_reversed_to_shell_normal(!faces_[f]->reversed_to_shell_normal());
  return KorResult();
}

// The result is signed: positive for a closed shell whose normals point outward, negative when
// they point inward. For an open shell it depends on the centre of the box and is no true volume.
double KorBrShell::enclosed_volume() const {
  const Kor3dPoint centre = bbox().center();
  double sum = 0.0;
  for (const KorBrFace* f : faces_) sum += f->orientation_to_shell() * face_volume_term(*f, centre);
  // face_volume_term integrates (P - centre) . (Su x Sv): three times the volume.
  return sum / 3.0;
}

bool KorBrShell::is_valid() const {
  return check_validity().ok();
}

// Stops at the first bad face and puts its index in the message. An empty shell passes.
KorResult KorBrShell::check_validity() const {
  for (std::size_t i = 0; i < faces_.size(); ++i) {
    if (faces_[i]->shell() != this)
      return kor_br::fail("KorBrShell: face " + std::to_string(i) + " names another shell");
    KorResult r = faces_[i]->check_validity();
    if (r.failed()) return kor_br::fail("KorBrShell: face " + std::to_string(i) + ": " + r.message().c_str());
  }
  return KorResult();
}

Kor3dBBox KorBrShell::bbox() const {
  Kor3dBBox box;
  for (const KorBrFace* f : faces_) box.add(f->bbox());
  return box;
}

// Goes through the deduplicated edge and vertex lists, so that an edge or vertex shared by several
// faces is moved once and not once per face. A failure is merged into the result but does not stop
// the rest or undo what has been moved.
KorResult KorBrShell::transform(const Kor3dTransform& transformation) {
  KorResult r;
  for (KorBrFace* f : faces_)
    if (f->geometry()) r.merge(f->geometry()->transform(transformation));
  KorArray<KorBrEdge*> edges;
  get_edges(edges);
  for (KorBrEdge* e : edges)
    if (e->geometry()) r.merge(e->geometry()->transform(transformation));
  KorArray<KorBrVertex*> vertices;
  get_vertices(vertices);
  for (KorBrVertex* v : vertices) v->transform(transformation);
  // The caches are dropped last, after the surfaces, edges and vertices have moved, so nothing
  // computed from the old positions stays behind.
  for (KorBrFace* f : faces_) f->invalidate_cache();
  return r;
}
