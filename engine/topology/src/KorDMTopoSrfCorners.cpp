// The surface half of the topology manager, corners: the refresh of a corner
// of the surface mesh (its ring of edges, the samples of its sides and their
// lengths) after the mesh or the geometry around it changed.
#include "KorDMTopoSrfInternal.h"

// ---- corners --------------------------------------------------------------------------------

namespace {

// The entry of ring position i (modulo the ring), and the same entry only when
// it belongs to a real object (not a plane).
KorDMCornerObjData* corner_data(const KorArray<KorDMCornerObjData*>& objects, std::size_t i) {
  // The modulo needs a ring that is not empty: the callers loop over `objects.size()` or run after
  // `refresh_corner` has left on an empty ring. The result may be null or a plane's entry, so
  // callers test it before use.
  return objects[i % objects.size()];
}

KorDMCornerObjData* corner_real(const KorArray<KorDMCornerObjData*>& objects, std::size_t i) {
  KorDMCornerObjData* d = objects[i % objects.size()];
  return d && d->object && !d->object->is_coord_sys() ? d : nullptr;
}

// The continuity entry of ring position i (modulo the ring); null without entries.
KorDMCornerContData* corner_cont(const KorArray<KorDMCornerContData*>& conts, std::size_t i) {
  // Entry i describes the join between ring positions i and i + 1. That pairing survives the wrap
  // only while `conts` and `objects` have the same length, because each index is reduced by its
  // own array's size.
  return conts.empty() ? nullptr : conts[i % conts.size()];
}

// Levels 2 to 4 let a fixed position pass from one entry to the next. Level 5, which the edge step
// also accepts as a joined position, does not count here.
bool corner_pos_level(const KorDMCornerContData* c) {
  return c && c->pos_info >= 2 && c->pos_info <= 4;
}

// The tangent levels over which a fixed normal is carried to the neighbour. Level 5 additionally
// carries tangents across the join in `corner_smooth_tangents`.
bool corner_smooth(const KorDMCornerContData* c) {
  return c && (c->tan_info == 2 || c->tan_info == 5);
}

// 1. Chains the objects around the vertex: O holds the objects in ring order,
// E the edge between O[i] and O[i + 1]. 2. Closes the ring (an open ring ends
// at a plane). False when no object meets the vertex.
bool corner_chain_ring(KorScVertex* vertex, std::deque<KorDMObject*>& O, std::deque<KorScEdge*>& E) {
  const std::size_t n_edges = vertex->n_adj_edges();
  // Marks positions in the vertex's edge list. Edges that do not fit the chain yet stay unmarked
  // and are tried again on the next pass, so the list need not come in ring order.
  std::vector<bool> taken(n_edges, false);
  std::size_t n_taken = 0;
  KorScEdge* last_taken = nullptr;
  bool progress = true;
  while (n_taken < n_edges && progress) {
    // A pass that takes no edge ends the chaining: the rest never meets the chain.
    progress = false;
    for (std::size_t i = 0; i < n_edges && n_taken < n_edges; ++i) {
      if (taken[i]) continue;
      KorScEdge* edge = vertex->adj_edge(i);
      const KorDMSrfCont* r = topo_srf_record(edge);
      if (!r) {
        qrt_soft_assertion(kTopoSrfSource, kAtCornerNoRecord);
        // An edge without a record is reported and counted as done, but adds nothing to the chain.
        // Left unmarked, it would be reported again on each pass.
        taken[i] = true;
        ++n_taken;
        progress = true;
        continue;
      }
      // `taken` marks list positions, not edges, so this keeps an edge that is listed twice from
      // being chained to itself directly.
      if (edge == last_taken) continue;
      KorDMObject* a = r->object1;
      KorDMObject* b = r->object2;
      bool take = true;
      // The first edge seeds the chain and later ones extend either end. For example, edges (A,B),
      // (C,A), (B,C) give O = A B, then C A B, then C A B C, with E in matching order. A null
      // object links like any other: two outer edges (A,null), (A,null) give A null A.
      if (O.empty()) {
        O.push_back(a);
        E.push_back(edge);
        O.push_back(b);
      } else if (O.back() == a) {
        E.push_back(edge);
        O.push_back(b);
      } else if (O.back() == b) {
        E.push_back(edge);
        O.push_back(a);
      } else if (O.front() == a) {
        E.push_front(edge);
        O.push_front(b);
      } else if (O.front() == b) {
        E.push_front(edge);
        O.push_front(a);
      } else {
        take = false;
      }
      if (take) {
        taken[i] = true;
        ++n_taken;
        last_taken = edge;
        progress = true;
      }
    }
  }
  if (O.empty()) return false;
  // 2. Close the ring.
  if (O.front() != O.back()) {
    const bool plane_end = (O.front() && O.front()->is_coord_sys()) || (O.back() && O.back()->is_coord_sys());
    if (!plane_end) qrt_soft_assertion(kTopoSrfSource, kAtCornerRingOpen);
    // The null edge stands for the gap between the two ends. Repeating the front object keeps the
    // form a closed ring has: the first and last objects are equal and E is one shorter than O.
    E.push_back(nullptr);
    O.push_back(O.front());
  }
  return true;
}

// 3. Cleans the present entries: planes, entries without object and repeats
// of a neighbour's object are freed; the rest is handed back.
KorArray<KorDMCornerObjData*> corner_clean_entries(KorArray<KorDMCornerObjData*>& objects) {
  // Takes over the entries: those not handed back are deleted here while `objects` still holds
  // their pointers. Nothing may read that array until `corner_rebuild_ring` replaces it.
  if (objects.empty()) qrt_soft_assertion(kTopoSrfSource, kAtCornerEmpty);
  KorArray<KorDMCornerObjData*> kept;
  for (KorDMCornerObjData* d : objects) {
    if (!d || !d->object) {
      delete d;
      continue;
    }
    if (d->object->is_coord_sys()) {
      delete d;
      continue;
    }
    kept.append(d);
  }
  // Removes the copies `corner_double_straight` made in an earlier refresh, so they do not pile
  // up. The neighbour test is cyclic and the later entry of a pair survives: A A' B becomes A' B.
  // After a removal j stays, since the next entry has moved into its place. With a single entry
  // left, the comparison would be with itself, hence the size test.
  for (std::size_t j = 0; kept.size() >= 2 && j < kept.size();) {
    if (kept[(j + 1) % kept.size()]->object == kept[j]->object) {
      delete kept[j];
      kept.remove(j);
    } else {
      ++j;
    }
  }
  if (kept.empty()) qrt_soft_assertion(kTopoSrfSource, kAtCornerEmptyAfterClean);
  return kept;
}

// 4. Rebuilds the entries in ring order from the kept ones (planes get new
// entries); entries of objects that no longer meet here are freed.
void corner_rebuild_ring(KorArray<KorDMCornerObjData*>& objects, KorArray<KorDMCornerObjData*>& kept,
                         const std::deque<KorDMObject*>& O, std::size_t n) {
  KorArray<KorDMCornerObjData*> ring;
  // n leaves out the closing repeat of the first object in O. A ring position whose object has no
  // kept entry left becomes null, which the later steps test for.
  for (std::size_t i = 0; i < n; ++i) {
    KorDMObject* object = O[i];
    if (!object) {
      ring.append(nullptr);
    } else if (object->is_coord_sys()) {
      ring.append(new KorDMCornerObjData(object));
    } else {
      KorDMCornerObjData* found = nullptr;
      for (std::size_t k = 0; k < kept.size(); ++k)
        if (kept[k] && kept[k]->object == object) {
          found = kept[k];
          // Clearing the slot hands the entry over to the ring; otherwise the loop below would
          // delete an entry still in use.
          kept[k] = nullptr;
          break;
        }
      // Reset because `corner_edge_conts` only adds to this flag, once from each neighbouring
      // edge; a fixed normal from an earlier refresh would otherwise stick.
      if (found) found->normal_fixed = false;
      ring.append(found);
    }
  }
  // Entries of objects that no longer meet here are freed.
  for (KorDMCornerObjData* d : kept) delete d;
  objects = ring;
}

// 5. The continuity entries from the edges of the ring, with the directions
// and fixed levels of the objects' entries on either side.
void corner_edge_conts(KorDMSrfCorner* corner, const KorScVertex* vertex, const std::deque<KorDMObject*>& O,
                       const std::deque<KorScEdge*>& E, std::size_t n) {
  KorArray<KorDMCornerObjData*>& objects = corner->objects;
  for (KorDMCornerContData* c : corner->conts) delete c;
  corner->conts.clear();
  for (std::size_t i = 0; i < n; ++i) {
    auto* entry = new KorDMCornerContData();
    corner->conts.append(entry);
    const KorScEdge* edge = E[i];
    const KorDMSrfCont* r = topo_srf_record(edge);
    // Without a record, as at the gap of an open ring, the entry keeps its constructed values. It
    // is appended all the same, so the counts of `conts` and `objects` stay equal.
    if (!r) continue;
    const bool at_start = edge->start_vertex() == vertex;
    // The record's sides follow the edge, not the ring. When O[i] is not the record's first
    // object, its data come from side 2 and those of O[i + 1] from side 1.
    const bool swapped = O[i] != r->object1;
    const std::size_t end = at_start ? 0 : 1;
    const KorArray<KorUVVec>& own_along = swapped ? r->data.along_dirs2 : r->data.along_dirs1;
    const KorArray<KorUVVec>& other_along = swapped ? r->data.along_dirs1 : r->data.along_dirs2;
    const KorArray<bool>& own_fixed = swapped ? r->cont_info.fixed2 : r->cont_info.fixed1;
    const KorArray<bool>& other_fixed = swapped ? r->cont_info.fixed1 : r->cont_info.fixed2;
    // Edge i lies along the second direction of entry i and the first direction of entry i + 1. At
    // the last edge i + 1 wraps to entry 0, so an entry is complete only after the whole loop.
    if (KorDMCornerObjData* d = corner_real(objects, i)) {
      if (end < own_along.size()) d->dir2 = own_along[end];
      const bool pos = own_fixed.size() > 0 && own_fixed[0];
      d->d2_fixed = d->d22_fixed = d->d222_fixed = pos;
      d->normal_fixed = d->normal_fixed || (own_fixed.size() > 1 && own_fixed[1]);
    }
    if (KorDMCornerObjData* d = corner_real(objects, i + 1)) {
      if (end < other_along.size()) d->dir1 = other_along[end];
      const bool pos = other_fixed.size() > 0 && other_fixed[0];
      d->d1_fixed = d->d11_fixed = d->d111_fixed = pos;
      d->normal_fixed = d->normal_fixed || (other_fixed.size() > 1 && other_fixed[1]);
    }
    entry->pos_info = r->cont_info.pos_info;
    entry->tan_info = r->cont_info.tan_info;
    entry->cur_info = r->cont_info.cur_info;
    entry->tor_info = r->cont_info.tor_info;
    if (r->data.samples.empty()) {
      qrt_soft_assertion(kTopoSrfSource, kAtCornerNoSamples);
    } else {
      // The sample nearest the vertex is the first or the last one. At the edge's end vertex the
      // sine changes sign, while the offset does not depend on which end is read.
      const KorDMSrfContSingleData* s = at_start ? r->data.samples[0] : r->data.samples.last();
      if (entry->pos_info > 1) entry->offset = s->offset;
      if (entry->tan_info > 1) {
        entry->cos_angle = s->cos_angle;
        entry->sin_angle = at_start ? s->sin_angle : -s->sin_angle;
      }
    }
    // The record's offset leads from object 1 to object 2, but the ring needs it from O[i] to O[i
    // + 1], as `corner_fixed_positions` adds it. A sine of 0.5 read at the end vertex of a swapped
    // edge is negated twice and stays 0.5.
    if (swapped) {
      entry->offset = -entry->offset;
      entry->sin_angle = -entry->sin_angle;
    }
  }
}

// 7. Straight boundaries: the object's entry is doubled.
void corner_double_straight(KorDMSrfCorner* corner) {
  KorArray<KorDMCornerObjData*>& objects = corner->objects;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KorDMCornerObjData* d = corner_real(objects, i);
    if (!d) continue;
    const KorUVVec a = d->dir1, b = d->dir2;
    // Parallel directions, the same way or opposite, span no corner of their own. With dir1 =
    // (1,0) and dir2 = (-1,0) the product is 0; the entry becomes (1,0), (0,1) and its copy (0,1),
    // (-1,0).
    if (std::fabs(a.u() * b.v() - a.v() * b.u()) >= 1e-4) continue;
    auto* copy = new KorDMCornerObjData(*d);
    d->dir2 = KorUVVec(-a.v(), a.u());
    copy->dir1 = KorUVVec(-a.v(), a.u());
    // The new direction runs into the surface and belongs to no edge, so the fixed state of the
    // real edge must not carry over to it.
    d->d2_fixed = false;
    copy->d1_fixed = false;
    objects.insert(i + 1, copy);
    auto* inserted = new KorDMCornerContData();
    inserted->pos_info = 2;
    inserted->tan_info = 5;
    inserted->cur_info = 3;
    inserted->tor_info = 3;
    // Inserting at i puts the new join between the entry and its copy, and moves the old entry i
    // on to i + 1, between the copy and the next object. The extra `++i` then steps over the copy.
    corner->conts.insert(std::min(i, corner->conts.size()), inserted);
    ++i;
  }
}

// 8. Initialises the entries of real objects.
void corner_initialise(const KorArray<KorDMCornerObjData*>& objects) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KorDMCornerObjData* d = corner_real(objects, i);
    if (!d) continue;
    // `init_data` comes first so that the flags below have the last word. They are derived again
    // from `d1_fixed` and `d2_fixed`, which the doubling may have cleared.
    d->init_data();
    d->pos_fixed = d->d1_fixed || d->d2_fixed;
    d->d1_dir_fixed = d->d2_dir_fixed = false;
    d->d11_fixed = d->d1_fixed;
    d->d22_fixed = d->d2_fixed;
    d->d12_fixed = d->d1_fixed && d->d2_fixed && d->normal_fixed;
    d->d112_fixed = d->d122_fixed = false;
  }
}

// 9. Length ratios.
void corner_length_ratios(const KorArray<KorDMCornerObjData*>& objects, const KorArray<KorDMCornerContData*>& conts) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KorDMCornerContData* c = corner_cont(conts, i);
    if (!c) continue;
    if (!(corner_pos_level(c) || (c->tan_info >= 2 && c->tan_info <= 5))) continue;
    // a's second and b's first tangent both run along the shared edge. Lengths 2 and 3 give a
    // ratio of 1.5. Tangents that do not point the same way are reported, yet the ratio is still
    // taken.
    KorDMCornerObjData* a = corner_data(objects, i);
    KorDMCornerObjData* b = corner_data(objects, i + 1);
    if (!a || !b || (a->d2 % b->d1) <= 0.0) qrt_soft_assertion(kTopoSrfSource, kAtCornerLengthRatio);
    if (!a || !b) continue;
    const double len = a->d2.length();
    // A vanishing d2 keeps the ratio at 1.
    c->length_ratio = len > 0.0 ? b->d1.length() / len : 1.0;
    c->tangent_offset = c->pos_info == 4 ? b->d1 - c->length_ratio * a->d2 : Kor3dVector();
  }
}

// 10. Fixed positions around the ring (m = 2 * ring - 2 steps either way).
void corner_fixed_positions(const KorArray<KorDMCornerObjData*>& objects, const KorArray<KorDMCornerContData*>& conts,
                            std::size_t m) {
  // With ring size R, 2R - 2 steps let a fixed position reach every entry from any start. In a
  // ring of 4 with only entry 3 fixed, steps 3, 4 and 5 settle entries 0, 1 and 2. Positions
  // already fixed are not overwritten.
  for (std::size_t i = 0; i < m; ++i) {
    KorDMCornerContData* c = corner_cont(conts, i);
    KorDMCornerObjData* a = corner_data(objects, i);
    KorDMCornerObjData* b = corner_data(objects, i + 1);
    if (corner_pos_level(c) && a && a->pos_fixed && b && !b->pos_fixed) {
      b->position = a->position + c->offset;
      b->pos_fixed = true;
    }
  }
  // The opposite way round subtracts the offset. The loop stops at 1 because i is unsigned and
  // could not go below 0.
  for (std::size_t i = m; i >= 1; --i) {
    KorDMCornerContData* c = corner_cont(conts, i);
    KorDMCornerObjData* a = corner_data(objects, i);
    KorDMCornerObjData* b = corner_data(objects, i + 1);
    if (corner_pos_level(c) && a && !a->pos_fixed && b && b->pos_fixed) {
      a->position = b->position - c->offset;
      a->pos_fixed = true;
    }
  }
}

// 11. Tangents along shared edges.
void corner_shared_tangents(const KorArray<KorDMCornerObjData*>& objects, const KorArray<KorDMCornerContData*>& conts) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KorDMCornerContData* c = corner_cont(conts, i);
    KorDMCornerObjData* a = corner_data(objects, i);
    KorDMCornerObjData* b = corner_data(objects, i + 1);
    if (!c || !a || !(c->pos_info == 2 || c->pos_info == 3)) continue;
    if (a->d2_fixed && b && !b->d1_fixed) {
      // The ratio of step 9 gives b the direction of a's tangent with b's own length. One pass is
      // enough, since a shared edge concerns just its two neighbours. Position level 4 is left
      // out; its tangents differ by `tangent_offset`.
      b->d1 = c->length_ratio * a->d2;
      b->d1_fixed = true;
    } else if (!a->d2_fixed && b && b->d1_fixed && c->length_ratio != 0.0) {
      a->d2 = b->d1 / c->length_ratio;
      a->d2_fixed = true;
    }
  }
}

// 12. Tangents across smooth joins.
void corner_smooth_tangents(const KorArray<KorDMCornerObjData*>& objects, const KorArray<KorDMCornerContData*>& conts) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KorDMCornerContData* c = corner_cont(conts, i);
    KorDMCornerObjData* a = corner_data(objects, i);
    KorDMCornerObjData* b = corner_data(objects, i + 1);
    if (!c || !a || c->tan_info != 5) continue;
    if (a->d1_fixed && b && !b->d2_fixed) {
      // Across a smooth join the two tangents point away from each other, hence the minus. Only
      // the direction is marked as fixed, so this step does not carry it on over a further join.
      b->d2 = -a->d1;
      b->d2_dir_fixed = true;
    } else if (!a->d1_fixed && b && b->d2_fixed) {
      a->d1 = -b->d2;
      a->d1_dir_fixed = true;
    }
  }
}

// 13. Symmetry planes.
void corner_symmetry_planes(const KorArray<KorDMCornerObjData*>& objects, const KorArray<KorDMCornerContData*>& conts) {
  for (std::size_t i = 0; i < objects.size(); ++i) {
    KorDMCornerContData* c = corner_cont(conts, i);
    if (!c || c->tan_info != 6) continue;
    KorDMCornerObjData* a = corner_data(objects, i);
    KorDMCornerObjData* b = corner_data(objects, i + 1);
    if (a && a->object && a->object->is_coord_sys() && b && !b->d2_fixed) {
      Kor3dVector nv = a->normal.vector();
      // The normal is turned to the side the tangent already points to: normal (0,0,1) with d2 =
      // (0.1,0,-2) gives (0,0,-1). The old length is lost, so only the direction counts as fixed.
      if (nv % b->d2 < 0.0) nv = -nv;
      b->d2 = nv;
      b->d2_dir_fixed = true;
    } else if (a && !a->d1_fixed && b && b->object && b->object->is_coord_sys()) {
      Kor3dVector nv = b->normal.vector();
      if (nv % a->d1 < 0.0) nv = -nv;
      a->d1 = nv;
      a->d1_dir_fixed = true;
    }
  }
}

// 14. An entry with both directions fixed has its normal fixed. 15. Fixed
// normals over smooth entries, around the ring either way.
void corner_fixed_normals(const KorArray<KorDMCornerObjData*>& objects, const KorArray<KorDMCornerContData*>& conts,
                          std::size_t m) {
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (KorDMCornerObjData* d = corner_real(objects, i))
      d->normal_fixed = d->normal_fixed || ((d->d1_fixed || d->d1_dir_fixed) && (d->d2_fixed || d->d2_dir_fixed));
  for (std::size_t i = 0; i < m; ++i) {
    KorDMCornerObjData* a = corner_data(objects, i);
    KorDMCornerObjData* b = corner_data(objects, i + 1);
    if (corner_smooth(corner_cont(conts, i)) && a && a->normal_fixed && b && !b->normal_fixed) {
      // Takes over the neighbour's normal but keeps b's own orientation: if a has (0,0,-1) and b
      // had (0,0,1), b stays (0,0,1).
      b->normal = (a->normal % b->normal) <= 0.0 ? -a->normal : a->normal;
      b->normal_fixed = true;
    }
  }
  for (std::size_t i = m; i >= 1; --i) {
    KorDMCornerObjData* a = corner_data(objects, i);
    KorDMCornerObjData* b = corner_data(objects, i + 1);
    if (corner_smooth(corner_cont(conts, i)) && a && !a->normal_fixed && b && b->normal_fixed) {
      a->normal = (b->normal % a->normal) <= 0.0 ? -b->normal : b->normal;
      a->normal_fixed = true;
    }
  }
}

}  // namespace

// Rebuilds the corner's entries from the edge records, then spreads fixed values around the ring.
// The order matters: directions and fixed flags come from the edges, doubling changes them,
// initialising builds on the result, and the ratios must exist before the shared tangents use
// them. The normals come last because they depend on the directions fixed before.
void KorDMTopo::refresh_corner(KorScVertex* vertex) {
  if (!vertex || vertex->n_adj_edges() == 0) return;
  KorDMSrfCorner* corner = topo_srf_corner(vertex);
  if (!corner) return;
  std::deque<KorDMObject*> O;
  std::deque<KorScEdge*> E;
  // Up to here the corner is unchanged, so a vertex where no edge has a record keeps its old
  // entries.
  if (!corner_chain_ring(vertex, O, E)) return;
  const std::size_t n = O.size() - 1;
  KorArray<KorDMCornerObjData*> kept = corner_clean_entries(corner->objects);
  corner_rebuild_ring(corner->objects, kept, O, n);
  corner_edge_conts(corner, vertex, O, E, n);
  // 6.
  if (corner->objects.size() != corner->conts.size()) qrt_soft_assertion(kTopoSrfSource, kAtCornerCountsDiffer);
  corner_double_straight(corner);
  const KorArray<KorDMCornerObjData*>& objects = corner->objects;
  const KorArray<KorDMCornerContData*>& conts = corner->conts;
  // Taken after the doubling, so that the step count m covers the inserted copies too.
  const std::size_t m_ring = objects.size();
  corner_initialise(objects);
  corner_length_ratios(objects, conts);
  // For an empty ring the unsigned 2 * m_ring - 2 would wrap to a huge count, and the ring access
  // would divide by zero.
  if (m_ring == 0) return;
  const std::size_t m = 2 * m_ring - 2;
  corner_fixed_positions(objects, conts, m);
  corner_shared_tangents(objects, conts);
  corner_smooth_tangents(objects, conts);
  corner_symmetry_planes(objects, conts);
  corner_fixed_normals(objects, conts, m);
}
