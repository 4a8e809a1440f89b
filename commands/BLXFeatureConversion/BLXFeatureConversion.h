// The conversion of a feature of an older kind into one of a newer kind: the
// old feature makes the new one (BLXIConvertToNewFeature), which takes the old
// one's place among its father's children and in the procedural view and is
// updated; then either the replace launcher re-routes the users of the old
// feature's sub-elements, or the new feature is opened for editing and the old
// one deleted. Users of the old feature that cannot follow are warned about.
#pragma once

#include "BLXFeatureConversionExport.h"
#include "BLXIAttributeAccess.h"
#include "DRXBaseUnknown.h"

struct DRXPathElement;
using DRXISpecObject_var = DRXBaseUnknown_var;

class BLX_FEATURE_CONVERSION_API BLXFeatureConversion {
 public:
  // The key is not owned and must outlive the conversion.
  BLXFeatureConversion(const DRXBaseUnknown_var& feature, const GUID* newFeatureKey);
  virtual ~BLXFeatureConversion();
  BLXFeatureConversion(const BLXFeatureConversion&) = delete;
  BLXFeatureConversion& operator=(const BLXFeatureConversion&) = delete;

  // Runs the conversion: the status of the instantiation and placement,
  // negative when the new feature could not be made or placed. Once a
  // conversion succeeded, a further call changes nothing and answers S_FALSE.
  HRESULT Convert();

  const DRXISpecObject_var& GetOldFeature() const noexcept { return oldFeature_; }
  const DRXISpecObject_var& GetNewFeature() const noexcept { return newFeature_; }

 private:
  DRXISpecObject_var oldFeature_;
  DRXISpecObject_var newFeature_;
  const GUID* newFeatureKey_;
  bool converted_ = false;
};

// Whether more than one object outside the feature and its results uses them.
BLX_FEATURE_CONVERSION_API bool HasOutsideUsers(const DRXBaseUnknown_var& feature);
// Deletes the feature (its father lets go of it, then it is removed) and
// clears the handle; nothing for a null handle.
BLX_FEATURE_CONVERSION_API void DeleteFeature(DRXBaseUnknown_var& feature);
// The feature's path under the current editor's active path (owned by the
// caller), or null.
BLX_FEATURE_CONVERSION_API DRXPathElement* GetEditPath(const DRXBaseUnknown_var& feature);
// Opens the feature for editing; warns when no edition starts.
BLX_FEATURE_CONVERSION_API void EditFeature(const DRXBaseUnknown_var& feature);
