// Type identification, casts, copying and cloning of every diagnosis
// settings class, run once per class.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "KorDdTestSupport.h"

namespace {

// Every type name of the library.
const std::vector<const KorString*>& all_type_ids() {
  // These are addresses, not texts, because isA compares pointers. The list holds the 14 settings
  // classes plus KorDdDiagnosis. A new settings class has to be added here, to the KORDD_NAME
  // lines and to SettingsClasses, or the checks that use the missing list leave it out.
  static const std::vector<const KorString*> ids = {
      KorDdAngle::type_id(),     KorDdClearance::type_id(), KorDdCurvature::type_id(), KorDdDeviation::type_id(),
      KorDdDiagnosis::type_id(), KorDdDistance::type_id(),  KorDdHighlight::type_id(), KorDdInflectionline::type_id(),
      KorDdLevelling::type_id(), KorDdMatching::type_id(),  KorDdNormals::type_id(),   KorDdReflection::type_id(),
      KorDdSections::type_id(),  KorDdSplitline::type_id(), KorDdSSI::type_id(),
  };
  return ids;
}

// Declared but never defined in general form, so a class put into SettingsClasses without its
// KORDD_NAME line stops the build as soon as a test asks for its text.
template <class T>
struct Name;
// The # operator turns the macro argument into a string, so KORDD_NAME(KorDdSSI) yields
// "KorDdSSI". The expected name thus comes from the spelling in this source and not from the class
// under test.
#define KORDD_NAME(T)                       \
  template <>                               \
  struct Name<T> {                          \
    static constexpr const char* text = #T; \
  };
KORDD_NAME(KorDdAngle)
KORDD_NAME(KorDdClearance)
KORDD_NAME(KorDdCurvature)
KORDD_NAME(KorDdDeviation)
KORDD_NAME(KorDdDistance)
KORDD_NAME(KorDdHighlight)
KORDD_NAME(KorDdInflectionline)
KORDD_NAME(KorDdLevelling)
KORDD_NAME(KorDdMatching)
KORDD_NAME(KorDdNormals)
KORDD_NAME(KorDdReflection)
KORDD_NAME(KorDdSections)
KORDD_NAME(KorDdSplitline)
KORDD_NAME(KorDdSSI)
#undef KORDD_NAME

template <class T>
class KorDdEveryClass : public ::testing::Test {
 protected:
  // Builds a fresh object on every call with the same fixed settings, so two results can be
  // compared with each other by their dumps.
  static T custom() {
    T object;
    Custom<T>::apply(object);
    return object;
  }
};

using SettingsClasses = ::testing::Types<KorDdAngle, KorDdClearance, KorDdCurvature, KorDdDeviation, KorDdDistance,
                                         KorDdHighlight, KorDdInflectionline, KorDdLevelling, KorDdMatching,
                                         KorDdNormals, KorDdReflection, KorDdSections, KorDdSplitline, KorDdSSI>;
TYPED_TEST_SUITE(KorDdEveryClass, SettingsClasses);

TYPED_TEST(KorDdEveryClass, TypeNameAndIsA) {
  TypeParam object;
  EXPECT_EQ(object.class_name(), Name<TypeParam>::text);
  EXPECT_EQ(object.type(), TypeParam::type_id());
  // The line above compares the text; this one compares the address, which is what isA and cast
  // depend on.
  EXPECT_EQ(&object.class_name(), TypeParam::type_id());
  EXPECT_TRUE(object.isA(TypeParam::type_id()));
  EXPECT_TRUE(object.isA(KorDdDiagnosis::type_id()));
  EXPECT_TRUE(object.isA(KorObject::type_id()));
  EXPECT_TRUE(object.isA(KorDynObj::type_id()));
  // Own class and base class are skipped, which leaves 13 of the 15 names that must all be
  // refused.
  for (const KorString* other : all_type_ids()) {
    if (other != TypeParam::type_id() && other != KorDdDiagnosis::type_id()) {
      EXPECT_FALSE(object.isA(other)) << other->c_str();
    }
  }
  // Names are compared by address: a string with the same text is not it.
  const KorString same_text(Name<TypeParam>::text);
  EXPECT_FALSE(object.isA(&same_text));
  EXPECT_FALSE(object.isA(nullptr));
}

TYPED_TEST(KorDdEveryClass, Casts) {
  TypeParam object;
  // Going through the base pointer drops the static type, so the casts below have to find the
  // class at run time.
  KorDynObj* dyn = &object;
  const KorDynObj* const_dyn = &object;
  EXPECT_EQ(TypeParam::cast(dyn), &object);
  EXPECT_EQ(TypeParam::cast(const_dyn), &object);
  EXPECT_EQ(KorDdDiagnosis::cast(dyn), &object);
  EXPECT_EQ(KorDdDiagnosis::cast(const_dyn), &object);
  // The typed null pointers choose between the non-const and the const cast; both must hand null
  // through instead of asking it for its type.
  EXPECT_EQ(TypeParam::cast(static_cast<KorDynObj*>(nullptr)), nullptr);
  EXPECT_EQ(TypeParam::cast(static_cast<const KorDynObj*>(nullptr)), nullptr);
  // A plain base object is a KorDdDiagnosis but no TypeParam, so casting down must give null, not
  // a pointer of the wrong class.
  KorDdDiagnosis base;
  EXPECT_EQ(TypeParam::cast(static_cast<KorDynObj*>(&base)), nullptr);
  EXPECT_EQ(TypeParam::cast(static_cast<const KorDynObj*>(&base)), nullptr);
}

TYPED_TEST(KorDdEveryClass, CustomSettingsShowInTheDump) {
  // Custom<KorDdDistance>::apply sets nothing, so the custom and the default dump are equal and
  // the inequality in the other branch could not hold for this class.
  if constexpr (std::is_same_v<TypeParam, KorDdDistance>) {
    EXPECT_EQ(dump_of(this->custom()), "KorDdDistance\n");  // no settings of its own
  } else {
    // The copy, assignment and clone tests rest on this: if custom settings dumped like the
    // defaults, a copy that lost them all would still pass there.
    EXPECT_NE(dump_of(this->custom()), dump_of(TypeParam()));
  }
}

TYPED_TEST(KorDdEveryClass, CopyConstructorCopiesEverySetting) {
  const TypeParam source = this->custom();
  // Gives the source a non-zero reference count, so that the zero expected from the copy shows
  // that the count is not copied along with the settings.
  source.add_ref();
  const TypeParam copy(source);
  // Level 3 is used so that the line of the KorDdDiagnosis part is compared as well.
  EXPECT_EQ(dump_of(copy, 3), dump_of(source, 3));
  EXPECT_NE(copy.identity(), source.identity());
  EXPECT_EQ(copy.n_refs(), 0);
  source.remove_ref();
}

TYPED_TEST(KorDdEveryClass, AssignmentCopiesEverySettingAndKeepsTheIdentity) {
  const TypeParam source = this->custom();
  TypeParam target;
  // Has to be read before the assignment, since afterwards there would be nothing to compare the
  // identity with.
  const int identity = target.identity();
  TypeParam& result = (target = source);
  EXPECT_EQ(&result, &target);
  EXPECT_EQ(dump_of(target), dump_of(source));
  EXPECT_EQ(target.identity(), identity);

  const std::string before = dump_of(target);
  // Self-assignment through a reference. An operator that emptied a list such as the highlight
  // angles before copying it would lose the entries here.
  const TypeParam& alias = target;
  target = alias;
  EXPECT_EQ(dump_of(target), before);
}

TYPED_TEST(KorDdEveryClass, CloneIsAnIndependentObjectOfTheSameClass) {
  const TypeParam source = this->custom();
  // The caller owns the clone, and unique_ptr deletes it through the KorDynObj base pointer.
  std::unique_ptr<KorDynObj> clone(source.clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->type(), TypeParam::type_id());
  TypeParam* typed = TypeParam::cast(clone.get());
  // An ASSERT rather than an EXPECT, because the lines below dereference the pointer.
  ASSERT_NE(typed, nullptr);
  EXPECT_NE(typed, &source);
  EXPECT_EQ(dump_of(*typed), dump_of(source));
  // Resetting the clone leaves the source as it was.
  *typed = TypeParam();
  // Compared with a newly built object, so settings shared between clone and source would show up
  // as lost in the source.
  EXPECT_EQ(dump_of(source), dump_of(this->custom()));
}

TYPED_TEST(KorDdEveryClass, DumpFrameAtEachLevel) {
  const TypeParam object = this->custom();
  // Levels of 1 and below write nothing at all, not even the class name.
  EXPECT_EQ(dump_of(object, 1), "");
  EXPECT_EQ(dump_of(object, 0), "");
  EXPECT_EQ(dump_of(object, -1), "");
  const std::string level2 = dump_of(object, 2, 4);
  // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
  // test: four blanks of indent, the class name, a line end.
  EXPECT_EQ(level2.rfind(std::string("    ") + Name<TypeParam>::text + "\n", 0), 0u) << level2;
  // Level 3 appends the base class line, indented two deeper than the object: 4 + 2 = 6 blanks.
  // Levels above 3 add nothing more.
  EXPECT_EQ(dump_of(object, 3, 4), level2 + "      KorDdDiagnosis\n");
  EXPECT_EQ(dump_of(object, 5, 4), dump_of(object, 3, 4));
  // Every line ends.
  EXPECT_EQ(level2.back(), '\n');
}

// ---- KorDdDiagnosis itself

TEST(KorDdDiagnosisBase, ConcreteCopyableAndCloneable) {
  KorDdDiagnosis base;
  EXPECT_EQ(base.class_name(), "KorDdDiagnosis");
  EXPECT_TRUE(base.isA(KorDdDiagnosis::type_id()));
  EXPECT_TRUE(base.isA(KorObject::type_id()));
  EXPECT_FALSE(base.isA(KorDdSSI::type_id()));
  EXPECT_EQ(KorDdDiagnosis::cast(static_cast<KorDynObj*>(&base)), &base);
  std::unique_ptr<KorDynObj> clone(base.clone());
  EXPECT_NE(KorDdDiagnosis::cast(clone.get()), nullptr);
  EXPECT_EQ(clone->type(), KorDdDiagnosis::type_id());
  KorDdDiagnosis copy(base);
  copy = base;
  // Checked after the assignment on purpose: neither copying nor assigning may hand over the
  // identity.
  EXPECT_NE(copy.identity(), base.identity());
  const KorString name("x");
  EXPECT_EQ(base.get_interface(&name), nullptr);
}

TEST(KorDdDiagnosisBase, DumpIsOneLineAtEveryLevelAboveOne) {
  KorDdDiagnosis base;
  EXPECT_EQ(dump_of(base, 1), "");
  EXPECT_EQ(dump_of(base, 2), "KorDdDiagnosis\n");
  EXPECT_EQ(dump_of(base, 3, 2), "  KorDdDiagnosis\n");
  // The base class has no further part to list, so level 9 gives the same single line as level 2;
  // only the indent, here one blank, changes it.
  EXPECT_EQ(dump_of(base, 9, 1), " KorDdDiagnosis\n");
}

TEST(KorDdTypes, CastsBetweenSettingsClassesFail) {
  KorDdSSI ssi;
  EXPECT_EQ(KorDdSections::cast(static_cast<KorDynObj*>(&ssi)), nullptr);
  KorDdClearance clearance;
  EXPECT_FALSE(clearance.isA(KorDdAngle::type_id()));
  // These two classes take the same settings in apply_highlight_like, yet neither may pass for the
  // other in isA or cast.
  KorDdHighlight highlight;
  KorDdSplitline splitline;
  EXPECT_FALSE(highlight.isA(KorDdSplitline::type_id()));
  EXPECT_FALSE(splitline.isA(KorDdHighlight::type_id()));
  EXPECT_EQ(KorDdSplitline::cast(static_cast<KorDynObj*>(&highlight)), nullptr);
  EXPECT_EQ(KorDdHighlight::cast(static_cast<const KorDynObj*>(&splitline)), nullptr);
  KorObject* plain = &ssi;
  EXPECT_EQ(KorDdDiagnosis::cast(plain), &ssi);
}

}  // namespace
