// Labelled debug dumps of the diagnosis settings classes.
//
// Frame of every dump: nothing at level 1 or below; at level 2 and above a
// header line (the class name at `indent`) and the class's lines, indented by
// one (L1), two (L2) or three (L3) indentation steps; at level 3 and above
// then the base's line ("KorDdDiagnosis" at L1). Every line ends with
// korEndExpr, except the labels that the value's own dump completes (those
// directions and planes follow on the same line). Enumeration values outside
// their tables print "Undefined".
#include "KorDdAll.h"

namespace {

// Indentations of one dump.
struct Levels {
  // Each member is built from the one before it, so the step is added cumulatively. With a step of
  // two blanks and an indent of 2, the header stands at 2, l1 at 4, l2 at 6 and l3 at 8.
  explicit Levels(int indent)
      : header(indent),
        l1(indent + Kor_DebugIndentStep()),
        l2(l1 + Kor_DebugIndentStep()),
        l3(l2 + Kor_DebugIndentStep()) {}
  // Members are initialised in this declaration order, whatever order the constructor lists them
  // in. Keep header, l1, l2, l3: if l2 stood before l1, it would be computed from an l1 that has
  // no value yet.
  int header, l1, l2, l3;
};

// Begins a line at the given indentation.
KorJournal& at(KorJournal& journal, int indent) {
  // Only writes the indentation and hands the journal back for chaining. It does not end the line
  // before it, so the caller must have written korEndExpr already; otherwise the blanks land in
  // the middle of the running line.
  Kor_DebugIndentation(journal, indent);
  return journal;
}

// Header line; false when the level writes nothing.
bool begin_dump(KorJournal& journal, KorDebug level, int indent, const KorString& name) {
  // The result tells the caller whether to write its own lines, so a derived dump needs no level
  // test of its own. Zero and negative levels are silent as well.
  if (level <= 1) return false;
  at(journal, indent) << name << korEndExpr;
  return true;
}

// The base's line at level 3 and above.
void end_dump(const KorDdDiagnosis& self, KorJournal& journal, KorDebug level, bool flag, int indent) {
  // The qualified name switches off virtual dispatch. A plain self.debug() would enter the derived
  // class's method again, which ends in end_dump, and the recursion would never stop. The base
  // gets the full level (3 or more), so its own begin_dump writes the name, one step in from the
  // derived header.
  if (level > 2) self.KorDdDiagnosis::debug(journal, level, flag, Levels(indent).l1);
}

// Flags are written as the integers 0 and 1, so the text does not depend on how the journal prints
// a bool.
int flag_value(bool flag) {
  return flag ? 1 : 0;
}

// 2 and 3 are "Plane" and "View" in text_system. Global (1) and values outside the table give
// false, so a dump with such a system prints no axes.
bool in_plane_or_view(int system) {
  return system == 2 || system == 3;
}
// 1 to 3 mean X, Y and Z both in text_angle_direction and in text_deviation_direction, so one test
// serves both classes. The tables part at 4 ("Normal" there, "3D" here), which is no axis in
// either. Renumbering one of the enumerations would break this test for that class.
bool is_axis(int direction) {
  return direction >= 1 && direction <= 3;
}

// ---- Texts of the enumeration values

const char* text_system(int value) {
  // Shared by the angle, clearance, deviation and section dumps, whose system enumerations
  // therefore have to number their values alike. The int parameter lets each of them convert and
  // lets a stray value reach the default branch.
  switch (value) {
    case 1:
      return "Global";
    case 2:
      return "Plane";
    case 3:
      return "View";
    default:
      return "Undefined";
  }
}

// The first three entries must agree with is_axis, which decides from the number alone whether the
// angle dump shows an x-axis.
const char* text_angle_direction(int value) {
  switch (value) {
    case 1:
      return "X";
    case 2:
      return "Y";
    case 3:
      return "Z";
    case 4:
      return "Normal";
    case 5:
      return "Tangent";
    case 6:
      return "Two Points";
    default:
      return "Undefined";
  }
}

// Numbers 1 to 4 read the same as in text_sec_plane, but this table ends there: 5 gives
// "Undefined" here and "Work Plane" there.
const char* text_curvature_plane(int value) {
  switch (value) {
    case 1:
      return "No Plane";
    case 2:
      return "YZ Plane";
    case 3:
      return "XZ Plane";
    case 4:
      return "XY Plane";
    default:
      return "Undefined";
  }
}

const char* text_srf_curvature(int value) {
  switch (value) {
    case 1:
      return "Normal U/V Direction";
    case 2:
      return "Principal";
    default:
      return "Undefined";
  }
}

// Value 2 does more than choose a text: KorDdDeviation::debug tests for it before writing the
// projection direction.
const char* text_deviation_projection(int value) {
  switch (value) {
    case 1:
      return "Normal Projection";
    case 2:
      return "Direction Projection";
    default:
      return "Undefined";
  }
}

// 4 is outside is_axis, so a deviation in "3D" prints no x-axis even in a plane or view system.
const char* text_deviation_direction(int value) {
  switch (value) {
    case 1:
      return "X";
    case 2:
      return "Y";
    case 3:
      return "Z";
    case 4:
      return "3D";
    default:
      return "Undefined";
  }
}

// Each of the three values also selects its own block of flags in KorDdInflectionline::debug. With
// "Undefined" none of the blocks is written.
const char* text_inflection_direction(int value) {
  switch (value) {
    case 1:
      return "UV-Axes";
    case 2:
      return "Global Axes";
    case 3:
      return "Plane Normals";
    default:
      return "Undefined";
  }
}

// `reference` chooses the text of 4: "Tangential" for the reference
// extension, "Not Allowed" for the object extension.
const char* text_extension(int value, bool reference) {
  switch (value) {
    case 1:
      return "None";
    case 2:
      return "Edge (Maximally)";
    case 3:
      return "Edge";
    case 4:
      return reference ? "Tangential" : "Not Allowed";
    default:
      return "Undefined";
  }
}

// Values 1 and 3 also bring the u/v counts into the normals dump; 2 and undefined values leave
// them out.
const char* text_normals_distribution(int value) {
  switch (value) {
    case 1:
      return "UV Direction";
    case 2:
      return "Only One";
    case 3:
      return "Only Edges";
    default:
      return "Undefined";
  }
}

const char* text_reflection_projection(int value) {
  switch (value) {
    case 1:
      return "Parallel";
    case 2:
      return "Perspective";
    default:
      return "Undefined";
  }
}

// Three of these values steer other lines of the sections dump: 5 adds the explicit plane, 1 and 6
// drop the range lines, and 1 also drops the distance when the distribution is "Count".
const char* text_sec_plane(int value) {
  switch (value) {
    case 1:
      return "No Plane";
    case 2:
      return "YZ Plane";
    case 3:
      return "XZ Plane";
    case 4:
      return "XY Plane";
    case 5:
      return "Work Plane";
    case 6:
      return "Curve Normal Plane";
    default:
      return "Undefined";
  }
}

// The distance line of the sections dump hangs on these numbers: 2 always shows it, 1 shows it
// unless there is no section plane type, and 3 never does.
const char* text_sections_distribution(int value) {
  switch (value) {
    case 1:
      return "Count";
    case 2:
      return "Distance";
    case 3:
      return "Discrete";
    default:
      return "Undefined";
  }
}

// Shared by the highlight and the split line settings.
void dump_highlight_lines(KorJournal& journal, KorDebug level, bool flag, const Levels& at_level, double angle_tol,
                          double uv_stepsize, const Kor3dDirection& light_direction, const KorArray<double>& angles) {
  at(journal, at_level.l1) << "angle tolerance        : " << angle_tol << korEndExpr;
  at(journal, at_level.l1) << "uv stepsize            : " << uv_stepsize << korEndExpr;
  // This label ends its own line, so the direction follows on a line of its own, at l1 like the
  // label. The deviation dump works the other way and leaves such labels open.
  at(journal, at_level.l1) << "direction from light   :" << korEndExpr;
  light_direction.debug(journal, level, flag, at_level.l1);
  // The angles stand one step deeper than the settings before them, label included. The dumps are
  // compared byte for byte, so the levels have to stay as they are.
  at(journal, at_level.l2) << "angles                 :" << korEndExpr;
  // One line for each angle, in array order. An empty array leaves just the label, which has
  // already ended its line.
  for (double angle : angles) at(journal, at_level.l2) << "angle = " << angle << korEndExpr;
}

}  // namespace

// ---- KorDdDiagnosis

void KorDdDiagnosis::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  // Runs in two ways: directly for a plain KorDdDiagnosis, and from end_dump as the closing line
  // of a derived dump. Here class_name_ is looked up in KorDdDiagnosis, so the base's name appears
  // even when the object is a derived one. No further lines follow, so the result of begin_dump is
  // not needed.
  begin_dump(journal, level, indent, class_name_);
}

// ---- KorDdAngle

void KorDdAngle::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    at(journal, l.l1) << "direction type 1       : " << text_angle_direction(s_.direction_type1) << korEndExpr;
    at(journal, l.l1) << "direction type 2       : " << text_angle_direction(s_.direction_type2) << korEndExpr;
    at(journal, l.l1) << "coordinate system      : " << text_system(s_.system) << korEndExpr;
    // The axes only have a meaning relative to a plane or view system, so the global system hides
    // both, whatever values they hold.
    if (in_plane_or_view(s_.system)) {
      at(journal, l.l2) << "z-axis of coordinate system:" << korEndExpr;
      s_.z_axis.debug(journal, level, flag, l.l2);
      // The x-axis is shown if at least one of the two directions is X, Y or Z. The defaults
      // Normal (4) and X (1) pass through the second test; Two Points (6) with Tangent (5) fails
      // both, and the z-axis stands alone.
      if (is_axis(s_.direction_type1) || is_axis(s_.direction_type2)) {
        at(journal, l.l2) << "x-axis of coordinate system:" << korEndExpr;
        s_.x_axis.debug(journal, level, flag, l.l2);
      }
    }
  }
  // Stands outside the if because end_dump tests the level itself. It has to come last, so that
  // the base's line follows all lines of this class.
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdClearance

void KorDdClearance::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    at(journal, l.l1) << "section count          : " << s_.sec_count << korEndExpr;
    at(journal, l.l1) << "deviation count        : " << s_.count << korEndExpr;
    at(journal, l.l1) << "optimize?              : " << flag_value(s_.optimize_flag) << korEndExpr;
    at(journal, l.l1) << "part of curve?         : " << flag_value(s_.crv_part_flag) << korEndExpr;
    // The limits are written just as they are stored, without sorting or clamping: a minimum of 2
    // and a maximum of -0.5 print as [2, -0.5]. Without the flag they are left out, even if they
    // have been set.
    if (s_.crv_part_flag) {
      at(journal, l.l2) << "relative curve range = [" << s_.crv_rel_min << ", " << s_.crv_rel_max << "]" << korEndExpr;
    }
    at(journal, l.l1) << "discrete sections?     : " << flag_value(s_.discrete_flag) << korEndExpr;
    // The flag alone decides about the label. If it is set and there are no planes, the label is
    // written with nothing below it.
    if (s_.discrete_flag) {
      at(journal, l.l2) << "discrete section planes:" << korEndExpr;
      for (const Kor3dPlane& plane : s_.sec_planes) plane.debug(journal, level, flag, l.l2);
    }
    at(journal, l.l1) << "coordinate system      : " << text_system(s_.system) << korEndExpr;
    // No direction type is stored with a clearance, so unlike in the angle dump only the z-axis
    // depends on the system.
    if (in_plane_or_view(s_.system)) {
      at(journal, l.l2) << "z-axis of coordinate system:" << korEndExpr;
      s_.z_axis.debug(journal, level, flag, l.l2);
    }
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdCurvature

void KorDdCurvature::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    // The labels of this class are padded to 24 characters, one more than in the other dumps,
    // because "curve surface curvature?" needs them all. A new label here has to keep that width
    // for the colons to line up.
    at(journal, l.l1) << "count in u/v direction  : " << s_.count_u << " / " << s_.count_v << korEndExpr;
    at(journal, l.l1) << "relative u/v range      : "
                      << "[" << s_.u_rel_min << ", " << s_.u_rel_max << "] / [" << s_.v_rel_min << ", " << s_.v_rel_max
                      << "]" << korEndExpr;
    at(journal, l.l1) << "curve surface curvature?: " << flag_value(s_.srf_curvature_flag) << korEndExpr;
    // Both type lines are written whether or not the surface curvature flag is set; no line of
    // this dump is conditional.
    at(journal, l.l1) << "projection plane type   : " << text_curvature_plane(s_.projection_plane_type) << korEndExpr;
    at(journal, l.l1) << "surface curvature type  : " << text_srf_curvature(s_.srf_curvature_type) << korEndExpr;
    at(journal, l.l1) << "curvature associative to" << korEndExpr;
    at(journal, l.l1) << "   objects         ? " << flag_value(s_.curvature_assoc_to_objs_flag) << korEndExpr;
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdDeviation

void KorDdDeviation::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    at(journal, l.l1) << "count u                : " << s_.count_u << korEndExpr;
    at(journal, l.l1) << "count v                : " << s_.count_v << korEndExpr;
    at(journal, l.l1) << "projection type        : " << text_deviation_projection(s_.proj_type) << korEndExpr;
    // Only the direction projection (2) uses a direction. Its label stays open and the direction's
    // own dump finishes the line. That dump begins with its own indentation, so at l2 the colon is
    // followed by one blank of the label plus four of the indentation.
    if (s_.proj_type == 2) {
      at(journal, l.l2) << "projection direction   : ";
      s_.proj_dir.debug(journal, level, flag, l.l2);
    }
    at(journal, l.l1) << "coordinate system      : " << text_system(s_.system) << korEndExpr;
    if (in_plane_or_view(s_.system)) {
      at(journal, l.l2) << "z-axis of system       : ";
      s_.z_axis.debug(journal, level, flag, l.l2);
    }
    // Sits between the two axes because its value decides, together with the system, whether the
    // x-axis comes next.
    at(journal, l.l1) << "coordinate direction   : " << text_deviation_direction(s_.direction) << korEndExpr;
    // Both conditions must hold. A view system with 3D prints the z-axis alone, and a global
    // system with direction Z prints neither axis.
    if (in_plane_or_view(s_.system) && is_axis(s_.direction)) {
      at(journal, l.l2) << "x-axis of system       : ";
      s_.x_axis.debug(journal, level, flag, l.l2);
    }
    at(journal, l.l1) << "deviation associative to" << korEndExpr;
    at(journal, l.l1) << "   objects         ? " << flag_value(s_.deviation_assoc_to_objs_flag) << korEndExpr;
    at(journal, l.l1) << "   direction plane ? " << flag_value(s_.deviation_assoc_to_direction_plane_flag)
                      << korEndExpr;
    at(journal, l.l1) << "   projection plane? " << flag_value(s_.deviation_assoc_to_proj_plane_flag) << korEndExpr;
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdDistance

void KorDdDistance::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  // There are no settings to write, so the result of begin_dump is ignored: level 2 gives the
  // header alone, level 3 the header and the base's line.
  begin_dump(journal, level, indent, class_name_);
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdHighlight and KorDdSplitline

void KorDdHighlight::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  // The helper takes the values one by one and not the settings object, so it can serve both this
  // class and KorDdSplitline. The tolerance and the step size are both doubles: swapping them
  // would compile and put each under the wrong label.
  if (begin_dump(journal, level, indent, class_name_))
    dump_highlight_lines(journal, level, flag, Levels(indent), s_.angle_tol, s_.uv_stepsize, s_.light_direction,
                         s_.angles);
  end_dump(*this, journal, level, flag, indent);
}

// Differs from the highlight dump only in the class name in its header. A setting added to just
// one of the two classes can no longer go through the shared helper unchanged.
void KorDdSplitline::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_))
    dump_highlight_lines(journal, level, flag, Levels(indent), s_.angle_tol, s_.uv_stepsize, s_.light_direction,
                         s_.angles);
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdInflectionline

void KorDdInflectionline::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    at(journal, l.l1) << "curvature              : " << s_.curvature << korEndExpr;
    at(journal, l.l1) << "curvature tolerance    : " << s_.curvature_tol << korEndExpr;
    at(journal, l.l1) << "uv stepsize            : " << s_.uv_stepsize << korEndExpr;
    at(journal, l.l1) << "direction type         : " << text_inflection_direction(s_.direction_type) << korEndExpr;
    // This test and the two after it exclude each other, so at most one block of flags is written.
    // Flags that belong to another direction type stay hidden even if they are set.
    if (s_.direction_type == 1) {
      at(journal, l.l2) << "u/v direction?         : " << flag_value(s_.u_dir_flag) << " / "
                        << flag_value(s_.v_dir_flag) << korEndExpr;
    }
    if (s_.direction_type == 2) {
      at(journal, l.l2) << "x/y/z direction?       : " << flag_value(s_.x_dir_flag) << " / "
                        << flag_value(s_.y_dir_flag) << " / " << flag_value(s_.z_dir_flag) << korEndExpr;
    }
    if (s_.direction_type == 3) {
      at(journal, l.l2) << "plane direction?       : " << flag_value(s_.plane_dir_flag) << korEndExpr;
      // A normal is shown only if its flag is set, one step below the flag. The plane and the view
      // are tested separately, so the dump can hold both normals, one or none.
      if (s_.plane_dir_flag) {
        // The label keeps its trailing blank before the line end, and the expected texts of the
        // tests contain that blank. The normal then stands on its own line at l3.
        at(journal, l.l3) << "plane normal           : " << korEndExpr;
        s_.plane_normal.debug(journal, level, flag, l.l3);
      }
      at(journal, l.l2) << "view direction?        : " << flag_value(s_.view_dir_flag) << korEndExpr;
      if (s_.view_dir_flag) {
        at(journal, l.l3) << "view normal            : " << korEndExpr;
        s_.view_normal.debug(journal, level, flag, l.l3);
      }
    }
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdLevelling

void KorDdLevelling::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    // The second argument picks the wording of 4: with false it reads "Not Allowed", and with
    // true, on the next line, "Tangential".
    at(journal, l.l1) << "object extension       : " << text_extension(s_.obj_extension, false) << korEndExpr;
    at(journal, l.l1) << "reference extension    : " << text_extension(s_.ref_extension, true) << korEndExpr;
    at(journal, l.l1) << "count                  : " << s_.count << korEndExpr;
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdMatching

void KorDdMatching::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    at(journal, l.l1) << "count                  : " << s_.count << korEndExpr;
    at(journal, l.l1) << "tangent?               : " << flag_value(s_.tangent_flag) << korEndExpr;
    at(journal, l.l1) << "curvature?             : " << flag_value(s_.curvature_flag) << korEndExpr;
    at(journal, l.l1) << "matching associative to" << korEndExpr;
    at(journal, l.l1) << "   objects         ? " << flag_value(s_.matching_assoc_to_objs_flag) << korEndExpr;
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdNormals

void KorDdNormals::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    at(journal, l.l1) << "distribution type      : " << text_normals_distribution(s_.distribution) << korEndExpr;
    // Counts belong to the UV distribution (1) and to the edges (3). "Only One" and undefined
    // values have none to show.
    if (s_.distribution == 1 || s_.distribution == 3)
      at(journal, l.l2) << "count u/v              : " << s_.count_u << " / " << s_.count_v << korEndExpr;
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdReflection

void KorDdReflection::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    at(journal, l.l1) << "angle tolerance        : " << s_.angle_tol << korEndExpr;
    at(journal, l.l1) << "uv stepsize            : " << s_.uv_stepsize << korEndExpr;
    at(journal, l.l1) << "projection type        : " << text_reflection_projection(s_.proj_type) << korEndExpr;
    at(journal, l.l1) << "direction from eye     :" << korEndExpr;
    s_.view_direction.debug(journal, level, flag, l.l1);
    at(journal, l.l2) << "rodshaped lightsources :" << korEndExpr;
    // Each light source writes its own line at l2, in stored order. Without any, the label above
    // stays alone.
    for (const Kor3dLine& light : s_.light_sources) light.debug(journal, level, flag, l.l2);
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdSections

void KorDdSections::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    // Taken as a plain int once, since the text and three later conditions depend on it; values
    // outside the enumeration can be compared as well.
    const int plane_type = s_.sec_plane_type;
    at(journal, l.l1) << "same point tolerance   : " << s_.tol << korEndExpr;
    at(journal, l.l1) << "section plane type     : " << text_sec_plane(plane_type) << korEndExpr;
    // Only the work plane uses the explicit plane. Its label stays open for the plane's own dump
    // to complete.
    if (plane_type == 5) {
      at(journal, l.l2) << "explicit plane         : ";
      s_.explicit_plane.debug(journal, level, flag, l.l2);
    }
    at(journal, l.l1) << "sec plane distribution : " << text_sections_distribution(s_.distribution) << korEndExpr;
    at(journal, l.l1) << "count                  : " << s_.count << korEndExpr;
    // The default YZ plane (2) with Count (1) shows the distance through the second half of the
    // test. No plane (1) with Count hides it, no plane with Distance (2) shows it through the
    // first half, and Discrete (3) hides it for every plane type.
    if (s_.distribution == 2 || (s_.distribution == 1 && plane_type != 1))
      at(journal, l.l2) << "distance               : " << s_.distance << korEndExpr;
    // Written for every plane type. The plane is dumped at l1 and not at l2, so with an indent of
    // 0 the colon is followed by three blanks: one from the label and two from the indentation.
    at(journal, l.l1) << "original plane         : ";
    s_.org_plane.debug(journal, level, flag, l.l1);
    // The range applies to every type except "No Plane" and "Curve Normal Plane"; an undefined
    // type such as 0 shows it too. The limits are printed even if the range flag is 0, so an
    // unused range reads [0, 0] by default.
    if (plane_type != 1 && plane_type != 6) {
      at(journal, l.l2) << "distribution range?    : " << flag_value(s_.range_flag) << korEndExpr;
      at(journal, l.l2) << "range = [" << s_.range_min << ", " << s_.range_max << "]" << korEndExpr;
    }
    at(journal, l.l1) << "coordinate system      : " << text_system(s_.system) << korEndExpr;
    if (in_plane_or_view(s_.system)) {
      at(journal, l.l2) << "z-axis of coordinate system:" << korEndExpr;
      s_.z_axis.debug(journal, level, flag, l.l2);
      at(journal, l.l2) << "x-axis of coordinate system:" << korEndExpr;
      s_.x_axis.debug(journal, level, flag, l.l2);
      // The y-axis is computed here and not read from a setting. get_y_axis() is not a const
      // method and this one is, so the expression is repeated and must be kept equal to it. If z
      // and x are parallel, the product is the zero vector and the line shows (0, 0, 0).
      at(journal, l.l2) << "y-axis of coordinate system:" << korEndExpr;
      (s_.z_axis * s_.x_axis).direction().debug(journal, level, flag, l.l2);  // as get_y_axis()
    }
    // The planes complete the label's line; without planes the label ends its
    // own line, so that the next line does not run on after it.
    at(journal, l.l1) << "section planes         : ";
    if (s_.sec_planes.is_empty()) journal << korEndExpr;
    // The first plane follows on the label's line, and each later one starts a line of its own at
    // l2, because every plane writes its indentation and its line end itself.
    for (const Kor3dPlane& plane : s_.sec_planes) plane.debug(journal, level, flag, l.l2);
    at(journal, l.l1) << "sections associative to" << korEndExpr;
    at(journal, l.l1) << "   objects         ? " << flag_value(s_.sections_assoc_to_objs_flag) << korEndExpr;
    at(journal, l.l1) << "   projection plane? " << flag_value(s_.sections_assoc_to_proj_plane_flag) << korEndExpr;
    at(journal, l.l1) << "section planes associative to" << korEndExpr;
    at(journal, l.l1) << "   objects         ? " << flag_value(s_.sec_planes_assoc_to_objs_flag) << korEndExpr;
    at(journal, l.l1) << "   explicit plane  ? " << flag_value(s_.sec_planes_assoc_to_explicit_plane_flag)
                      << korEndExpr;
    at(journal, l.l1) << "   curves          ? " << flag_value(s_.sec_planes_assoc_to_curves) << korEndExpr;
  }
  end_dump(*this, journal, level, flag, indent);
}

// ---- KorDdSSI

void KorDdSSI::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (begin_dump(journal, level, indent, class_name_)) {
    const Levels l(indent);
    at(journal, l.l1) << "same point tolerance   : " << s_.tol << korEndExpr;
    at(journal, l.l1) << "ssi associative to" << korEndExpr;
    at(journal, l.l1) << "   objects         ? " << flag_value(s_.ssi_assoc_to_objs_flag) << korEndExpr;
  }
  end_dump(*this, journal, level, flag, indent);
}
