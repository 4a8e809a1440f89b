// Construction, copying and cloning of the diagnosis settings classes.
#include "KorDdAll.h"

// ---- KorDdDiagnosis

KorDdDiagnosis& KorDdDiagnosis::operator=(const KorDdDiagnosis& other) {
  // Every derived assignment ends up here, which is how the KorObject part gets assigned. There is
  // no settings member at this level and no test for self-assignment, so KorObject's operator also
  // sees an object assigned to itself.
  KorObject::operator=(other);
  return *this;
}
KorDdDiagnosis::~KorDdDiagnosis() = default;
// Returns a new object and keeps no pointer to it, so releasing it is up to the caller. Each
// derived class overrides this; one that did not would be cloned as a bare KorDdDiagnosis, without
// its settings.
KorDynObj* KorDdDiagnosis::clone() const {
  return new KorDdDiagnosis(*this);
}

// ---- KorDdAngle

KorDdAngle::KorDdAngle() = default;
// The base has to be named in the initialiser list: a hand-written copy constructor that omits it
// would default-construct the base and lose its state. The settings travel as the single member
// s_, so a field added there needs no change here.
KorDdAngle::KorDdAngle(const KorDdAngle& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdAngle& KorDdAngle::operator=(const KorDdAngle& other) {
  // The check covers the settings only. On self-assignment s_ is left alone, while the base
  // assignment below still runs. The classes with an s_ member all follow this pattern.
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdAngle::~KorDdAngle() = default;
// The static type is KorDynObj*, although the object is a full KorDdAngle, so a caller that wants
// the settings has to cast the result back.
KorDynObj* KorDdAngle::clone() const {
  return new KorDdAngle(*this);
}

// ---- KorDdClearance

KorDdClearance::KorDdClearance() = default;
// The settings include the discrete section planes, so copying s_ copies that collection along
// with the numbers and flags, by the collection's own copy rules.
KorDdClearance::KorDdClearance(const KorDdClearance& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdClearance& KorDdClearance::operator=(const KorDdClearance& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdClearance::~KorDdClearance() = default;
KorDynObj* KorDdClearance::clone() const {
  return new KorDdClearance(*this);
}

// ---- KorDdCurvature

KorDdCurvature::KorDdCurvature() = default;
KorDdCurvature::KorDdCurvature(const KorDdCurvature& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdCurvature& KorDdCurvature::operator=(const KorDdCurvature& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdCurvature::~KorDdCurvature() = default;
KorDynObj* KorDdCurvature::clone() const {
  return new KorDdCurvature(*this);
}

// ---- KorDdDeviation

KorDdDeviation::KorDdDeviation() = default;
KorDdDeviation::KorDdDeviation(const KorDdDeviation& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdDeviation& KorDdDeviation::operator=(const KorDdDeviation& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdDeviation::~KorDdDeviation() = default;
KorDynObj* KorDdDeviation::clone() const {
  return new KorDdDeviation(*this);
}

// ---- KorDdDistance

KorDdDistance::KorDdDistance() = default;
// This class has no settings member, so the base is all there is to copy. A first setting added
// here has to be carried over in this constructor and in the assignment below.
KorDdDistance::KorDdDistance(const KorDdDistance& other) : KorDdDiagnosis(other) {}
// Needs no check for self-assignment, as there is no member of its own to protect.
KorDdDistance& KorDdDistance::operator=(const KorDdDistance& other) {
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdDistance::~KorDdDistance() = default;
KorDynObj* KorDdDistance::clone() const {
  return new KorDdDistance(*this);
}

// ---- KorDdHighlight

KorDdHighlight::KorDdHighlight() = default;
KorDdHighlight::KorDdHighlight(const KorDdHighlight& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdHighlight& KorDdHighlight::operator=(const KorDdHighlight& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdHighlight::~KorDdHighlight() = default;
KorDynObj* KorDdHighlight::clone() const {
  return new KorDdHighlight(*this);
}

// ---- KorDdInflectionline

KorDdInflectionline::KorDdInflectionline() = default;
KorDdInflectionline::KorDdInflectionline(const KorDdInflectionline& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdInflectionline& KorDdInflectionline::operator=(const KorDdInflectionline& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdInflectionline::~KorDdInflectionline() = default;
KorDynObj* KorDdInflectionline::clone() const {
  return new KorDdInflectionline(*this);
}

// ---- KorDdLevelling

KorDdLevelling::KorDdLevelling() = default;
KorDdLevelling::KorDdLevelling(const KorDdLevelling& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdLevelling& KorDdLevelling::operator=(const KorDdLevelling& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdLevelling::~KorDdLevelling() = default;
KorDynObj* KorDdLevelling::clone() const {
  return new KorDdLevelling(*this);
}

// ---- KorDdMatching

KorDdMatching::KorDdMatching() = default;
KorDdMatching::KorDdMatching(const KorDdMatching& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdMatching& KorDdMatching::operator=(const KorDdMatching& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdMatching::~KorDdMatching() = default;
KorDynObj* KorDdMatching::clone() const {
  return new KorDdMatching(*this);
}

// ---- KorDdNormals

KorDdNormals::KorDdNormals() = default;
KorDdNormals::KorDdNormals(const KorDdNormals& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdNormals& KorDdNormals::operator=(const KorDdNormals& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdNormals::~KorDdNormals() = default;
KorDynObj* KorDdNormals::clone() const {
  return new KorDdNormals(*this);
}

// ---- KorDdReflection

KorDdReflection::KorDdReflection() = default;
KorDdReflection::KorDdReflection(const KorDdReflection& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdReflection& KorDdReflection::operator=(const KorDdReflection& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdReflection::~KorDdReflection() = default;
KorDynObj* KorDdReflection::clone() const {
  return new KorDdReflection(*this);
}

// ---- KorDdSections

KorDdSections::KorDdSections() = default;
// The y-axis needs no copying: get_y_axis() derives it from the z- and x-axes, which are copied
// with s_.
KorDdSections::KorDdSections(const KorDdSections& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdSections& KorDdSections::operator=(const KorDdSections& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdSections::~KorDdSections() = default;
KorDynObj* KorDdSections::clone() const {
  return new KorDdSections(*this);
}

// ---- KorDdSplitline

KorDdSplitline::KorDdSplitline() = default;
KorDdSplitline::KorDdSplitline(const KorDdSplitline& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdSplitline& KorDdSplitline::operator=(const KorDdSplitline& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdSplitline::~KorDdSplitline() = default;
KorDynObj* KorDdSplitline::clone() const {
  return new KorDdSplitline(*this);
}

// ---- KorDdSections (computed axis)

Kor3dDirection KorDdSections::get_y_axis() {
  // The order of the factors matters: z times x gives the right-handed y-axis, for example (0, 0,
  // 1) with (1, 0, 0) gives (0, 1, 0), while x times z would point the opposite way. The sections
  // dump uses the same expression, so change both together.
  const Kor3dVector y = s_.z_axis * s_.x_axis;
  // Turns the product into a direction. The product has length one only if the axes are
  // perpendicular, and for parallel axes, such as the defaults, it is the zero vector; the dump
  // tests expect (0, 0, 0) and a recorded assertion in that case.
  return y.direction();
}

// ---- KorDdSSI

KorDdSSI::KorDdSSI() = default;
KorDdSSI::KorDdSSI(const KorDdSSI& other) : KorDdDiagnosis(other), s_(other.s_) {}
KorDdSSI& KorDdSSI::operator=(const KorDdSSI& other) {
  if (this != &other) s_ = other.s_;
  KorDdDiagnosis::operator=(other);
  return *this;
}
KorDdSSI::~KorDdSSI() = default;
KorDynObj* KorDdSSI::clone() const {
  return new KorDdSSI(*this);
}
