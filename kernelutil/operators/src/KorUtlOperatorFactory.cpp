// The operator factory: the registry of operator creators, creating and
// wrapping operators, the option transfers, and saved-operator files.
#include "KorUtlOperatorFactory.h"

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrContainer.h"
#include "KorBtOperator.h"
#include "KorMap.h"
#include "KorObjectDependency.h"
#include "KorUtlModelParameter.h"
#include "KorUtlOperatorReflection.h"
#include "KorUtlParameter.h"
#include "KorUtlSettingsParameters.h"
#include "KorXUtilities.h"

namespace {
// Turns an operator id, a saved file or a caller's operator into a ready wrapper: the operator, a
// reflection that gives its options by name, and three parameter lists (options, model tolerances,
// approximation options). Static registration objects fill one process-wide registry, and lookup()
// tries its creators in order. create_instance() asks the registry first and then treats the id as
// a file name in the repository folder. The lists are copies of the operator's settings, so edits
// reach the operator only through configure(), which has to run before perform_operation(). Saving
// writes the operator's input model together with the lists, in the layout that
// read_saved_operator() expects.
const char* const kOperatorFactorySource = "blixutl.m/src/utl_operatorfactory";
const char* const kReflectionSource = "blixutl.m/src/utl_operatorreflection";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoOperatorCreated = 212;
constexpr int kAtConfigureFailed = 247;
constexpr int kAtRunNotReady = 268;
constexpr int kAtSaveWriteFailed = 331;
constexpr int kAtReadFailed = 402;
constexpr int kAtReferenceUnresolved = 437;
constexpr int kAtGetOptionFailed = 118;
constexpr int kAtSetOptionFailed = 142;

// The operator registry: created by the first registration, never shortened
// or freed.
std::vector<KorUtlOperatorCreator>& operator_registry() {
  // A function-local static exists from its first use, so registration objects in other
  // translation units can add to it during static initialization, whatever order the units start
  // in. The vector is held by pointer so that no destructor runs at exit.
  static auto* creators = new std::vector<KorUtlOperatorCreator>();
  return *creators;
}

// Keeps the first failure: a later result replaces an ok one only.
void keep_first_failure(KorResult& result, const KorResult& next) {
  if (!result.failed()) result = next;
}

KorResult failure(const std::string& text) {
  return KorResult::failure(KorString(text));
}

// Switches the numeric locale to "C" for its lifetime.
class NumericLocaleC {
 public:
  NumericLocaleC() {
    // Passing null only queries the locale. The returned text may be overwritten by the next
    // setlocale call, so it is copied into saved_ before the switch. The locale belongs to the
    // whole process, so keep the lifetime of this object short.
    const char* now = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = now ? now : "C";
    std::setlocale(LC_NUMERIC, "C");
  }
  ~NumericLocaleC() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  NumericLocaleC(const NumericLocaleC&) = delete;
  NumericLocaleC& operator=(const NumericLocaleC&) = delete;

 private:
  std::string saved_;
};

// The arrays hold owning pointers and set_size(0) frees no parameter, so the entries are deleted
// first. Null entries are allowed.
void delete_parameters(KorArray<KorUtlParameter*>& parameters) {
  for (KorUtlParameter* p : parameters) delete p;
  parameters.set_size(0);
}

bool is_folder(const char* path) {
  // A failing stat, for example on a path that does not exist, counts as no folder; the fopen that
  // follows then deals with it.
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool contains(const KorString& text, const char* part) {
  return std::string(text.c_str()).find(part) != std::string::npos;
}
}  // namespace

// One counter serves all factories of the process. It is raised before use, so the first automatic
// file name ends in "_1".
std::uint64_t KorUtlOperatorFactory::n_saved_ = 0;

// ---------------------------------------------------------------- registry

KorUtlOperatorFactoryClass::KorUtlOperatorFactoryClass(KorUtlOperatorCreator creator) : creator_(creator) {
  // The position in the registry is the order in which lookup(), set_operator() and
  // get_operator_ids() visit the creators.
  operator_registry().push_back(creator);
}

std::size_t KorUtlOperatorFactoryClass::n_creators() {
  return operator_registry().size();
}

KorUtlOperatorCreator KorUtlOperatorFactoryClass::creator_at(std::size_t index) {
  // An index at or beyond n_creators() gives null, not a failure.
  return index < operator_registry().size() ? operator_registry()[index] : nullptr;
}

// ---------------------------------------------------------------- option transfers

KorResult KorUtl_get_operator_options(const KorUtlOperatorReflection* reflection,
                                      KorArray<KorUtlParameter*>& parameters, KorArray<KorString>& log) {
  // Emptying the array deletes nothing: the caller must have freed the earlier parameters, as
  // clear() does for the factory's own lists. The new parameters belong to the caller.
  parameters.set_size(0);
  log.set_size(0);
  if (!reflection) return KorResult();
  KorResult result;
  for (std::size_t i = 0; i < reflection->n_options(); ++i) {
    // Must be null for each call, because KorUtlReflectionFrame reports a soft assertion when the
    // variable already holds a parameter.
    KorUtlParameter* p = nullptr;
    const KorResult r = reflection->get_option(i, p);
    // Only the first failure is reported and returned, but the loop goes on, so the options behind
    // a failing one are still read.
    if (r.failed() && !result.failed()) {
      qrt_soft_assertion(kReflectionSource, kAtGetOptionFailed);
      result = r;
    }
    // Options without a parameter leave no gap, so a position in the list need not equal the
    // option index. With options 0, 1 and 2 where 1 gives null, option 2 lands at position 1. Find
    // options by name.
    if (p) parameters.append(p);
  }
  return result;
}

KorResult KorUtl_set_operator_options(KorUtlOperatorReflection* reflection,
                                      const KorArray<KorUtlParameter*>& parameters, KorArray<KorString>& log) {
  log.set_size(0);
  if (!reflection) return KorResult();
  KorResult result;
  for (const KorUtlParameter* p : parameters) {
    // Every parameter is offered, even after a failure. Reflections built on KorUtlReflectionFrame
    // answer an unknown name or a wrong class with a soft assertion and an ok result, so an ok
    // result here does not prove that each option was taken over.
    const KorResult r = reflection->set_option(p);
    if (r.failed() && !result.failed()) {
      qrt_soft_assertion(kReflectionSource, kAtSetOptionFailed);
      result = r;
    }
  }
  return result;
}

// ---------------------------------------------------------------- factory

KorUtlOperatorFactory::KorUtlOperatorFactory()
    : KorGtOperator(0.02, 0.026, 0.1, static_cast<KorGt::OperatorMode>(0), 0.02, 7, 0.2,
                    static_cast<KorCg::TransitionQuality>(5), Kor3dResObj::same_point_tol()),
      repository_path_(".") {}

KorUtlOperatorFactory::~KorUtlOperatorFactory() {
  // clear() leaves input_model_ alone, so the model outlives a change of operator and has to be
  // destroyed separately here.
  clear();
  KorBr_destroy_container(input_model_);
}

void KorUtlOperatorFactory::clear() {
  // An operator given to set_operator() stays with its caller; only one made by create_instance()
  // is deleted. It goes before dependency_recorder_ below, because a topological operator still
  // holds a pointer to that recorder.
  if (operator_ && owns_operator_) delete operator_;
  delete reflection_;
  operator_ = nullptr;
  reflection_ = nullptr;
  owns_operator_ = false;
  operator_id_ = "empty operator";
  delete_parameters(options_);
  delete_parameters(model_tolerance_parameters_);
  delete_parameters(approximation_parameters_);
  option_labels_.set_size(0);
  delete dependency_recorder_;
  dependency_recorder_ = nullptr;
  factory_log_.set_size(0);
}

bool KorUtlOperatorFactory::lookup(const KorString& id) {
  // The pointers are dropped without a delete, so call this only when both are already null, after
  // clear() or after a lookup that returned false.
  operator_ = nullptr;
  reflection_ = nullptr;
  for (KorUtlOperatorCreator creator : operator_registry()) {
    // Creators take the id by non-const reference and may write to it, so each one gets a fresh
    // copy of the id asked for.
    KorString asked = id;
    creator(asked, operator_, reflection_, true);
    // Success needs both objects. Half a result is deleted and reset below, because a creator that
    // finds a non-null operator would test that operator's class instead of comparing ids.
    if (operator_ && reflection_) return true;
    delete operator_;
    delete reflection_;
    operator_ = nullptr;
    reflection_ = nullptr;
  }
  return false;
}

void KorUtlOperatorFactory::fill_labels() {
  // Labels run parallel to options_: label i belongs to parameter i. They are looked up by name
  // because the list may have gaps closed or come from a file in another order. A name outside the
  // option table gets the label "UnknownOption". reflection_ must be set when options_ has
  // entries.
  option_labels_.set_size(options_.size());
  for (std::size_t i = 0; i < options_.size(); ++i)
    if (options_[i]) reflection_->option_label(options_[i]->name(), option_labels_[i]);
}

void KorUtlOperatorFactory::set_operator(KorGtOperator* op) {
  // The former operator is released even when op is null or no creator recognizes it; the factory
  // is then left in its empty state.
  clear();
  if (!op || operator_registry().empty()) return;
  KorString id;
  for (KorUtlOperatorCreator creator : operator_registry()) {
    // With a non-null operator the creator tests its class by dynamic_cast and writes its own id
    // on a match. A derived class matches too, so the first fitting creator in registry order
    // wins. The copy is needed because the creator takes the pointer by reference.
    KorGtOperator* given = op;
    creator(id, given, reflection_, true);
    if (reflection_) break;
  }
  if (!reflection_) return;
  operator_ = op;
  owns_operator_ = false;
  operator_id_ = id;
  KorArray<KorString> scratch;
  KorUtl_get_operator_options(reflection_, options_, scratch);
  fill_labels();
  // The cast to one base class selects the overload: the same function name converts approximation
  // options here and model tolerances on the next line.
  KorUtl_convert_parameter(static_cast<const KorGtApproximationOptions*>(operator_), approximation_parameters_);
  KorUtl_convert_parameter(static_cast<const KorGtModelTolerances*>(operator_), model_tolerance_parameters_);
}

KorResult KorUtlOperatorFactory::create_instance(KorString id) {
  // From here on the lists are empty and the pointers null, which lookup() and the conversions
  // below rely on.
  clear();
  KorResult result;
  // Each flag records that a list came from the file. Such a list is kept below instead of being
  // refilled from the operator.
  bool options_read = false, tolerances_read = false, approximation_read = false, ended = false;
  if (lookup(id)) {
    operator_id_ = id;
  } else {
    result = read_saved_operator(id, options_read, tolerances_read, approximation_read, ended);
    // Set when no file could be opened, or when the file names several operators or an
    // unregistered one. A failure while reading the container does not end the call: if the header
    // still names one operator, that operator is set up and the failure is returned with it.
    if (ended) return result;
  }
  if (!operator_ || !reflection_) qrt_soft_assertion(kOperatorFactorySource, kAtNoOperatorCreated);
  // Ownership starts only here; lookup() does not set it. With a null operator the flag has no
  // effect, since clear() tests the pointer as well.
  owns_operator_ = true;
  if (operator_ && reflection_) {
    // A failure from reading the file takes precedence over one from reading the options.
    if (!options_read) keep_first_failure(result, KorUtl_get_operator_options(reflection_, options_, factory_log_));
    fill_labels();
    if (!approximation_read)
      KorUtl_convert_parameter(static_cast<const KorGtApproximationOptions*>(operator_), approximation_parameters_);
    if (!tolerances_read)
      KorUtl_convert_parameter(static_cast<const KorGtModelTolerances*>(operator_), model_tolerance_parameters_);
    // Only operators derived from KorBtOperator get a recorder. The factory owns it and deletes it
    // in clear(), after the operator. Operators wrapped by set_operator() get none from the
    // factory.
    if (KorBtOperator* topology = dynamic_cast<KorBtOperator*>(operator_)) {
      dependency_recorder_ = new KorBrTopologicalObjDependency();
      topology->set_dependency_recorder(dependency_recorder_);
    }
  } else if (!result.failed()) {
    // Reached when the file was read without failure but no header key contains "Operator". An
    // earlier failure would have kept its own text.
    result = failure("create_instance: the saved-operator file \"" + std::string(id.c_str()) + "\" names no operator");
  }
  return result;
}

KorResult KorUtlOperatorFactory::read_saved_operator(const KorString& id, bool& options_read, bool& tolerances_read,
                                                     bool& approximation_read, bool& ended) {
  // Uses the same folder and separator as the automatic save, so the last part of last_saved_path_
  // can be passed as the id while the repository path is unchanged.
  const std::string path = std::string(repository_path_.c_str()) + "/" + id.c_str();
  // Set in advance so that each early return below counts as final; it is taken back once the
  // operator question is settled.
  ended = true;
  // On POSIX systems fopen can succeed on a directory for reading, and only the later reads fail,
  // so folders are ruled out first.
  FILE* file = is_folder(path.c_str()) ? nullptr : std::fopen(path.c_str(), "rb");
  if (!file) {
    qrt_soft_assertion(kOperatorFactorySource, kAtNoOperatorCreated);
    return failure("create_instance: \"" + std::string(id.c_str()) +
                   "\" is no registered operator and no readable saved-operator file (" + path + ")");
  }
  KorResult result;
  KorMap<KorString, KorArray<KorString>> header;
  {
    // Numbers in the file use a decimal point. Under a locale with a decimal comma, C library
    // parsing of "0.02" would stop at the point and give 0. The enclosing block restores the
    // caller's locale as soon as the container has been read.
    NumericLocaleC c_locale;
    KorXUtilities::clear();
    KorBrContainer* read = nullptr;
    // The inputs come back as captured: no plane face is resized to the others.
    result = KorXUtilities::read_KorBrContainer(file, read, &header, false);
    // A file of text blocks alone holds no input model: that is no failure.
    if (result.failed() && !read && result.message().is_empty() && !header.empty()) result = KorResult();
    if (result.failed()) {
      qrt_soft_assertion(kOperatorFactorySource, kAtReadFailed);
      if (result.message().is_empty())
        result.set_message(KorString("create_instance: reading the saved-operator file " + path + " failed"));
    }
    // The factory takes ownership of the new container, even when reading also reported a failure.
    // The former model is destroyed only once there is a replacement.
    if (read) {
      KorBr_destroy_container(input_model_);
      input_model_ = read;
    }
    KorXUtilities::clear();
  }
  std::fclose(file);

  // The operator: the one key that contains "Operator".
  int n_operators = 0;
  // Counting comes before creating, so that the loop below calls lookup() at most once; a second
  // call would overwrite the pointers of the first operator.
  for (const auto& entry : header)
    if (contains(entry.first, "Operator")) ++n_operators;
  if (n_operators > 1) {
    clear();
    KorResult r = failure("create_instance: the saved-operator file \"" + std::string(id.c_str()) +
                          "\" names more than one operator");
    // A failure from reading the container stays the reported one, but the code is set to 2 in
    // either case.
    keep_first_failure(result, r);
    result.set_code(2);
    return result;
  }
  for (const auto& entry : header) {
    if (!contains(entry.first, "Operator")) continue;
    // Set before the lookup; if that fails, clear() puts the id back to "empty operator". The
    // message therefore takes the name from the header entry.
    operator_id_ = entry.first;
    if (!lookup(entry.first)) {
      clear();
      keep_first_failure(result, failure("create_instance: the saved-operator file names the operator \"" +
                                         std::string(entry.first.c_str()) + "\", which is not registered"));
      result.set_code(2);
      return result;
    }
  }

  // The file may still have named no operator. The settings are then read into the lists all the
  // same, and create_instance() reports the failure.
  ended = false;
  KorArray<KorString> log;
  for (const auto& entry : header) {
    const KorString& key = entry.first;
    if (contains(key, "Parameter")) {
      delete_parameters(options_);
      KorUtl_convert_parameter(entry.second, options_, log);
      for (KorUtlParameter* p : options_) {
        // References are resolved against the file's model before the options are written, because
        // set_option takes the entities out of the parameters. An unresolved reference is reported
        // but does not stop the reading.
        auto* reference = dynamic_cast<KorUtlModelReference*>(p);
        if (reference && !reference->resolve(input_model_))
          qrt_soft_assertion(kOperatorFactorySource, kAtReferenceUnresolved);
      }
      // Without an operator reflection_ is null and this call returns an ok result, while options_
      // keeps what was read.
      keep_first_failure(result, KorUtl_set_operator_options(reflection_, options_, factory_log_));
      options_read = true;
    } else if (contains(key, "ModelTolerances")) {
      delete_parameters(model_tolerance_parameters_);
      KorUtl_convert_parameter(entry.second, model_tolerance_parameters_, log);
      // The list is filled even without an operator; only the transfer into it needs one.
      if (operator_)
        KorUtl_convert_parameter(model_tolerance_parameters_, static_cast<KorGtModelTolerances*>(operator_));
      tolerances_read = true;
    } else if (contains(key, "ApproximationOptions")) {
      delete_parameters(approximation_parameters_);
      KorUtl_convert_parameter(entry.second, approximation_parameters_, log);
      if (operator_)
        KorUtl_convert_parameter(approximation_parameters_, static_cast<KorGtApproximationOptions*>(operator_));
      approximation_read = true;
    }
  }
  return result;
}

void KorUtlOperatorFactory::configure() {
  // Entity-less references would write null inputs and take the operator's
  // inputs away: only resolved references and settings are written.
  KorArray<KorUtlParameter*> writable;
  // writable borrows its pointers from options_ and must not delete them. Of five options with two
  // unresolved references, three are written and the operator keeps its present values for the
  // other two.
  for (KorUtlParameter* p : options_) {
    const auto* reference = dynamic_cast<const KorUtlModelReference*>(p);
    if (!reference || reference->is_resolved()) writable.append(p);
  }
  // The failure is only reported, since there is no return value, and the tolerances and
  // approximation options are still written. Without a reflection the call does nothing.
  if (KorUtl_set_operator_options(reflection_, writable, factory_log_).failed())
    qrt_soft_assertion(kOperatorFactorySource, kAtConfigureFailed);
  if (operator_) {
    KorUtl_convert_parameter(model_tolerance_parameters_, static_cast<KorGtModelTolerances*>(operator_));
    KorUtl_convert_parameter(approximation_parameters_, static_cast<KorGtApproximationOptions*>(operator_));
  }
}

KorResult KorUtlOperatorFactory::perform_operation() {
  if (!operator_) return KorBtErr::make_result(2, KorBtErr::NoOperator, "the factory holds no operator");
  // Unresolved references are reported but do not prevent the run. The lists are not transferred
  // here either; changes to them need configure() first.
  if (!is_ready()) qrt_soft_assertion(kOperatorFactorySource, kAtRunNotReady);
  return operator_->perform_operation();
}

KorResult KorUtlOperatorFactory::get_input_model(KorBrContainer* container) const {
  if (!container) return KorResult::failure("get_input_model: no container");
  // The operator's own inputs come first. The model read from a file is the fallback, for example
  // when the file named an unregistered operator and clear() left the factory without one. With
  // neither, the container stays untouched and the result is ok.
  if (operator_) return operator_->get_input_model(container);
  if (input_model_) return KorBr_copy_container_contents(input_model_, container);
  return KorResult();
}

KorResult KorUtlOperatorFactory::get_result_model(KorBrContainer* container) const {
  if (!container) return KorResult::failure("get_result_model: no container");
  // There is no fallback for results: without an operator the container stays unchanged and the
  // result is ok.
  if (operator_) return operator_->get_result_model(container);
  return KorResult();
}

bool KorUtlOperatorFactory::is_ready() const {
  for (const KorUtlParameter* p : options_) {
    const auto* reference = dynamic_cast<const KorUtlModelReference*>(p);
    // One unresolved reference is enough for false. Plain settings do not count, and an empty list
    // is ready, so true does not imply that there is an operator.
    if (reference && !reference->is_resolved()) return false;
  }
  return true;
}

void KorUtlOperatorFactory::get_operator_ids(KorArray<KorString>& ids) const {
  ids.set_size(0);
  for (KorUtlOperatorCreator creator : operator_registry()) {
    KorString id;
    KorGtOperator* op = nullptr;
    KorUtlOperatorReflection* reflection = nullptr;
    // With create false the creator only writes its id and builds nothing, so both pointers stay
    // null and there is nothing to delete.
    creator(id, op, reflection, false);
    ids.append(id);
  }
}

// ---------------------------------------------------------------- saved-operator files

KorResult KorUtlOperatorFactory::save_operator(KorString path, const KorArray<KorString>* /*lines*/) {
  if (!operator_)
    return failure("save_operator: the factory holds no operator (\"" + std::string(path.c_str()) + "\")");
  // Mode "wb" truncates an existing file at once, which is why the operator is tested first.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return failure("save_operator: \"" + std::string(path.c_str()) + "\" cannot be opened for writing");
  KorBtContainer model;
  operator_->get_input_model(&model);
  KorResult result;
  {
    // Covers the text conversion of the lists as well as the writing, so that numbers get a
    // decimal point under any locale of the caller.
    NumericLocaleC c_locale;
    KorMap<KorString, KorArray<KorString>> header;
    KorArray<KorString> log;
    // The key itself names the operator and its list stays empty. Reading finds it as the one key
    // containing "Operator", so an operator id must contain that word and no other header key may.
    header[operator_id_] = KorArray<KorString>();
    // The factory's lists are written, not the operator's current settings. A change made directly
    // on the operator is therefore absent from the file, while an edit of the lists is saved even
    // before configure().
    KorUtl_convert_parameter(model_tolerance_parameters_, header["ModelTolerances"], log);
    KorUtl_convert_parameter(approximation_parameters_, header["ApproximationOptions"], log);
    KorUtl_convert_parameter(options_, header["Parameter"], log);
    KorXUtilities::clear();
    result = KorXUtilities::write_KorBrContainer(file, &model, &header);
    KorXUtilities::clear();
    if (result.failed()) qrt_soft_assertion(kOperatorFactorySource, kAtSaveWriteFailed);
  }
  // Buffered data may reach the disk only at closing, so a full disk can first show here. fclose
  // stands first in the condition so that the file is closed after a failed write too.
  if (std::fclose(file) != 0 && !result.failed())
    result = failure("save_operator: writing \"" + std::string(path.c_str()) + "\" failed");
  return result;
}

KorResult KorUtlOperatorFactory::save_operator(const KorArray<KorString>* lines) {
  ++n_saved_;
  const std::string path =
      std::string(repository_path_.c_str()) + "/" + operator_id_.c_str() + "_" + std::to_string(n_saved_);
  // Set before writing, so it names the attempted path even when the save fails. The counter has
  // then moved on as well: a failed first save uses "_1" and the next one "_2".
  last_saved_path_ = KorString(path);
  return save_operator(KorString(path), lines);
}
