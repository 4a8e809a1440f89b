// KorUtlOperatorFactory: one reflected kernel operator with its reflection,
// its options as typed parameters with labels, and its model tolerances (3)
// and approximation options (27) as two further parameter lists. A driver
// creates an operator by its id (or from a saved-operator file), or wraps an
// operator of its own; changes parameters; writes them back with configure;
// runs the operator through the factory; and saves it with its settings and
// input model to a saved-operator file.
//
// Saved-operator files (exchange format, written and read by KorXUtilities):
// text blocks "ApproximationOptions", the operator id (no lines),
// "ModelTolerances" and "Parameter" (one line per option), then the input
// model's entities. Automatic names: the repository folder, "/", the id, "_"
// and a process-wide counter (1, 2, ... in a process, shared by all
// factories). The default repository folder is "." (the working directory).
// While a file is written or read the numeric locale is "C"; the locale in
// force before is restored.
//
// Results: code 0 ok; code 2 with a message for an id that is neither
// registered nor a readable saved-operator file, a save without operator or
// to a path that cannot be opened, a file naming no registered operator or
// more than one operator, and a failed read. The first failure of a read
// stays the result. Soft assertions carry the stem utl_operatorfactory (the
// option transfers utl_operatorreflection).
//
// Ownership: the factory owns its reflection, the parameters of its three
// lists, the dependency recorder it hands to a topology operator, the input
// model read from a file and the operator when it created it; an operator
// given with set_operator stays the caller's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BLIXutlExport.h"
#include "KorArray.h"
#include "KorGtOperator.h"
#include "KorResult.h"
#include "KorString.h"

class KorBrContainer;
class KorBrTopologicalObjDependency;
class KorUtlOperatorReflection;
class KorUtlParameter;

// Operator creator: with create false it sets `id` to its operator id and
// returns true. With create true `reflection` must be null on entry (soft
// assertion otherwise; it is set to null). With `op` null and `id` its
// operator id it makes a new operator with its default settings and a
// reflection over it; with `op` of its operator class it sets `id` and makes
// a reflection over `op` (not owned). Otherwise it returns false.
using KorUtlOperatorCreator = bool (*)(KorString& id, KorGtOperator*& op, KorUtlOperatorReflection*& reflection,
                                       bool create);

// Registration object: constructing one appends the creator to the process-
// wide operator registry (kept in order, never shortened).
class BLIX_UTL_API KorUtlOperatorFactoryClass {
 public:
  explicit KorUtlOperatorFactoryClass(KorUtlOperatorCreator creator);
  KorUtlOperatorFactoryClass(const KorUtlOperatorFactoryClass&) = delete;
  KorUtlOperatorFactoryClass& operator=(const KorUtlOperatorFactoryClass& other) {
    creator_ = other.creator_;
    return *this;
  }
  ~KorUtlOperatorFactoryClass() {}

  // The registered creators, in registration order (for inspection).
  static std::size_t n_creators();
  static KorUtlOperatorCreator creator_at(std::size_t index);

 private:
  KorUtlOperatorCreator creator_;
};

class BLIX_UTL_API KorUtlOperatorFactory : public KorGtOperator {
 public:
  KorUtlOperatorFactory();
  KorUtlOperatorFactory(const KorUtlOperatorFactory&) = delete;
  KorUtlOperatorFactory& operator=(const KorUtlOperatorFactory&) = delete;
  ~KorUtlOperatorFactory() override;

  KorGtOperator* get_operator() const { return operator_; }
  const KorString& operator_id() const { return operator_id_; }
  void set_repository_path(KorString path) { repository_path_ = static_cast<KorString&&>(path); }
  const KorString& get_repository_path() const { return repository_path_; }

  // Wraps the caller's operator (it stays the caller's and must outlive its
  // use here); an operator no creator knows leaves the factory empty.
  void set_operator(KorGtOperator* op);
  // Creates the operator registered under `id`, or recreates the operator
  // saved in the file `id` of the repository folder.
  virtual KorResult create_instance(KorString id);
  // Writes the three parameter lists into the operator. Options that refer to
  // a model entity that is not resolved are skipped (they would take the
  // operator's input away).
  void configure();
  KorResult perform_operation() override;
  KorResult get_input_model(KorBrContainer* container) const override;
  KorResult get_result_model(KorBrContainer* container) const override;
  void clear() override;

  virtual std::size_t n_options() const { return options_.size(); }
  virtual KorUtlParameter* option(std::size_t index) const { return options_[index]; }
  virtual const KorString& option_label(std::size_t index) const { return option_labels_[index]; }
  // Whether every model reference among the options is resolved.
  virtual bool is_ready() const;

  const KorArray<KorUtlParameter*>& options() const { return options_; }
  const KorArray<KorUtlParameter*>& model_tolerance_parameters() const { return model_tolerance_parameters_; }
  const KorArray<KorUtlParameter*>& approximation_parameters() const { return approximation_parameters_; }
  KorBrTopologicalObjDependency* dependency_recorder() const { return dependency_recorder_; }
  // The input model read from a saved-operator file (owned), or null.
  KorBrContainer* input_model() const { return input_model_; }

  void get_operator_ids(KorArray<KorString>& ids) const;
  void get_factory_log(KorArray<KorString>& log) const { log = factory_log_; }

  // Saves to `path` / under the next automatic name; `lines` is not used.
  KorResult save_operator(KorString path, const KorArray<KorString>* lines);
  KorResult save_operator(const KorArray<KorString>* lines);
  // The path of the last automatic save (empty before one).
  const KorString& last_saved_path() const { return last_saved_path_; }

 private:
  bool lookup(const KorString& id);
  void fill_labels();
  KorResult read_saved_operator(const KorString& id, bool& options_read, bool& tolerances_read,
                                bool& approximation_read, bool& ended);

  KorString repository_path_;
  bool owns_operator_ = false;
  KorGtOperator* operator_ = nullptr;
  KorUtlOperatorReflection* reflection_ = nullptr;
  KorString operator_id_;
  KorArray<KorUtlParameter*> options_;
  KorArray<KorUtlParameter*> model_tolerance_parameters_;
  KorArray<KorUtlParameter*> approximation_parameters_;
  KorArray<KorString> option_labels_;
  KorBrTopologicalObjDependency* dependency_recorder_ = nullptr;
  KorBrContainer* input_model_ = nullptr;
  KorArray<KorString> factory_log_;
  KorString last_saved_path_;

  static std::uint64_t n_saved_;
};

// Writes the parameters into the operator through its reflection, one
// set_option per parameter; the first failure is the result (reported once).
// `log` is emptied. Without a reflection: success.
BLIX_UTL_API KorResult KorUtl_set_operator_options(KorUtlOperatorReflection* reflection,
                                                   const KorArray<KorUtlParameter*>& parameters,
                                                   KorArray<KorString>& log);
// Reads every option into new parameters appended to `parameters` (emptied
// first, its pointers dropped, not deleted); the caller owns them.
BLIX_UTL_API KorResult KorUtl_get_operator_options(const KorUtlOperatorReflection* reflection,
                                                   KorArray<KorUtlParameter*>& parameters, KorArray<KorString>& log);
