// KorDMMeshRegion: the undoable region of one scan mesh, the set of mesh
// vertices the user has selected on it. The region grows or shrinks by three
// rules: the flat area around a seed vertex (or, from an angle of pi/2 on,
// the seed's connected component), the vertices within a radius of a point,
// and what an outside region selection picks. Every vertex that enters or
// leaves the region is selected or deselected in the mesh as well; undo and
// redo rebuild the mesh's selection from the region's data. The region owns
// the display attribute through which the mesh object shows it.
//
// Versions: a change prepares the mesh object's geometry first, so that the
// mesh's selection is versioned with the region. When that gives the object a
// new mesh entity (a copy, the first change of an undo step), the region's
// vertices and the rule's remaining vertices are carried over to the copy's
// vertices (same creation order), and the vertex grid is rebuilt over the
// entity it is queried on.
//
// Choices: the rules refuse (report, false, nothing changes) a negative or
// non-finite angle or radius; a circular region on an object without a mesh
// entity and without a grid built yet answers false. Regions are not copied:
// a copy would share the owned grid and attribute.
#pragma once

#include <cstddef>

#include "BLXbasicsExport.h"
#include "Kor3d.h"
#include "KorDM.h"
#include "KorDMUndoRedo.h"
#include "KorHashMap.h"

class KorAttrib;
class KorDMObject;
class KorDiDraw;
class KorScMesh;
class KorScRegionSelection;
class KorScVertex;
class KorScVertexGrid;

class BLX_BASICS_API KorDMMeshRegion : public KorDMUndoRedo {
 public:
  // Reports (kordmmeshregion 203) a null object or one that is no mesh.
  explicit KorDMMeshRegion(KorDMObject* mesh_object);
  ~KorDMMeshRegion() override;
  KorDMMeshRegion(const KorDMMeshRegion&) = delete;
  KorDMMeshRegion& operator=(const KorDMMeshRegion&) = delete;

  KorDMObject* get_mesh_object() const { return mesh_object_; }

  // ---- display
  void attach_view(KorDiDraw* view);
  void set_view_level(KorDM::ViewLevel level);
  KorDiDraw* get_view() const { return view_; }
  KorDM::ViewLevel get_view_level() const { return view_level_; }
  // Creates the region's scan attribute on the view at the first call with a
  // view and a mesh object, writes the four values into it and switches the
  // mesh object's view mode on with it.
  void set_view_parameter(bool show, int first, int second, int third);
  const KorAttrib* get_region_attrib() const { return region_attrib_; }

  // ---- the rules: true when at least one vertex changed state
  bool flat_region(KorScVertex* seed, double max_angle, bool add);
  bool circular_region(const Kor3dPoint& centre, double radius, bool add);
  bool selected_region(const KorScRegionSelection& selection, bool add);
  // Empties the region and resets the mesh's whole selection; always true.
  bool remove_region_mesh();

  // ---- read-out
  std::size_t n_selected_vertices() const;
  bool contains(const KorScVertex* vertex) const;
  // The region's vertices (order of entry); null without data.
  const KorScHashMap<KorScVertex*, int>* get_selected_vertices() const;
  bool has_vertex_grid() const { return vertex_grid_ != nullptr; }

  // ---- undo slots
  bool enable_undo(int code, int depth) override;
  bool undo_redo(int code) override;
  bool prepare_for_modification(bool keep_contents) override;
  void delete_object() override;
  bool is_physically_deletable() const override;
  bool is_valid() const override;
  bool reload_current_data() override;

 private:
  class LocalData;
  LocalData* data() const;
  KorScMesh* mesh() const;
  bool update_region(bool add, KorScVertex* vertex);
  // Starts a rule on the present mesh entity (no carried-over vertices yet).
  void begin_rule();
  void redraw();

  KorDMObject* mesh_object_;
  KorScVertexGrid* vertex_grid_ = nullptr;  // owned
  const KorScMesh* grid_mesh_ = nullptr;    // the entity the grid was built over
  // Vertices of the rule's starting entity -> the present entity's, once a
  // change gave the object a copy.
  KorScHashMap<KorScVertex*, KorScVertex*> carried_;
  KorDiDraw* view_ = nullptr;
  KorDM::ViewLevel view_level_ = 0;
  KorAttrib* region_attrib_ = nullptr;  // owned
  KorDMDataSet versions_;
};
