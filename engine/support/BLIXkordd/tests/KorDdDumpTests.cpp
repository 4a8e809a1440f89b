// Byte-exact dumps of every diagnosis settings class: defaults and the
// settings that switch lines on and off, at levels 1 to 3 and with an
// indentation. The kernel writes one indentation step as two blanks, doubles
// in its shortest "%.10g" form and a direction, plane or line as one line of
// its own ("Kor3dDirection (0, 0, 1)").
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorDdTestSupport.h"

namespace {

// One row of a table test: how to make the object, how to dump it, and the exact text to expect.
// The rows are copied into a vector from a braced list, so each member has to be copyable.
struct DumpCase {
  const char* what;
  // A factory and not a finished object, because a std::unique_ptr cannot be copied out of a
  // braced list. It also means that each object is made just before its dump and destroyed right
  // after it.
  std::function<std::unique_ptr<KorDdDiagnosis>()> make;
  KorDebug level;
  int indent;
  // Does not own its text. Expected texts that are put together at run time must live in a named
  // string of the test until run() returns, as the c_str() arguments below do.
  const char* expected;
};

// Builds the factory for a row. Nothing is constructed yet: the setup is stored in the returned
// function and runs each time the factory is called, on a fresh object. Without an argument the
// row tests the defaults.
template <class T>
std::function<std::unique_ptr<KorDdDiagnosis>()> with(std::function<void(T&)> setup = nullptr) {
  return [setup] {
    auto object = std::make_unique<T>();
    // An empty std::function throws when called, so the default argument has to be caught here.
    if (setup) setup(*object);
    // The setup needs the concrete type, the table only the base. Moving into the base pointer
    // keeps the object whole, so the dump still goes through the derived class's debug.
    return std::unique_ptr<KorDdDiagnosis>(std::move(object));
  };
}

// A factory for an object filled by the shared test support. The expected texts of the custom rows
// spell out the values set there, so changing those values means changing these texts too.
template <class T>
std::function<std::unique_ptr<KorDdDiagnosis>()> custom() {
  return with<T>([](T& o) { Custom<T>::apply(o); });
}

void run(const std::vector<DumpCase>& cases) {
  for (const DumpCase& c : cases) {
    // Adds the row's description to a failure message; without it a failed comparison would not
    // tell which row of the table it came from.
    SCOPED_TRACE(c.what);
    const std::unique_ptr<KorDdDiagnosis> object = c.make();
    // EXPECT and not ASSERT, so that the remaining rows still run after a mismatch.
    EXPECT_EQ(dump_of(*object, c.level, c.indent), c.expected);
  }
}

// Text of a default-constructed plane, without indentation or line end, so the same constant fits
// both behind a label and on a line of its own.
const char* const kPlaneXY = "Kor3dPlane origin (0, 0, 0) normal (0, 0, 1) x-axis (1, 0, 0)";
// Text of the plane that side_plane() returns. Origin, normal and x-axis all differ from the
// default plane, so a mix-up of the two shows.
const char* const kPlaneSide = "Kor3dPlane origin (1, 2, 3) normal (1, 0, 0) x-axis (0, 1, 0)";

// Turns a literal into a std::string, so that a chain of + can start with it; two bare literals
// cannot be added.
std::string s(const std::string& a) {
  return a;
}

// The rows walk through the condition for the axes: no axes in the global system, both if either
// direction is X, Y or Z, and the z-axis alone otherwise. Level 1 has to give an empty text, and
// level 3 adds the base's line.
TEST(KorDdDump, Angle) {
  run({
      {"defaults, level 1", with<KorDdAngle>(), 1, 0, ""},
      {"defaults", with<KorDdAngle>(), 2, 0,
       "KorDdAngle\n"
       "  direction type 1       : Normal\n"
       "  direction type 2       : X\n"
       "  coordinate system      : Global\n"},
      {"defaults, level 3, indented", with<KorDdAngle>(), 3, 2,
       "  KorDdAngle\n"
       "    direction type 1       : Normal\n"
       "    direction type 2       : X\n"
       "    coordinate system      : Global\n"
       "    KorDdDiagnosis\n"},
      {"plane system, one axis type: both axes", with<KorDdAngle>([](KorDdAngle& o) {
         o.set_system(KorDdAngle::SystemPlane);
         // The x-axis is changed here because its default equals that of the z-axis, (0, 0, 1).
         // With equal values, a dump that wrote the wrong axis would pass.
         o.set_x_axis(Kor3dDirection(1, 0, 0));
       }),
       2, 0,
       "KorDdAngle\n"
       "  direction type 1       : Normal\n"
       "  direction type 2       : X\n"
       "  coordinate system      : Plane\n"
       "    z-axis of coordinate system:\n"
       "    Kor3dDirection (0, 0, 1)\n"
       "    x-axis of coordinate system:\n"
       "    Kor3dDirection (1, 0, 0)\n"},
      {"view system, no axis type: z-axis only", with<KorDdAngle>([](KorDdAngle& o) {
         o.set_system(KorDdAngle::SystemView);
         // Two Points is 6 and Tangent is 5, both above the axis values 1 to 3, so the x-axis has
         // to disappear although the view system is set.
         o.set_direction_type1(KorDdAngle::DirectionTwoPoints);
         o.set_direction_type2(KorDdAngle::DirectionTangent);
       }),
       2, 0,
       "KorDdAngle\n"
       "  direction type 1       : Two Points\n"
       "  direction type 2       : Tangent\n"
       "  coordinate system      : View\n"
       "    z-axis of coordinate system:\n"
       "    Kor3dDirection (0, 0, 1)\n"},
      {"second type an axis", with<KorDdAngle>([](KorDdAngle& o) {
         o.set_system(KorDdAngle::SystemView);
         o.set_direction_type1(KorDdAngle::DirectionNormal);
         // Only the second type is an axis here, so the first half of the condition fails and the
         // second must suffice. The x-axis is not set, and its line shows the default.
         o.set_direction_type2(KorDdAngle::DirectionZ);
       }),
       2, 0,
       "KorDdAngle\n"
       "  direction type 1       : Normal\n"
       "  direction type 2       : Z\n"
       "  coordinate system      : View\n"
       "    z-axis of coordinate system:\n"
       "    Kor3dDirection (0, 0, 1)\n"
       "    x-axis of coordinate system:\n"
       "    Kor3dDirection (0, 0, 1)\n"},
      {"values outside the tables", with<KorDdAngle>([](KorDdAngle& o) {
         // 0 and 7 lie just below and just above the table of 1 to 6. The system value 4 lies just
         // above its own table and must not bring any axes.
         o.set_direction_type1(static_cast<KorDdAngle::DirectionType>(0));
         o.set_direction_type2(static_cast<KorDdAngle::DirectionType>(7));
         o.set_system(static_cast<KorDdAngle::SystemType>(4));
       }),
       2, 0,
       "KorDdAngle\n"
       "  direction type 1       : Undefined\n"
       "  direction type 2       : Undefined\n"
       "  coordinate system      : Undefined\n"},
  });
}

// The defaults keep the three conditional blocks closed and the custom object opens all of them.
// The last row opens the range and the planes with unusual content.
TEST(KorDdDump, Clearance) {
  run({
      {"defaults", with<KorDdClearance>(), 2, 0,
       "KorDdClearance\n"
       "  section count          : 10\n"
       "  deviation count        : 20\n"
       "  optimize?              : 0\n"
       "  part of curve?         : 0\n"
       "  discrete sections?     : 0\n"
       "  coordinate system      : Global\n"},
      {"every line", custom<KorDdClearance>(), 3, 0,
       "KorDdClearance\n"
       "  section count          : 3\n"
       "  deviation count        : 7\n"
       "  optimize?              : 1\n"
       "  part of curve?         : 1\n"
       "    relative curve range = [0.25, 0.75]\n"
       "  discrete sections?     : 1\n"
       "    discrete section planes:\n"
       "    Kor3dPlane origin (1, 2, 3) normal (1, 0, 0) x-axis (0, 1, 0)\n"
       "  coordinate system      : Plane\n"
       "    z-axis of coordinate system:\n"
       "    Kor3dDirection (1, 0, 0)\n"
       "  KorDdDiagnosis\n"},
      {"discrete without planes, range above its end", with<KorDdClearance>([](KorDdClearance& o) {
         o.set_crv_part_flag(true);
         // The minimum lies above the maximum on purpose: the dump has to repeat the stored
         // values, [2, -0.5], and not put them in order.
         o.set_crv_rel_min(2);
         o.set_crv_rel_max(-0.5);
         // Set without adding a plane, so the expected text has the label followed directly by the
         // coordinate system line.
         o.set_discrete_flag(true);
         // 0 lies below the table, so the text is "Undefined" and no z-axis line may follow.
         o.set_system(static_cast<KorDdClearance::SystemType>(0));
       }),
       2, 0,
       "KorDdClearance\n"
       "  section count          : 10\n"
       "  deviation count        : 20\n"
       "  optimize?              : 0\n"
       "  part of curve?         : 1\n"
       "    relative curve range = [2, -0.5]\n"
       "  discrete sections?     : 1\n"
       "    discrete section planes:\n"
       "  coordinate system      : Undefined\n"},
  });
}

// No line depends on a flag here, so the rows differ in values and in the texts of the two types.
// The row with an indentation of 1 shows that any number of blanks is added to each line, not only
// whole steps.
TEST(KorDdDump, Curvature) {
  // The dump of the default counts and ranges with the two type lines given.
  const auto counts_default = [](const std::string& plane, const std::string& type) {
    // Adjacent literals are joined before the additions, so each + has a std::string on one side.
    // The last line holds five blanks: two of indentation and three that belong to the label
    // itself.
    return "KorDdCurvature\n"
           "  count in u/v direction  : 20 / 4\n"
           "  relative u/v range      : [0, 1] / [0, 1]\n"
           "  curve surface curvature?: 0\n"
           "  projection plane type   : " +
           plane +
           "\n"
           "  surface curvature type  : " +
           type +
           "\n"
           "  curvature associative to\n"
           "     objects         ? 1\n";
  };
  // These strings are named because the rows below keep only pointers into them. Calling c_str()
  // on a temporary would leave a dangling pointer once the row has been built.
  const std::string defaults = counts_default("No Plane", "Normal U/V Direction");
  const std::string yz_undefined = counts_default("YZ Plane", "Undefined");
  const std::string xz = counts_default("XZ Plane", "Normal U/V Direction");
  run({
      {"defaults", with<KorDdCurvature>(), 2, 0, defaults.c_str()},
      {"custom, indented", custom<KorDdCurvature>(), 2, 1,
       " KorDdCurvature\n"
       "   count in u/v direction  : 5 / 6\n"
       "   relative u/v range      : [0.125, 0.5] / [0.25, 0.75]\n"
       "   curve surface curvature?: 1\n"
       "   projection plane type   : XY Plane\n"
       "   surface curvature type  : Principal\n"
       "   curvature associative to\n"
       "      objects         ? 0\n"},
      {"other plane texts", with<KorDdCurvature>([](KorDdCurvature& o) {
         o.set_projection_plane_type(KorDdCurvature::YZPlane);
         // 3 is the first value above the two surface curvature types, combined with a valid plane
         // so that each text is seen to be looked up separately.
         o.set_srf_curvature_type(static_cast<KorDdCurvature::SrfCurvatureType>(3));
       }),
       2, 0, yz_undefined.c_str()},
      {"XZ plane",
       with<KorDdCurvature>([](KorDdCurvature& o) { o.set_projection_plane_type(KorDdCurvature::XZPlane); }), 2, 0,
       xz.c_str()},
  });
}

// Covers the labels that stay open for a direction and the two conditions of the x-axis. The view
// row fails on the direction, the Z row on the system, and only the custom row meets both.
TEST(KorDdDump, Deviation) {
  // The dump of the default counts and associativity around the given lines.
  const auto counts_default = [](const std::string& lines) {
    // The given lines go between the counts and the associativity block, and have to bring their
    // own indentation and line ends.
    return "KorDdDeviation\n"
           "  count u                : 10\n"
           "  count v                : 10\n" +
           lines +
           "  deviation associative to\n"
           "     objects         ? 1\n"
           "     direction plane ? 0\n"
           "     projection plane? 0\n";
  };
  // The same in the global system with normal projection, for a direction.
  const auto global_default = [&](const std::string& direction) {
    return counts_default(
        "  projection type        : Normal Projection\n"
        "  coordinate system      : Global\n"
        "  coordinate direction   : " +
        direction + "\n");
  };
  const std::string defaults = global_default("3D");
  // The five blanks behind the colon are intended: one closes the label and four are the
  // indentation that the direction writes for itself, although it does not start a new line.
  const std::string view_3d = counts_default(
      "  projection type        : Undefined\n"
      "  coordinate system      : View\n"
      "    z-axis of system       :     Kor3dDirection (0, 0, 1)\n"
      "  coordinate direction   : 3D\n");
  const std::string global_z = global_default("Z");
  const std::string global_x = global_default("X");
  run({
      {"defaults", with<KorDdDeviation>(), 2, 0, defaults.c_str()},
      {"every line: the directions complete their label's line", custom<KorDdDeviation>(), 2, 0,
       "KorDdDeviation\n"
       "  count u                : 3\n"
       "  count v                : 4\n"
       "  projection type        : Direction Projection\n"
       "    projection direction   :     Kor3dDirection (0, 0.6, 0.8)\n"
       "  coordinate system      : Plane\n"
       "    z-axis of system       :     Kor3dDirection (0, 1, 0)\n"
       "  coordinate direction   : Y\n"
       "    x-axis of system       :     Kor3dDirection (1, 0, 0)\n"
       "  deviation associative to\n"
       "     objects         ? 0\n"
       "     direction plane ? 1\n"
       "     projection plane? 1\n"},
      {"view system with the 3D direction: no x-axis", with<KorDdDeviation>([](KorDdDeviation& o) {
         o.set_system(KorDdDeviation::SystemView);
         // 5 is outside the table, so the text is "Undefined", and since only 2 brings a
         // projection direction, no such line may appear.
         o.set_proj_type(static_cast<KorDdDeviation::ProjectionType>(5));
         o.set_direction(KorDdDeviation::Dir3D);
       }),
       2, 0, view_3d.c_str()},
      {"global system with an axis direction: no axes",
       with<KorDdDeviation>([](KorDdDeviation& o) { o.set_direction(KorDdDeviation::DirZ); }), 2, 0, global_z.c_str()},
      {"direction X and an undefined direction",
       with<KorDdDeviation>([](KorDdDeviation& o) { o.set_direction(KorDdDeviation::DirX); }), 2, 0, global_x.c_str()},
  });
}

// The smallest dump, and so the plainest check of the frame: nothing at level 1, the header at
// level 2, and the base's line one step further in at level 3, with and without an indentation.
TEST(KorDdDump, Distance) {
  run({
      {"level 1", with<KorDdDistance>(), 1, 0, ""},
      {"level 2", with<KorDdDistance>(), 2, 0, "KorDdDistance\n"},
      {"level 3: exactly two lines", with<KorDdDistance>(), 3, 0, "KorDdDistance\n  KorDdDiagnosis\n"},
      {"level 3, indented", with<KorDdDistance>(), 3, 4, "    KorDdDistance\n      KorDdDiagnosis\n"},
  });
}

// Both classes write their lines through one helper, so the same expected body is used under two
// headers. A value handed to the helper in the wrong place by one class would fail in that class's
// rows only.
TEST(KorDdDump, HighlightAndSplitline) {
  // The angles label ends the text: without angles nothing may follow it.
  const std::string lines_default =
      "  angle tolerance        : 1e-09\n"
      "  uv stepsize            : 0.04\n"
      "  direction from light   :\n"
      "  Kor3dDirection (0, 0, 1)\n"
      "    angles                 :\n";
  // The two angles appear in the order of the array, each on a line of its own at the level of
  // their label.
  const std::string lines_custom =
      "  angle tolerance        : 0.5\n"
      "  uv stepsize            : 0.01\n"
      "  direction from light   :\n"
      "  Kor3dDirection (1, 0, 0)\n"
      "    angles                 :\n"
      "    angle = 0.25\n"
      "    angle = 1.5\n";
  const std::string hd = "KorDdHighlight\n" + lines_default;
  // The custom rows run at level 3, so the base's line has to follow the last angle, back at the
  // first indentation step.
  const std::string hc = "KorDdHighlight\n" + lines_custom + "  KorDdDiagnosis\n";
  const std::string sd = "KorDdSplitline\n" + lines_default;
  const std::string sc = "KorDdSplitline\n" + lines_custom + "  KorDdDiagnosis\n";
  run({
      {"highlight defaults: no angle lines", with<KorDdHighlight>(), 2, 0, hd.c_str()},
      {"highlight with angles", custom<KorDdHighlight>(), 3, 0, hc.c_str()},
      {"split line defaults", with<KorDdSplitline>(), 2, 0, sd.c_str()},
      {"split line with angles", custom<KorDdSplitline>(), 3, 0, sc.c_str()},
  });
}

// Each row selects a direction type and expects just the block of that type. The lines before it
// do not depend on the type, so the rows with default values share them.
TEST(KorDdDump, Inflectionline) {
  const std::string head =
      "KorDdInflectionline\n"
      "  curvature              : 0\n"
      "  curvature tolerance    : 1e-07\n"
      "  uv stepsize            : 0.04\n";
  // By default u is on and v is off. The two values differ, so swapped flags would be noticed.
  const std::string uv = head +
                         "  direction type         : UV-Axes\n"
                         "    u/v direction?         : 1 / 0\n";
  const std::string global = head +
                             "  direction type         : Global Axes\n"
                             "    x/y/z direction?       : 0 / 1 / 0\n";
  // With both flags off, the flag lines remain and the normals below them are gone.
  const std::string normals_off = head +
                                  "  direction type         : Plane Normals\n"
                                  "    plane direction?       : 0\n"
                                  "    view direction?        : 0\n";
  // Ends after the type line: a value outside the table matches none of the three blocks.
  const std::string undefined = head + "  direction type         : Undefined\n";
  run({
      {"defaults: u/v flags", with<KorDdInflectionline>(), 2, 0, uv.c_str()},
      {"global axes", with<KorDdInflectionline>([](KorDdInflectionline& o) {
         o.set_direction_type(KorDdInflectionline::GlobalAxes);
         // Only y is switched on, so the expected 0 / 1 / 0 shows a flag that was printed in the
         // wrong position.
         o.set_y_dir_flag(true);
       }),
       2, 0, global.c_str()},
      {"plane normals without flags", with<KorDdInflectionline>([](KorDdInflectionline& o) {
         o.set_direction_type(KorDdInflectionline::PlaneNormals);
       }),
       2, 0, normals_off.c_str()},
      {"undefined direction type", with<KorDdInflectionline>([](KorDdInflectionline& o) {
         o.set_direction_type(static_cast<KorDdInflectionline::DirectionType>(9));
       }),
       2, 0, undefined.c_str()},
      {"plane normals with both flags", custom<KorDdInflectionline>(), 2, 0,
       "KorDdInflectionline\n"
       "  curvature              : 0.5\n"
       "  curvature tolerance    : 0.001\n"
       "  uv stepsize            : 0.08\n"
       "  direction type         : Plane Normals\n"
       "    plane direction?       : 1\n"
       "      plane normal           : \n"
       "      Kor3dDirection (1, 0, 0)\n"
       "    view direction?        : 1\n"
       "      view normal            : \n"
       "      Kor3dDirection (0, 1, 0)\n"},
  });
}

// The same number 4 has to read differently on the two sides: the defaults show it as "Tangential"
// for the reference, and the second row as "Not Allowed" for the object.
TEST(KorDdDump, Levelling) {
  run({
      {"defaults", with<KorDdLevelling>(), 2, 0,
       "KorDdLevelling\n"
       "  object extension       : None\n"
       "  reference extension    : Tangential\n"
       "  count                  : 10\n"},
      {"4 on the object side reads Not Allowed", with<KorDdLevelling>([](KorDdLevelling& o) {
         o.set_obj_extension(KorDdLevelling::ExtNotAllowed);
         o.set_ref_extension(KorDdLevelling::ExtNone);
       }),
       2, 0,
       "KorDdLevelling\n"
       "  object extension       : Not Allowed\n"
       "  reference extension    : None\n"
       "  count                  : 10\n"},
      {"custom, level 3", custom<KorDdLevelling>(), 3, 0,
       "KorDdLevelling\n"
       "  object extension       : Edge (Maximally)\n"
       "  reference extension    : Edge\n"
       "  count                  : 33\n"
       "  KorDdDiagnosis\n"},
      {"undefined", with<KorDdLevelling>([](KorDdLevelling& o) {
         // 5 and 0 lie just above and just below the table, one on each side, so both ends of the
         // range are tested in a single row.
         o.set_obj_extension(static_cast<KorDdLevelling::Extension>(5));
         o.set_ref_extension(static_cast<KorDdLevelling::Extension>(0));
       }),
       2, 0,
       "KorDdLevelling\n"
       "  object extension       : Undefined\n"
       "  reference extension    : Undefined\n"
       "  count                  : 10\n"},
  });
}

// The custom row turns each of the three flags over: tangent from 1 to 0, curvature from 0 to 1,
// objects from 1 to 0. A flag printed under the wrong label would therefore show in one of the
// rows.
TEST(KorDdDump, Matching) {
  run({
      {"defaults", with<KorDdMatching>(), 2, 0,
       "KorDdMatching\n"
       "  count                  : 25\n"
       "  tangent?               : 1\n"
       "  curvature?             : 0\n"
       "  matching associative to\n"
       "     objects         ? 1\n"},
      {"custom", custom<KorDdMatching>(), 2, 0,
       "KorDdMatching\n"
       "  count                  : 9\n"
       "  tangent?               : 0\n"
       "  curvature?             : 1\n"
       "  matching associative to\n"
       "     objects         ? 0\n"},
  });
}

// The count line has to appear for the values 1 and 3 and to vanish for 2 and for the undefined 4.
// The edges row uses different counts, 2 and 3, because the equal defaults of 8 would hide a swap.
TEST(KorDdDump, Normals) {
  run({
      {"defaults", with<KorDdNormals>(), 2, 0,
       "KorDdNormals\n"
       "  distribution type      : UV Direction\n"
       "    count u/v              : 8 / 8\n"},
      {"only one: no counts", with<KorDdNormals>([](KorDdNormals& o) { o.set_distribution(KorDdNormals::OnlyOne); }), 2,
       0,
       "KorDdNormals\n"
       "  distribution type      : Only One\n"},
      {"only edges", custom<KorDdNormals>(), 2, 0,
       "KorDdNormals\n"
       "  distribution type      : Only Edges\n"
       "    count u/v              : 2 / 3\n"},
      {"undefined",
       with<KorDdNormals>([](KorDdNormals& o) { o.set_distribution(static_cast<KorDdNormals::DistributionType>(4)); }),
       2, 0,
       "KorDdNormals\n"
       "  distribution type      : Undefined\n"},
  });
}

// Tests the light sources with none and with two. The defaults leave their label alone; the second
// row checks their order, their deeper indentation and the base's line after them.
TEST(KorDdDump, Reflection) {
  run({
      {"defaults", with<KorDdReflection>(), 2, 0,
       "KorDdReflection\n"
       "  angle tolerance        : 1e-09\n"
       "  uv stepsize            : 0.02\n"
       "  projection type        : Perspective\n"
       "  direction from eye     :\n"
       "  Kor3dDirection (0, 0, 1)\n"
       "    rodshaped lightsources :\n"},
      {"two light sources, indented", with<KorDdReflection>([](KorDdReflection& o) {
         // Runs first, since it already supplies one light source; the one appended afterwards
         // therefore has to come second in the dump.
         Custom<KorDdReflection>::apply(o);
         // The vector has length 2 and is expected as (0, 0, 2), so the line's dump must not
         // normalise it.
         o.get_light_sources().append(Kor3dLine(Kor3dPoint(1, 2, 3), Kor3dVector(0, 0, 2)));
       }),
       3, 2,
       "  KorDdReflection\n"
       "    angle tolerance        : 0.25\n"
       "    uv stepsize            : 0.5\n"
       "    projection type        : Parallel\n"
       "    direction from eye     :\n"
       "    Kor3dDirection (0, 1, 0)\n"
       "      rodshaped lightsources :\n"
       "      Kor3dLine point (0, 0, 0) vector (1, 0, 0)\n"
       "      Kor3dLine point (1, 2, 3) vector (0, 0, 2)\n"
       "    KorDdDiagnosis\n"},
  });
}

// The rows cover the combinations of plane type and distribution that switch the distance and
// range lines, and the section planes with none, one and two entries.
TEST(KorDdDump, Sections) {
  // The associativity lines with default flags, shared by the rows that leave them untouched. They
  // come last in the dump, before the base's line.
  const std::string tail =
      "  sections associative to\n"
      "     objects         ? 1\n"
      "     projection plane? 0\n"
      "  section planes associative to\n"
      "     objects         ? 0\n"
      "     explicit plane  ? 0\n"
      "     curves          ? 0\n";
  // The distance appears although the distribution is Count, because a plane type is set. The
  // range limits appear although their flag is 0. The empty plane list leaves its label with a
  // trailing blank and a line end.
  const std::string defaults = s("KorDdSections\n") +
                               "  same point tolerance   : 0.001\n"
                               "  section plane type     : YZ Plane\n"
                               "  sec plane distribution : Count\n"
                               "  count                  : 10\n"
                               "    distance               : 100\n"
                               "  original plane         :   " +
                               kPlaneXY +
                               "\n"
                               "    distribution range?    : 0\n"
                               "    range = [0, 0]\n"
                               "  coordinate system      : Global\n"
                               "  section planes         : \n" +
                               tail;
  // Against the defaults, three lines are missing: the distance, as Count without a plane type
  // does not show it, and the two range lines.
  const std::string no_plane = s("KorDdSections\n") +
                               "  same point tolerance   : 0.001\n"
                               "  section plane type     : No Plane\n"
                               "  sec plane distribution : Count\n"
                               "  count                  : 10\n"
                               "  original plane         :   " +
                               kPlaneXY +
                               "\n"
                               "  coordinate system      : Global\n"
                               "  section planes         : \n" +
                               tail;
  // Discrete hides the distance and the curve normal plane hides the range. The first plane
  // completes the label's line, and the second starts its own with four blanks.
  const std::string curve_normal = s("KorDdSections\n") +
                                   "  same point tolerance   : 0.001\n"
                                   "  section plane type     : Curve Normal Plane\n"
                                   "  sec plane distribution : Discrete\n"
                                   "  count                  : 10\n"
                                   "  original plane         :   " +
                                   kPlaneXY +
                                   "\n"
                                   "  coordinate system      : Global\n"
                                   "  section planes         :     " +
                                   kPlaneXY +
                                   "\n"
                                   "    " +
                                   kPlaneSide + "\n" + tail;
  // The only row with the explicit plane, the axes and the base's line. The y-axis (0, 1, 0) is
  // set nowhere; it results from z (0, 0, 1) and x (1, 0, 0).
  const std::string every_line = s("KorDdSections\n") +
                                 "  same point tolerance   : 0.5\n"
                                 "  section plane type     : Work Plane\n"
                                 "    explicit plane         :     " +
                                 kPlaneSide +
                                 "\n"
                                 "  sec plane distribution : Distance\n"
                                 "  count                  : 4\n"
                                 "    distance               : 12.5\n"
                                 "  original plane         :   " +
                                 kPlaneSide +
                                 "\n"
                                 "    distribution range?    : 1\n"
                                 "    range = [-5, 5]\n"
                                 "  coordinate system      : View\n"
                                 "    z-axis of coordinate system:\n"
                                 "    Kor3dDirection (0, 0, 1)\n"
                                 "    x-axis of coordinate system:\n"
                                 "    Kor3dDirection (1, 0, 0)\n"
                                 "    y-axis of coordinate system:\n"
                                 "    Kor3dDirection (0, 1, 0)\n"
                                 "  section planes         :     " +
                                 kPlaneXY +
                                 "\n"
                                 "  sections associative to\n"
                                 "     objects         ? 0\n"
                                 "     projection plane? 1\n"
                                 "  section planes associative to\n"
                                 "     objects         ? 1\n"
                                 "     explicit plane  ? 1\n"
                                 "     curves          ? 1\n"
                                 "  KorDdDiagnosis\n";
  // Again no plane type, but the Distance distribution shows the distance on its own. The range
  // stays hidden, because that depends on the plane type alone.
  const std::string distance_no_plane = s("KorDdSections\n") +
                                        "  same point tolerance   : 0.001\n"
                                        "  section plane type     : No Plane\n"
                                        "  sec plane distribution : Distance\n"
                                        "  count                  : 10\n"
                                        "    distance               : 100\n"
                                        "  original plane         :   " +
                                        kPlaneXY +
                                        "\n"
                                        "  coordinate system      : Global\n"
                                        "  section planes         : \n" +
                                        tail;
  run({
      {"defaults: the planes label ends its line", with<KorDdSections>(), 2, 0, defaults.c_str()},
      {"no plane, count: no distance and no range",
       with<KorDdSections>([](KorDdSections& o) { o.set_sec_plane_type(KorDdSections::NoPlane); }), 2, 0,
       no_plane.c_str()},
      {"no plane, distance distribution: distance", with<KorDdSections>([](KorDdSections& o) {
         o.set_sec_plane_type(KorDdSections::NoPlane);
         o.set_distribution(KorDdSections::DistDistance);
       }),
       2, 0, distance_no_plane.c_str()},
      {"curve normal plane, discrete, two planes", with<KorDdSections>([](KorDdSections& o) {
         o.set_sec_plane_type(KorDdSections::CurveNormalPlane);
         o.set_distribution(KorDdSections::DistDiscrete);
         // Appends to the object's own list through the accessor. The default plane goes in first,
         // so the order of the two expected lines is fixed.
         o.get_sec_planes().append(Kor3dPlane());
         o.get_sec_planes().append(side_plane());
       }),
       2, 0, curve_normal.c_str()},
      {"every line", custom<KorDdSections>(), 3, 0, every_line.c_str()},
  });
}

// Checks the remaining plane type texts by searching the dump instead of comparing it whole, then
// the computed y-axis when the z- and x-axes coincide.
TEST(KorDdDump, SectionsTypesAndParallelAxes) {
  struct Case {
    KorDdSections::SecPlaneType type;
    const char* text;
    bool range_lines;
  };
  // The range lines are expected in every row, including the undefined type 0, since only the
  // types 1 and 6 drop them. Those two are covered by the full texts of the test above.
  const Case cases[] = {{KorDdSections::XZPlane, "XZ Plane", true},
                        {KorDdSections::XYPlane, "XY Plane", true},
                        {KorDdSections::WorkPlane, "Work Plane", true},
                        {static_cast<KorDdSections::SecPlaneType>(0), "Undefined", true}};
  for (const Case& c : cases) {
    KorDdSections o;
    o.set_sec_plane_type(c.type);
    const std::string dump = dump_of(o);
    // The search text includes the indentation and the line end, so a longer or shorter plane name
    // does not count as a match. The whole dump is printed on failure.
    EXPECT_NE(dump.find(std::string("  section plane type     : ") + c.text + "\n"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("    range = [0, 0]\n") != std::string::npos, c.range_lines) << dump;
  }
  // Default axes are parallel: the y-axis line shows the kernel's answer.
  KorAssertionRecorder hook;
  KorDdSections plane_system;
  // Switching the system is enough: both axes still hold their default (0, 0, 1), so their product
  // is the zero vector.
  plane_system.set_system(KorDdSections::SystemPlane);
  const std::string dump = dump_of(plane_system);
  EXPECT_NE(dump.find("  coordinate system      : Plane\n"
                      "    z-axis of coordinate system:\n"
                      "    Kor3dDirection (0, 0, 1)\n"
                      "    x-axis of coordinate system:\n"
                      "    Kor3dDirection (0, 0, 1)\n"
                      "    y-axis of coordinate system:\n"
                      "    Kor3dDirection (0, 0, 0)\n"
                      "  section planes         : \n"),
            std::string::npos)
      << dump;
  // Exactly one record is expected, so the dump computes the y-axis once. A second evaluation, for
  // example an extra call of get_y_axis(), would raise the count to two.
  EXPECT_EQ(hook.count_of("kor3ddirection", 31), 1u);
}

// No line here is conditional, so two rows suffice: the defaults, and changed values with the
// base's line and an indentation.
TEST(KorDdDump, SSI) {
  run({
      {"defaults", with<KorDdSSI>(), 2, 0,
       "KorDdSSI\n"
       "  same point tolerance   : 0.01\n"
       "  ssi associative to\n"
       "     objects         ? 1\n"},
      {"custom, level 3, indented", custom<KorDdSSI>(), 3, 2,
       "  KorDdSSI\n"
       "    same point tolerance   : 0.125\n"
       "    ssi associative to\n"
       "       objects         ? 0\n"
       "    KorDdDiagnosis\n"},
  });
}

TEST(KorDdDump, LevelOneOrBelowWritesNothingForAnyClass) {
  // The custom objects are used because they open many of the conditional lines; a line written
  // without regard to the level would be more likely to show than with the defaults. A new
  // settings class has to be added to this list to be covered.
  const std::vector<std::function<std::unique_ptr<KorDdDiagnosis>()>> makers = {
      custom<KorDdAngle>(),     custom<KorDdClearance>(), custom<KorDdCurvature>(),      custom<KorDdDeviation>(),
      custom<KorDdDistance>(),  custom<KorDdHighlight>(), custom<KorDdInflectionline>(), custom<KorDdLevelling>(),
      custom<KorDdMatching>(),  custom<KorDdNormals>(),   custom<KorDdReflection>(),     custom<KorDdSections>(),
      custom<KorDdSplitline>(), custom<KorDdSSI>()};
  for (const auto& make : makers) {
    const std::unique_ptr<KorDdDiagnosis> object = make();
    // Covers the limit 1, zero and a negative level. The indentation of 3 makes stray blanks
    // visible too, since the text has to be completely empty. The class name is added to the
    // message because there is no trace text here.
    for (KorDebug level : {-5, 0, 1}) EXPECT_EQ(dump_of(*object, level, 3), "") << object->class_name().c_str();
  }
}

}  // namespace
