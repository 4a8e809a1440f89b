// KorBtOperator: the base of the kernel's topology operators, a geometry
// operator that records in a borrowed dependency recorder which results it
// made from which inputs (source -> target), and KorBtErr, the topology error
// numbers carried by a KorResult.
//
// Error numbers travel in the result's message: a result made by
// KorBtErr::make_result(code, number, text) reads "KorBt error <number>: <text>"
// and error_number gives the number back (0 for a result without one).
#pragma once

#include <string>

#include "KorGtOperator.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"
#include "KorString.h"

class KorObject;
class KorObjectDependency;

struct KOR_OPERATORS_API KorBtErr {
  // Error numbers of the topology operators.
  enum Number : int {
    NoError = 0,
    NoInput = 1,         // an input the operation needs is missing
    InvalidInput = 2,    // an input is invalid or of the wrong kind
    BadSetting = 3,      // a setting is out of its range
    GeometryFailed = 4,  // a geometric step failed (offset, fit, intersection)
    TopologyFailed = 5,  // the result topology could not be built
    NoOperator = 6,      // there is no operator to run
    NotSupported = 7,    // the input layout or quality is not handled
    ResultRefused = 8,   // the result would fold, collapse or leave model space
  };
  // A result with the code (0 normal, 1 warning, 2 error; others as
  // KorResult::set_code) carrying the number and the text.
  static KorResult make_result(int code, int number, const KorString& text = KorString());
  static KorResult make_result(int code, int number, const std::string& text) {
    return make_result(code, number, KorString(text));
  }
  static KorResult make_result(int code, int number, const char* text) {
    return make_result(code, number, KorString(text));
  }
  // The number a result carries; 0 when it carries none.
  static int error_number(const KorResult& result);
};

class KOR_OPERATORS_API KorBtOperator : public KorGtOperator {
 public:
  using KorGtOperator::KorGtOperator;
  KorBtOperator() = default;
  ~KorBtOperator() override = default;

  // The recorder runs record into (not owned; null: none). The global offset
  // hands its recorder with set_object_dependency, the same slot.
  void set_dependency_recorder(KorObjectDependency* recorder) { recorder_ = recorder; }
  void set_object_dependency(KorObjectDependency* recorder) { recorder_ = recorder; }
  KorObjectDependency* get_dependency_recorder() const { return recorder_; }

 protected:
  // One record source -> target of the type (KorObjectDependency::Type) when a
  // recorder is bound; a new separator opens each run (begin_recording).
  void begin_recording() const;
  void record(const KorObject* source, const KorObject* target, int type) const;

 private:
  KorObjectDependency* recorder_ = nullptr;
};
