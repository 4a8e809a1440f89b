// Mesh attributes of the topology: embedded records live with their
// attribute on a mesh element, the face attribute's checks, and the uv point
// of an object at a surface-mesh vertex.
#include "KorDMTopoAttribs.h"

#include <gtest/gtest.h>

#include "KorAssertionRecorder.h"
#include "KorCgPlane.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMTopoParams.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

// Each attribute comes from new and passes to a mesh element with set_attribute. The test deletes
// none of them, so the element owns the attribute from then on.
TEST(KorDMTopoAttribs, EmbeddedRecordsLiveWithTheirElement) {
  KorScMesh1 mesh(0);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint(0, 0, 0));
  KorScVertex* b = mesh.create_vertex(Kor3dPoint(1, 0, 0));
  KorScEdge* edge = mesh.create_edge(a, b);
  ASSERT_NE(edge, nullptr);

  auto* crv = new KorDMCrvContAttrib();
  EXPECT_EQ(crv->crv_cont().cont_info.pos_info, 0);
  EXPECT_EQ(crv->crv_cont().data.par1, nullptr);
  crv->crv_cont().data.par1 = new KorDMCurvePar(0.5);  // owned by the record, deleted with the attribute
  crv->crv_cont().cont_info.pos_info = 2;
  ASSERT_TRUE(a->set_attribute(crv));
  EXPECT_EQ(dynamic_cast<KorDMCrvContAttrib*>(a->attribute())->crv_cont().cont_info.pos_info, 2);
  // crv is deleted when the attribute of a is replaced below, while twin lasts to the end of the
  // test. Had they shared par1, it would be deleted twice.
  KorDMCrvContAttrib twin(*crv);  // deep: its own parameter
  EXPECT_NE(twin.crv_cont().data.par1, crv->crv_cont().data.par1);

  auto* srf = new KorDMSrfContAttrib();
  // The sample is left to the record: the test keeps no pointer to it and never deletes it.
  srf->srf_cont().data.samples.append(new KorDMSrfContSingleData());
  srf->srf_cont().work_data.side_curves1[0] = nullptr;
  ASSERT_TRUE(edge->set_attribute(srf));
  auto* corner = new KorDMSrfCornerAttrib();
  ASSERT_TRUE(b->set_attribute(corner));
  // Replacing an attribute deletes the old one with its record.
  ASSERT_TRUE(a->set_attribute(new KorDMCrvObjectAttrib(nullptr, nullptr)));
  // crv dangles after the replacement, so the check has to go through the vertex.
  EXPECT_EQ(dynamic_cast<KorDMCrvObjectAttrib*>(a->attribute())->object1(), nullptr);
}

TEST(KorDMTopoAttribs, FaceAttributesCheckTheirObjects) {
  KorCgEntity* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorDMObject* surface = new KorDMObject(plane, nullptr);
  // Counts are running totals from here on: 0 after the plain attribute, 2 after the trimmed one,
  // which reports its missing inputs but still keeps its surface.
  KorAssertionRecorder recorder;
  const KorDMSrfObjectAttrib plain(surface);
  EXPECT_EQ(recorder.count(), 0u);
  EXPECT_TRUE(plain.get_srf_crv_obj().empty());
  const KorDMSrfObjectAttrib trimmed(surface, KorArray<KorDMObject*>());  // no face, no curves
  EXPECT_EQ(recorder.count(), 2u);
  EXPECT_EQ(trimmed.object(), surface);
  // A copied attribute refers to the same object; the surface itself is not cloned.
  const KorDMSrfObjectAttrib copy(trimmed);
  EXPECT_EQ(copy.object(), surface);
  // The three attributes are still alive here, so their destructors must not use the object.
  surface->delete_object(false);
}

TEST(KorDMTopoAttribs, UvPointOfAnObjectAtACorner) {
  KorCgEntity* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorDMObject* surface = new KorDMObject(plane, nullptr);
  KorScMesh1 mesh(0);
  KorScVertex* v = mesh.create_vertex(Kor3dPoint(0, 0, 0));
  auto* attribute = new KorDMSrfCornerAttrib();
  KorDMSrfCorner& corner = attribute->srf_corner();
  corner.objects.append(nullptr);
  KorDMPar* none = nullptr;
  KorAssertionRecorder recorder;
  corner.objects.append(new KorDMCornerObjData(surface, none));  // without parameter: skipped
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.25, 0.75));
  corner.objects.append(new KorDMCornerObjData(surface, par));
  ASSERT_TRUE(v->set_attribute(attribute));
  // The lookup passes a null entry and an entry without parameter in silence, then answers from
  // the third one, (0.25, 0.75).
  const KorUVPar uv = KorDMTopoGetUVPar(surface, v);
  EXPECT_EQ(uv.u(), 0.25);
  EXPECT_EQ(uv.v(), 0.75);
  EXPECT_EQ(recorder.count(), 0u);
  // A null object gives u = 0; this call and the one with a null vertex bring the total to two
  // reports.
  const KorUVPar none_found = KorDMTopoGetUVPar(nullptr, v);
  EXPECT_EQ(none_found.u(), 0.0);
  KorDMTopoGetUVPar(surface, nullptr);
  EXPECT_EQ(recorder.count(), 2u);
  surface->delete_object(false);
}

}  // namespace
