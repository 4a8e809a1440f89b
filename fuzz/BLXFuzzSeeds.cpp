// Writes the seed corpora of the fuzz targets: small files that the tree's own
// writers produce (exchange files, part documents and model files, saved-
// operator files, setting repositories, parameter records), one folder per
// target below the folder given:
//   blx_fuzz_seeds <folder>
// The seeds in fuzz/corpus were written by it; run it again (and commit the
// result) when a writer's format changes.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BLXFuzzRecordInput.h"
#include "DRXObjectModeler.h"
#include "DRXSettingRepository.h"
#include "DRXString.h"
#include "KorBr.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtShellOffsetOperator.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorMap.h"
#include "KorSb.h"
#include "KorScMesh.h"
#include "KorUtlOperatorFactory.h"
#include "KorXUtilities.h"

namespace {

// Set once by main before the writers run; folder() puts it in front of each target's folder name.
std::string g_root;

// Makes one folder level below g_root and answers its path. mkdir's answer is not looked at, so a
// folder left by an earlier run is used again; in write_bytes and exchange_seed a folder that
// could not be made shows up as a file that cannot be opened.
std::string folder(const char* name) {
  const std::string f = g_root + "/" + name;
  ::mkdir(f.c_str(), 0755);
  return f;
}

// Does not return, so callers go on as if the step before had succeeded. std::exit does not unwind
// the stack: destructors of the callers' locals do not run, and seeds already written stay on
// disk.
void fail(const std::string& what) {
  std::fprintf(stderr, "blx_fuzz_seeds: %s\n", what.c_str());
  std::exit(1);
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // The order of the test matters: fwrite is reached only with an open file, and a short write
  // fails like a file that cannot be opened.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) fail("cannot write " + path);
  std::fclose(f);
}

// ---- exchange files

template <class Write>
void exchange_seed(const char* name, Write write) {
  const std::string path = folder("exchange") + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot open " + path);
  KorXUtilities::clear();
  const KorResult r = write(f);
  // Closed before the result is looked at, so the stream is closed on the failing path too.
  std::fclose(f);
  if (!r.ok()) fail(std::string("exchange seed ") + name + ": " + r.message().c_str());
}

// The number of points is taken from the basis, so the two agree if the basis is changed. The
// points zigzag: (0, -1, 0), (1, 1, 0.25), (2, -1, 0.5) and so on. The caller takes the new curve:
// a unique_ptr in the exchange seeds, AddMember in the model seeds.
KorCgSplineCurve* seed_curve() {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), 3, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(static_cast<double>(i), i % 2 ? 1.0 : -1.0, 0.25 * static_cast<double>(i)));
  return new KorCgSplineCurve(basis, points);
}

KorCgSplineSurface* seed_surface(bool rational) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  for (std::size_t j = 0; j < basis.n_coeff(); ++j)
    for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
      // i runs fastest, so point (i, j) sits at index j * n_coeff + i. The height uses (i * j) %
      // 3: for i = j = 2 that is 4 % 3 = 1, giving z = 0.2.
      points.append(Kor3dPoint(static_cast<double>(i), static_cast<double>(j), 0.2 * static_cast<double>(i * j % 3)));
      // Weights alternate like a chequerboard, 1.0 where i + j is even and 1.1 where it is odd.
      // They are filled in the same order as the points but handed on only for a rational surface.
      weights.append(1.0 + 0.1 * static_cast<double>((i + j) % 2));
    }
  return new KorCgSplineSurface(basis, basis, points, rational ? &weights : nullptr, true);
}

void write_exchange_seeds() {
  std::unique_ptr<KorCgCurve> line(new KorCgLine(Kor3dPoint(1, 2, 3), Kor3dVector(0, 1, 0)));
  std::unique_ptr<KorCgCurve> ellipse(
      new KorCgEllipse(0.0, 3.0, Kor3dPoint(0, 0, 1), Kor3dVector(2, 0, 0), Kor3dVector(0, 1, 0)));
  std::unique_ptr<KorCgCurve> curve(seed_curve());
  std::unique_ptr<KorCgSurface> surface(seed_surface(true));
  // The curves go one after another into the same stream; the first failure skips the rest and is
  // the result reported. Capturing by reference works because exchange_seed runs the lambda before
  // it returns.
  exchange_seed("curves.x", [&](std::FILE* f) {
    KorResult r = KorXUtilities::write_KorCgCurve(f, line.get());
    if (r.ok()) r = KorXUtilities::write_KorCgCurve(f, ellipse.get());
    if (r.ok()) r = KorXUtilities::write_KorCgCurve(f, curve.get());
    return r;
  });
  exchange_seed("rational_surface.x",
                [&](std::FILE* f) { return KorXUtilities::write_KorCgSurface(f, surface.get()); });
  std::unique_ptr<KorBrFace> holed(KorBrTest_make_square_with_hole(0.25, false));
  exchange_seed("trimmed_face.x",
                [&](std::FILE* f) { return KorXUtilities::write_KorBrFace(f, holed.get(), 0, true); });
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(2.0));
  std::unique_ptr<KorBrWire> wire(
      KorBrTest_make_polyline_wire({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 1)}));
  // The list only borrows the square and the wire, which stay with their unique_ptrs. The section
  // adds a text block, so the seed also covers the `sections` output of the target's readers.
  exchange_seed("entities_with_text.x", [&](std::FILE* f) {
    KorMap<KorString, KorArray<KorString>> sections;
    sections.enter(KorString("Notes"), KorArray<KorString>{KorString("first line"), KorString("second line")});
    KorArray<const KorCgEntity*> list;
    list.append(square.get());
    list.append(wire.get());
    return KorXUtilities::write_KorCgEntities(f, list, &sections, 0, false);
  });
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_planar_square(1.0)));
  exchange_seed("square_shell.x",
                [&](std::FILE* f) { return KorXUtilities::write_KorBrShell(f, shell.get(), 0, false); });
}

// ---- part documents and model files

void write_model_seeds() {
  // One document is written in both formats, since the model target runs both readers on each
  // input. The new members are handed to the bodies and not deleted here; the document itself ends
  // through Release().
  auto* document = new DRXDocument("Seed part");
  document->AddBody("Square")->AddMember(KorBrTest_make_planar_square(1.0));
  document->AddBody("Wire")->AddMember(
      KorBrTest_make_polyline_wire({Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(2, 1, 0)}));
  DRXBody* curves = document->AddBody("Curves");
  curves->AddMember(seed_curve());
  curves->AddMember(seed_surface(false));
  std::string message;
  const std::string dir = folder("model");
  if (!DRXWritePartFile(*document, (dir + "/seed.DRXPart").c_str(), message)) fail("part seed: " + message);
  if (!DRXWriteModelFile(*document, (dir + "/seed.blix").c_str(), message)) fail("model seed: " + message);
  document->Release();
}

// ---- saved-operator files

void write_operator_seeds() {
  // Locals are destroyed in reverse order: the factory first, then the operator it was given, then
  // the shell the operator was given. Keep the declarations in this order.
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_planar_square(1.0)));
  KorBtShellOffsetOperator op;
  op.set_shell(shell.get());
  op.set_offset_distance(0.25);
  op.set_tolerance(1e-3);
  KorUtlOperatorFactory factory;
  factory.set_operator(&op);
  const std::string path = folder("operator") + "/offset.sav";
  const KorResult r = factory.save_operator(KorString(path.c_str()), nullptr);
  if (!r.ok()) fail(std::string("operator seed: ") + r.message().c_str());
}

// ---- setting repositories

void write_settings_seeds() {
  const std::string dir = folder("settings");
  // The repository's folder is passed through the environment, so this has to come before
  // GetRepository.
  setenv("DRX_SETTINGS_PATH", dir.c_str(), 1);
  DRXSettingRepository* repository = DRXSettingRepository::GetRepository("seed");
  const int ints[3] = {1, -2, 3};
  const double doubles[2] = {0.001, 1e300};
  repository->WriteSetting("Values", ints, 3);
  repository->WriteSetting("Tolerance", doubles, 2);
  // The text holds a tab, a comma, a newline and one backslash, characters that a text format can
  // easily confuse with its own marks. The three keys are among those the settings target reads.
  repository->WriteSetting("Name", DRXString("tab\there, line\nthere \\ back"));
  if (repository->SaveRepository() != S_OK) fail("settings seed");
}

// ---- parameter records

void record_seed(const KorGeneralAttribute& record, std::uint8_t object = 0) {
  KorArray<int> ints;
  KorArray<double> doubles;
  KorArray<KorDbItemKey*> keys;
  if (!record.map_attribute(ints, doubles, keys)) fail(std::string("record seed ") + record.class_name().c_str());
  std::uint8_t reader = 0;
  // Cuts off the 11 characters of the prefix: "KorDMParam_Topo" becomes "Topo". substr throws if a
  // class name is shorter than the prefix.
  const std::string name = std::string(record.class_name().c_str()).substr(std::string("KorDMParam_").size());
  // The reader byte is the position in record_readers(), for example 1 for Proj. Moving entries of
  // that table changes what existing seeds select; adding at the end does not.
  for (std::size_t i = 0; i < blx_fuzz::record_readers().size(); ++i)
    if (name == blx_fuzz::record_readers()[i].name) reader = static_cast<std::uint8_t>(i);
  // Counts over all records, not per class, so the first files are Topo_1, Topo_2, Proj_3.
  // Inserting a call renames the later seeds and leaves their old files behind.
  static int n = 0;
  write_bytes(folder("records") + "/" + name + "_" + std::to_string(++n),
              blx_fuzz::encode_record_input(reader, object, ints, doubles));
}

void write_record_seeds() {
  record_seed(KorDMParam::Topo());
  record_seed(KorDMParam::Topo(1, true, false, true, 1e-3, 0.01, 0.1, 0.02, 2e-3, 0.03, 0.2, 0.04, true, false, true,
                               false, 1, 2, 3, 4));
  record_seed(KorDMParam::Proj());
  // The direction's components are so small that their squares (1e-400) underflow to zero in a
  // double; the GlobMod record below has the opposite case, where 1e160 squared overflows to
  // infinity.
  record_seed(
      KorDMParam::Proj(2, true, true, 12.5, 0.25, false, true, true, 3, 8, 4, 6, Kor3dDirection(1e-200, 0, 1e-200)));
  record_seed(KorDMParam::ProjControl());
  record_seed(KorDMParam::GlobMod());
  record_seed(KorDMParam::GlobMod(false, 2, true, true, Kor3dDirection(1e160, 1e160, 0), true, true, 0.25, 0.5));
  record_seed(KorDMParam::Move());
  record_seed(KorDMParam::Move(1, 4, 6, KorArray<bool>{true, false, true}, KorArray<bool>{false, true},
                               KorArray<int>{7, 8}, true, 2.5, 3.5, Kor3dDirection(0, 1, 0), Kor3dPoint(1, 2, 3),
                               Kor3dDirection(1, 0, 0), 4.5, true, false, true, false, 5));
  record_seed(KorDMParam::SelectionInfo(4, 3, Kor3dPlane(Kor3dPoint(1, 2, 3), Kor3dDirection(0, 2, 1)), 2));
  record_seed(KorDMParam::FeatureLine(
      2, KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 1)}));
  // Records of objects: a curve (object 0 of the target), a surface (1), a
  // polygon (2) and a mesh (3), made as the target makes them.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  KorArray<Kor3dPoint> row;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) row.append(Kor3dPoint(static_cast<double>(i), 0.0, 0.0));
  KorCgEntity* curve_entity = new KorCgSplineCurve(basis, row);
  KorDMObject* curve = new KorDMObject(curve_entity, nullptr);
  KorCgEntity* other_entity = new KorCgSplineCurve(basis, row);
  KorDMObject* other = new KorDMObject(other_entity, nullptr);
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  // The vertices zigzag from (0, 0, 0) over (1, 1, 0) to (4, 0, 0); the two triangles made from
  // them share only v[2].
  for (int i = 0; i < 5; ++i) v.append(mesh->create_vertex(Kor3dPoint(i, i % 2, 0)));
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]});
  mesh->create_face(KorArray<KorScVertex*>{v[2], v[3], v[4]});
  // Selects the tip of each triangle before the RegionSelection record is made from the mesh. The
  // target's own mesh has the same vertices and faces but no selection.
  mesh->select(v[1]);
  mesh->select(v[3]);
  KorCgEntity* mesh_entity = mesh;
  KorDMObject* mesh_object = new KorDMObject(mesh_entity, nullptr);
  {
    // The inner block ends the parameters and the records that point to the objects before those
    // objects are deleted below.
    const KorDMCurvePar at_end(1.0);
    record_seed(KorDMParam::TopoFix(curve, &at_end, KorArray<double>{1.0}, KorArray<bool>{true, true, false, true}), 0);
    KorDMCurveKP k1(1), k2(3);
    record_seed(KorDMParam::KPSelectionInfo(curve, KorArray<KorDMKP*>{&k1, &k2}), 0);
    record_seed(KorDMParam::RegionSelection(mesh_object), 3);
    record_seed(KorDMParam::TopoConnect(curve, other, KorDMTopoConnectPar(1.0), KorDMTopoConnectPar(0.0), false, 2,
                                        Kor3dVector(0.1, 0.2, 0.3), 2, 0.25, 2, 1),
                0);
  }
  for (KorDMObject* o : {curve, other, mesh_object}) o->delete_object(false);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: blx_fuzz_seeds <folder>\n");
    return 2;
  }
  // Must be set and made before the writers run: folder() creates just one level below it. This
  // mkdir also makes one level, so the parent of the given folder has to exist.
  g_root = argv[1];
  ::mkdir(g_root.c_str(), 0755);
  write_exchange_seeds();
  write_model_seeds();
  write_operator_seeds();
  write_settings_seeds();
  write_record_seeds();
  return 0;
}
