// KorDMOutput: reset, append, assignment and the withdrawal of ended objects.
#include "KorDMOutput.h"

namespace {

// Allocated once and never deleted, so the list still exists when outputs with static lifetime are
// destroyed at program end.
KorArray<KorDMOutput*>& live_outputs() {
  static auto* outputs = new KorArray<KorDMOutput*>();
  return *outputs;
}

}  // namespace

KorDMOutput::KorDMOutput() {
  live_outputs().append(this);
}

KorDMOutput::~KorDMOutput() {
  KorArray<KorDMOutput*>& outputs = live_outputs();
  const long at = outputs.find(this);
  if (at >= 0) outputs.remove(static_cast<std::size_t>(at));
}

KorDMOutput& KorDMOutput::operator=(const KorDMOutput& other) {
  if (this == &other) return *this;
  objects = other.objects;
  map1 = other.map1;
  map2 = other.map2;
  return *this;
}

void KorDMOutput::reset() {
  objects.set_size(0);
  map1.clear();
  map2.clear();
}

void KorDMOutput::append(const KorDMOutput& other) {
  // Looping over objects while appending to it would chase its own growing end, so a copy is used:
  // a, b becomes a, b, a, b. The maps already hold their own entries.
  if (&other == this) {
    const KorArray<KorDMObject*> copy = objects;
    for (KorDMObject* object : copy) objects.append(object);
    return;
  }
  for (KorDMObject* object : other.objects) objects.append(object);
  for (const auto& entry : other.map1) map1.enter(entry.first, entry.second);
  for (const auto& entry : other.map2) map2.enter(entry.first, entry.second);
}

// Closes the gaps in place and keeps the order: a, x, b, x without x becomes a, b with kept at 2.
void KorDMOutput::forget(const KorDMObject* object) {
  KorDMObject* key = const_cast<KorDMObject*>(object);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < objects.size(); ++i)
    if (objects[i] != key) objects[kept++] = objects[i];
  objects.set_size(kept);
  map1.remove(key);
  map2.remove(key);
}

// Compares the pointer only and never reads the object.
void KorDMOutput::forget_everywhere(const KorDMObject* object) {
  for (KorDMOutput* output : live_outputs()) output->forget(object);
}
