// Shared helper of the command-definition tests.
#pragma once

#include <cstdlib>
#include <string>

// Puts an environment variable back as it was when the scope ends.
class DefinitionsScopedEnv {
 public:
  explicit DefinitionsScopedEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v, had_ = true;
  }
  ~DefinitionsScopedEnv() {
    if (had_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  DefinitionsScopedEnv(const DefinitionsScopedEnv&) = delete;
  DefinitionsScopedEnv& operator=(const DefinitionsScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};
