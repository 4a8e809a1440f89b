// Helpers of the diagnosis settings tests: the dump of an object as text, and
// per class a set of settings different from every default that makes every
// line of its dump appear that can appear together.
#pragma once

#include <string>

#include "KorDdAll.h"
#include "KorJournalRecorder.h"

// Each call records into its own empty journal, so the returned text belongs to this one dump.
// Level 2 is the lowest that writes anything and shows the class with its settings; level 3 adds
// the KorDdDiagnosis line.
inline std::string dump_of(const KorDdDiagnosis& object, KorDebug level = 2, int indent = 0) {
  KorJournalRecorder journal;
  object.debug(journal, level, false, indent);
  return journal.text();
}

// A plane through (1, 2, 3) with normal (1, 0, 0) and x-axis (0, 1, 0).
inline Kor3dPlane side_plane() {
  // The first point is the origin. The second minus the first gives the x-axis (0, 1, 0), the
  // third minus the first gives (0, 0, 1), and their cross product is the normal (1, 0, 0).
  return Kor3dPlane(Kor3dPoint(1, 2, 3), Kor3dPoint(1, 3, 3), Kor3dPoint(1, 2, 4));
}

// Left undefined so that a class without its own specialisation fails to compile in the typed
// tests. A setting added to a class needs a line in its apply too: left at its default, it would
// look the same in source and copy even if the copy dropped it.
template <class T>
struct Custom;

template <>
struct Custom<KorDdAngle> {
  static void apply(KorDdAngle& o) {
    o.set_direction_type1(KorDdAngle::DirectionTangent);
    o.set_direction_type2(KorDdAngle::DirectionY);
    o.set_system(KorDdAngle::SystemView);
    o.set_z_axis(Kor3dDirection(0, 1, 0));
    o.set_x_axis(Kor3dDirection(1, 0, 0));
  }
};

template <>
struct Custom<KorDdClearance> {
  static void apply(KorDdClearance& o) {
    o.set_sec_count(3);
    o.set_count(7);
    o.set_optimize_flag(true);
    o.set_crv_part_flag(true);
    // The lower bound stays below the upper one, and the two differ, so an exchange of both would
    // show in the dump.
    o.set_crv_rel_min(0.25);
    o.set_crv_rel_max(0.75);
    o.set_discrete_flag(true);
    // There is no setter for the list; the plane is appended to the one that the getter hands out.
    o.get_sec_planes().append(side_plane());
    o.set_system(KorDdClearance::SystemPlane);
    o.set_z_axis(Kor3dDirection(1, 0, 0));
  }
};

template <>
struct Custom<KorDdCurvature> {
  static void apply(KorDdCurvature& o) {
    o.set_count_u(5);
    o.set_count_v(6);
    // The four bounds are all different, u from 0.125 to 0.5 and v from 0.25 to 0.75, as are the
    // counts 5 and 6, so a mix-up of u and v cannot go unnoticed.
    o.set_u_rel_min(0.125);
    o.set_u_rel_max(0.5);
    o.set_v_rel_min(0.25);
    o.set_v_rel_max(0.75);
    o.set_srf_curvature_flag(true);
    o.set_projection_plane_type(KorDdCurvature::XYPlane);
    o.set_srf_curvature_type(KorDdCurvature::Principal);
    o.set_curvature_assoc_to_objs_flag(false);
  }
};

template <>
struct Custom<KorDdDeviation> {
  static void apply(KorDdDeviation& o) {
    o.set_count_u(3);
    o.set_count_v(4);
    o.set_proj_type(KorDdDeviation::DirectionProjection);
    // The one direction in these sets not given with length 1: (0, 3, 4) has length 5, and its
    // unit vector is (0, 0.6, 0.8).
    o.set_proj_dir(Kor3dDirection(0, 3, 4));
    o.set_system(KorDdDeviation::SystemPlane);
    o.set_z_axis(Kor3dDirection(0, 1, 0));
    o.set_direction(KorDdDeviation::DirY);
    o.set_x_axis(Kor3dDirection(1, 0, 0));
    o.set_deviation_assoc_to_objs_flag(false);
    o.set_deviation_assoc_to_direction_plane_flag(true);
    o.set_deviation_assoc_to_proj_plane_flag(true);
  }
};

template <>
struct Custom<KorDdDistance> {
  // Empty because the class has no settings of its own; the specialisation must still exist, since
  // custom() calls apply for every class.
  static void apply(KorDdDistance&) {}
};

// A template because both the highlight and the splitline class offer these setters; it compiles
// for any class that has all of them.
template <class T>
void apply_highlight_like(T& o) {
  o.set_angle_tol(0.5);
  o.set_uv_stepsize(0.01);
  o.set_light_direction(Kor3dDirection(1, 0, 0));
  // Two different angles, so that both the number of entries and their order matter when dumps are
  // compared.
  o.get_angles().append(0.25);
  o.get_angles().append(1.5);
}

template <>
struct Custom<KorDdHighlight> {
  static void apply(KorDdHighlight& o) { apply_highlight_like(o); }
};

template <>
struct Custom<KorDdSplitline> {
  static void apply(KorDdSplitline& o) { apply_highlight_like(o); }
};

template <>
struct Custom<KorDdInflectionline> {
  static void apply(KorDdInflectionline& o) {
    o.set_curvature(0.5);
    o.set_curvature_tol(0.001);
    o.set_uv_stepsize(0.08);
    o.set_direction_type(KorDdInflectionline::PlaneNormals);
    o.set_u_dir_flag(false);
    o.set_v_dir_flag(true);
    o.set_x_dir_flag(true);
    o.set_y_dir_flag(true);
    o.set_z_dir_flag(true);
    o.set_plane_dir_flag(true);
    // The plane normal and the view normal point along different axes, so one stored in place of
    // the other changes the dump.
    o.set_plane_normal(Kor3dDirection(1, 0, 0));
    o.set_view_dir_flag(true);
    o.set_view_normal(Kor3dDirection(0, 1, 0));
  }
};

template <>
struct Custom<KorDdLevelling> {
  static void apply(KorDdLevelling& o) {
    // Object and reference get different extension values, so that taking one for the other is
    // visible.
    o.set_obj_extension(KorDdLevelling::ExtEdgeMaximally);
    o.set_ref_extension(KorDdLevelling::ExtEdge);
    o.set_count(33);
  }
};

template <>
struct Custom<KorDdMatching> {
  static void apply(KorDdMatching& o) {
    o.set_count(9);
    // The two flags get opposite values, so exchanging them would show.
    o.set_tangent_flag(false);
    o.set_curvature_flag(true);
    o.set_matching_assoc_to_objs_flag(false);
  }
};

template <>
struct Custom<KorDdNormals> {
  static void apply(KorDdNormals& o) {
    o.set_distribution(KorDdNormals::OnlyEdges);
    o.set_count_u(2);
    o.set_count_v(3);
  }
};

template <>
struct Custom<KorDdReflection> {
  static void apply(KorDdReflection& o) {
    o.set_angle_tol(0.25);
    o.set_uv_stepsize(0.5);
    o.set_proj_type(KorDdReflection::Parallel);
    o.set_view_direction(Kor3dDirection(0, 1, 0));
    // The light line runs through the origin along x, perpendicular to the view direction (0, 1,
    // 0) set above.
    o.get_light_sources().append(Kor3dLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)));
  }
};

template <>
struct Custom<KorDdSections> {
  static void apply(KorDdSections& o) {
    o.set_tol(0.5);
    o.set_sec_plane_type(KorDdSections::WorkPlane);
    o.set_explicit_plane(side_plane());
    o.set_distribution(KorDdSections::DistDistance);
    o.set_count(4);
    o.set_distance(12.5);
    o.set_org_plane(side_plane());
    o.set_range_flag(true);
    // A range from -5 to 5: the negative lower bound also brings the sign into the compared text.
    o.set_range_min(-5);
    o.set_range_max(5);
    o.set_system(KorDdSections::SystemView);
    o.set_z_axis(Kor3dDirection(0, 0, 1));
    o.set_x_axis(Kor3dDirection(1, 0, 0));
    // A default-built plane, so the list entry does not repeat the values of side_plane() used for
    // the explicit and the origin plane.
    o.get_sec_planes().append(Kor3dPlane());
    o.set_sections_assoc_to_objs_flag(false);
    o.set_sections_assoc_to_proj_plane_flag(true);
    o.set_sec_planes_assoc_to_objs_flag(true);
    o.set_sec_planes_assoc_to_explicit_plane_flag(true);
    o.set_sec_planes_assoc_to_curves(true);
  }
};

template <>
struct Custom<KorDdSSI> {
  static void apply(KorDdSSI& o) {
    o.set_tol(0.125);
    o.set_ssi_assoc_to_objs_flag(false);
  }
};
