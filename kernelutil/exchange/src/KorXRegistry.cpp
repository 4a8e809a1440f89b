// The registry of the surfaces written (their indices), the text-section map
// pointer and KorXUtilities::clear.
#include "KorAssert.h"
#include "KorCgSurface.h"
#include "KorIgrMap.h"
#include "KorXUtilities.h"

namespace {

const char* const kXRegistrySource = "blixutl.m/src/utl_xutilities";
constexpr int kNullSurface = 701;

// Registered surfaces in order of registration (index = position + 1); the
// slot of a destroyed surface becomes null.
KorArray<const KorCgSurface*> g_at_index;
// A registered surface (by its address as a kernel entity) to its index.
KorMap<const KorCgEntity*, std::size_t> g_index_of;

void forget_surface(const KorCgEntity* entity, void*) {
  const std::size_t* index = g_index_of.find(entity);
  if (!index) return;
  if (*index >= 1 && *index <= g_at_index.size()) g_at_index[*index - 1] = nullptr;
  g_index_of.remove(entity);
}

// Listens from load to unload; declared after the registry, so it goes first.
struct DeleteListener {
  DeleteListener() { KorCg_add_delete_listener(forget_surface, nullptr); }
  ~DeleteListener() { KorCg_remove_delete_listener(forget_surface, nullptr); }
} g_listener;

}  // namespace

KorMap<KorString, KorArray<KorString>>* KorXUtilities::text_section_map_ = nullptr;

void KorXUtilities::register_surface(const KorCgSurface* surface) {
  if (!surface) {
    qrt_soft_assertion(kXRegistrySource, kNullSurface);
    return;
  }
  const KorCgEntity* key = surface;
  if (g_index_of.contains(key)) return;
  g_at_index.append(surface);
  g_index_of.enter(key, g_at_index.size());
}

std::size_t KorXUtilities::surface_index(const KorCgSurface* surface) {
  if (!surface) return 0;
  return g_index_of.retrieve(static_cast<const KorCgEntity*>(surface));
}

const KorCgSurface* KorXUtilities::surface(std::size_t index) {
  if (index == 0 || index > g_at_index.size()) return nullptr;
  return g_at_index[index - 1];
}

void KorXUtilities::clear() {
  KorIgrMap::clear();
  for (const KorCgSurface*& s : g_at_index) s = nullptr;
  g_at_index.clear();
  g_index_of.clear();
  text_section_map_ = nullptr;
}
