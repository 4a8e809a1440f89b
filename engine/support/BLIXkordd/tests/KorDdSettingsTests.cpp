// Defaults and accessors of the diagnosis settings classes, and the rules of
// their values: stored unchanged, copied deep, computed y-axis.
#include <gtest/gtest.h>

#include <memory>

#include "Kor3dResObj.h"
#include "KorAssertionRecorder.h"
#include "KorDdTestSupport.h"

namespace {

// Default shared by the z axis, x axis, projection, light and view directions below. As the z and
// x axes start out equal, a fresh settings object spans no axis system until one of them is set;
// the last test shows the result.
const Kor3dDirection kZ(0, 0, 1);

// Compares the representation, not the point set: two planes covering the same points but with
// another origin or a rotated x axis count as different.
bool same(const Kor3dPlane& a, const Kor3dPlane& b) {
  return a.origin() == b.origin() && a.normal() == b.normal() && a.x_axis() == b.x_axis();
}

// ---- Defaults

TEST(KorDdDefaults, Angle) {
  KorDdAngle o;
  EXPECT_EQ(o.get_direction_type1(), 4);
  EXPECT_EQ(o.get_direction_type2(), 1);
  EXPECT_EQ(o.get_system(), 1);
  EXPECT_EQ(o.get_z_axis(), kZ);
  EXPECT_EQ(o.get_x_axis(), kZ);
}

TEST(KorDdDefaults, Clearance) {
  // Const, so the reads below must compile against const getters, including the one for the
  // section plane array.
  const KorDdClearance o;
  EXPECT_EQ(o.get_sec_count(), 10);
  EXPECT_EQ(o.get_count(), 20);
  EXPECT_FALSE(o.get_optimize_flag());
  EXPECT_FALSE(o.get_crv_part_flag());
  EXPECT_EQ(o.get_crv_rel_min(), 0.0);
  EXPECT_EQ(o.get_crv_rel_max(), 1.0);
  EXPECT_FALSE(o.get_discrete_flag());
  EXPECT_TRUE(o.get_sec_planes().is_empty());
  // The object itself is declared const, so get_system may only read here; a write through this
  // cast would be undefined behaviour.
  EXPECT_EQ(const_cast<KorDdClearance&>(o).get_system(), 1);
  EXPECT_EQ(o.get_z_axis(), kZ);
}

TEST(KorDdDefaults, Curvature) {
  KorDdCurvature o;
  EXPECT_EQ(o.get_count_u(), 20);
  EXPECT_EQ(o.get_count_v(), 4);
  EXPECT_EQ(o.get_u_rel_min(), 0.0);
  EXPECT_EQ(o.get_u_rel_max(), 1.0);
  EXPECT_EQ(o.get_v_rel_min(), 0.0);
  EXPECT_EQ(o.get_v_rel_max(), 1.0);
  EXPECT_FALSE(o.get_srf_curvature_flag());
  EXPECT_EQ(o.get_projection_plane_type(), 1);
  EXPECT_EQ(o.get_srf_curvature_type(), 1);
  EXPECT_TRUE(o.get_curvature_assoc_to_objs_flag());
}

TEST(KorDdDefaults, Deviation) {
  KorDdDeviation o;
  EXPECT_EQ(o.get_count_u(), 10);
  EXPECT_EQ(o.get_count_v(), 10);
  EXPECT_EQ(o.get_proj_type(), 1);
  EXPECT_EQ(o.get_proj_dir(), kZ);
  EXPECT_EQ(o.get_system(), 1);
  EXPECT_EQ(o.get_z_axis(), kZ);
  EXPECT_EQ(o.get_direction(), 4);
  EXPECT_EQ(o.get_x_axis(), kZ);
  EXPECT_TRUE(o.get_deviation_assoc_to_objs_flag());
  EXPECT_FALSE(o.get_deviation_assoc_to_direction_plane_flag());
  EXPECT_FALSE(o.get_deviation_assoc_to_proj_plane_flag());
}

// Works for any class with these four getters. T is instantiated as const, so a getter that loses
// its const qualifier breaks the build.
template <class T>
void expect_highlight_defaults() {
  const T o;
  // Asked from the kernel at run time instead of written as a number, so the test follows the
  // tolerance in force.
  EXPECT_EQ(o.get_angle_tol(), Kor3dResObj::same_angle_tol());
  EXPECT_EQ(o.get_uv_stepsize(), 0.04);
  EXPECT_EQ(o.get_light_direction(), kZ);
  EXPECT_TRUE(o.get_angles().is_empty());
}

TEST(KorDdDefaults, HighlightAndSplitline) {
  expect_highlight_defaults<KorDdHighlight>();
  expect_highlight_defaults<KorDdSplitline>();
  // Cuts the class name off the front of each dump and compares all the remaining text, so a field
  // that is printed by only one class, or has another default there, fails even without a getter
  // check above. Both dumps must begin with the class name.
  EXPECT_EQ(dump_of(KorDdHighlight()).substr(std::string("KorDdHighlight").size()),
            dump_of(KorDdSplitline()).substr(std::string("KorDdSplitline").size()));
}

TEST(KorDdDefaults, Inflectionline) {
  KorDdInflectionline o;
  EXPECT_EQ(o.get_curvature(), 0.0);
  EXPECT_EQ(o.get_curvature_tol(), 1e-7);
  EXPECT_EQ(o.get_uv_stepsize(), 0.04);
  EXPECT_EQ(o.get_direction_type(), 1);
  // Among the direction flags only u starts switched on. The plane and view normals still hold a
  // valid direction while their flags are off.
  EXPECT_TRUE(o.get_u_dir_flag());
  EXPECT_FALSE(o.get_v_dir_flag());
  EXPECT_FALSE(o.get_x_dir_flag());
  EXPECT_FALSE(o.get_y_dir_flag());
  EXPECT_FALSE(o.get_z_dir_flag());
  EXPECT_FALSE(o.get_plane_dir_flag());
  EXPECT_EQ(o.get_plane_normal(), kZ);
  EXPECT_FALSE(o.get_view_dir_flag());
  EXPECT_EQ(o.get_view_normal(), kZ);
}

TEST(KorDdDefaults, LevellingMatchingNormalsSSI) {
  KorDdLevelling levelling;
  EXPECT_EQ(levelling.get_obj_extension(), 1);
  EXPECT_EQ(levelling.get_ref_extension(), 4);
  EXPECT_EQ(levelling.get_count(), 10);
  KorDdMatching matching;
  EXPECT_EQ(matching.get_count(), 25);
  EXPECT_TRUE(matching.get_tangent_flag());
  EXPECT_FALSE(matching.get_curvature_flag());
  EXPECT_TRUE(matching.get_matching_assoc_to_objs_flag());
  KorDdNormals normals;
  EXPECT_EQ(normals.get_distribution(), 1);
  EXPECT_EQ(normals.get_count_u(), 8);
  EXPECT_EQ(normals.get_count_v(), 8);
  KorDdSSI ssi;
  EXPECT_EQ(ssi.get_tol(), 0.01);
  EXPECT_TRUE(ssi.get_ssi_assoc_to_objs_flag());
}

TEST(KorDdDefaults, Reflection) {
  KorDdReflection o;
  EXPECT_EQ(o.get_angle_tol(), Kor3dResObj::same_angle_tol());
  EXPECT_EQ(o.get_uv_stepsize(), 0.02);
  EXPECT_EQ(o.get_proj_type(), 2);
  EXPECT_EQ(o.get_view_direction(), kZ);
  EXPECT_TRUE(o.get_light_sources().is_empty());
}

TEST(KorDdDefaults, Sections) {
  KorDdSections o;
  EXPECT_EQ(o.get_tol(), 0.001);
  // Enumerated settings are compared with plain numbers, so renumbering the enumerators fails here
  // even if the default keeps its name.
  EXPECT_EQ(o.get_sec_plane_type(), 2);
  EXPECT_TRUE(same(o.get_explicit_plane(), Kor3dPlane()));
  EXPECT_EQ(o.get_distribution(), 1);
  EXPECT_EQ(o.get_count(), 10);
  EXPECT_EQ(o.get_distance(), 100.0);
  EXPECT_TRUE(same(o.get_org_plane(), Kor3dPlane()));
  EXPECT_FALSE(o.get_range_flag());
  EXPECT_EQ(o.get_range_min(), 0.0);
  EXPECT_EQ(o.get_range_max(), 0.0);
  EXPECT_EQ(o.get_system(), 1);
  EXPECT_EQ(o.get_z_axis(), kZ);
  EXPECT_EQ(o.get_x_axis(), kZ);
  EXPECT_TRUE(o.get_sec_planes().is_empty());
  EXPECT_TRUE(o.get_sections_assoc_to_objs_flag());
  EXPECT_FALSE(o.get_sections_assoc_to_proj_plane_flag());
  EXPECT_FALSE(o.get_sec_planes_assoc_to_objs_flag());
  EXPECT_FALSE(o.get_sec_planes_assoc_to_explicit_plane_flag());
  EXPECT_FALSE(o.get_sec_planes_assoc_to_curves());
}

// ---- Values

TEST(KorDdValues, SettersStoreValuesUnchecked) {
  KorDdClearance clearance;
  // The maximum goes first so that the minimum of 2.0 meets an already smaller limit of 0.25. A
  // setter that clamped, swapped or rejected values would change one of the two results.
  clearance.set_crv_rel_max(0.25);
  clearance.set_crv_rel_min(2.0);  // above the maximum: kept
  clearance.set_count(-4);
  EXPECT_EQ(clearance.get_crv_rel_min(), 2.0);
  EXPECT_EQ(clearance.get_crv_rel_max(), 0.25);
  EXPECT_EQ(clearance.get_count(), -4);

  // Directions are not normalised again by the settings object.
  KorDdAngle angle;
  // The expected value is d itself rather than a literal, so the check holds whatever the
  // constructor makes of (0, 3, 4), a vector of length 5.
  const Kor3dDirection d(0, 3, 4);
  angle.set_z_axis(d);
  EXPECT_EQ(angle.get_z_axis(), d);
}

TEST(KorDdValues, ValuesOutsideAnEnumerationSurviveCopying) {
  KorDdSections sections;
  sections.set_sec_plane_type(static_cast<KorDdSections::SecPlaneType>(42));
  sections.set_distribution(static_cast<KorDdSections::Distribution>(-1));
  const KorDdSections copy(sections);
  // Default-constructed first and assigned afterwards, so the values pass through both the copy
  // constructor and the assignment operator.
  KorDdSections assigned;
  assigned = copy;
  EXPECT_EQ(assigned.get_sec_plane_type(), 42);
  EXPECT_EQ(assigned.get_distribution(), -1);
  const std::string dump = dump_of(assigned);
  // The getters return the raw numbers 42 and -1, while the dump prints the same word for both.
  // The column spacing is part of the expected text.
  EXPECT_NE(dump.find("  section plane type     : Undefined\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("  sec plane distribution : Undefined\n"), std::string::npos) << dump;
}

TEST(KorDdValues, DirectionSetterWithTheOwnMember) {
  KorDdDeviation o;
  o.set_proj_dir(Kor3dDirection(1, 0, 0));
  o.set_proj_dir(o.get_proj_dir());
  EXPECT_EQ(o.get_proj_dir(), Kor3dDirection(1, 0, 0));
  KorDdSections s;
  s.get_sec_planes().append(side_plane());
  // The argument is the object's own array. A setter that emptied its array before copying from
  // the argument would end with size 0 instead of 1.
  s.set_sec_planes(s.get_sec_planes());
  ASSERT_EQ(s.get_sec_planes().size(), 1u);
  EXPECT_TRUE(same(s.get_sec_planes()[0], side_plane()));
}

TEST(KorDdValues, WritableAccessorsChangeTheStoredSetting) {
  KorDdInflectionline o;
  o.get_plane_normal() = Kor3dDirection(0, 1, 0);
  // Reads back through the const getter, which shows that the writable one refers to the stored
  // member and not to a temporary copy.
  EXPECT_EQ(static_cast<const KorDdInflectionline&>(o).get_plane_normal(), Kor3dDirection(0, 1, 0));
  KorDdSections s;
  s.get_org_plane() = side_plane();
  EXPECT_TRUE(same(static_cast<const KorDdSections&>(s).get_org_plane(), side_plane()));
}

TEST(KorDdValues, AngleToleranceIsTakenAtConstructionAndCopied) {
  KorDdHighlight highlight;
  KorDdSplitline splitline;
  KorDdReflection reflection;
  EXPECT_EQ(highlight.get_angle_tol(), Kor3dResObj::same_angle_tol());
  EXPECT_EQ(splitline.get_angle_tol(), Kor3dResObj::same_angle_tol());
  EXPECT_EQ(reflection.get_angle_tol(), Kor3dResObj::same_angle_tol());
  highlight.set_angle_tol(0.75);
  reflection.set_angle_tol(0.5);
  // clone() hands over a base class pointer that the caller must delete. The cast below only gives
  // a typed view of the same object, so the unique_ptr has to outlive it.
  std::unique_ptr<KorDynObj> clone(highlight.clone());
  EXPECT_EQ(KorDdHighlight::cast(clone.get())->get_angle_tol(), 0.75);
  EXPECT_EQ(KorDdReflection(reflection).get_angle_tol(), 0.5);
}

TEST(KorDdValues, ReflectionCloneOwnsItsLightSources) {
  KorDdReflection source;
  // Line i starts at x = i, which makes each entry recognisable by its point.
  for (int i = 0; i < 3; ++i) source.get_light_sources().append(Kor3dLine(Kor3dPoint(i, 0, 0), Kor3dVector(0, 0, 1)));
  std::unique_ptr<KorDynObj> clone(source.clone());
  KorDdReflection* copy = KorDdReflection::cast(clone.get());
  // Fatal check, because the pointer is dereferenced from here on.
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->get_light_sources().size(), 3u);
  // Different buffers rule out a clone that merely copied the array pointer.
  EXPECT_NE(copy->get_light_sources().data(), source.get_light_sources().data());
  // Changes both the length and an element of the copy. With shared storage the source would drop
  // from three entries to two; instead it keeps three, and its entry 1 still starts at x = 1.
  copy->get_light_sources().remove(0);
  copy->get_light_sources()[0] = Kor3dLine(Kor3dPoint(9, 9, 9), Kor3dVector(1, 0, 0));
  ASSERT_EQ(source.get_light_sources().size(), 3u);
  EXPECT_EQ(source.get_light_sources()[1].point(), Kor3dPoint(1, 0, 0));
}

TEST(KorDdValues, SectionsYAxisIsZCrossX) {
  KorDdSections o;
  o.set_z_axis(Kor3dDirection(0, 0, 1));
  o.set_x_axis(Kor3dDirection(1, 0, 0));
  // (0, 0, 1) x (1, 0, 0) = (0, 1, 0); the reverse order x cross z would give (0, -1, 0).
  EXPECT_EQ(o.get_y_axis(), Kor3dDirection(0, 1, 0));
  o.set_x_axis(Kor3dDirection(0, 1, 0));
  // Follows the new x axis without any further call: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0).
  EXPECT_EQ(o.get_y_axis(), Kor3dDirection(-1, 0, 0));
  // Not stored: the axes stay as they were.
  EXPECT_EQ(o.get_x_axis(), Kor3dDirection(0, 1, 0));
}

TEST(KorDdValues, SectionsYAxisOfParallelAxesIsTheKernelsNullDirection) {
  // Must exist before get_y_axis() runs, so that the assertion raised there is recorded.
  KorAssertionRecorder hook;
  KorDdSections o;  // both axes (0, 0, 1)
  // The cross product of equal axes is (0, 0, 0), which has no direction, so callers have to
  // expect a null result until the axes differ.
  EXPECT_TRUE(o.get_y_axis().is_null());
  // Expects exactly one assertion, at a fixed source line. Shifting that line in the kernel file
  // means updating the number here.
  EXPECT_EQ(hook.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"kor3ddirection", 31}}));
}

}  // namespace
