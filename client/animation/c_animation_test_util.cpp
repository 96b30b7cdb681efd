/*
 * Runs animation tests on a fake model service and a clock the fixture owns, both swapped in by
 * SetUp and taken out by TearDown. Descriptions are parsed and built into byte images held by the
 * fixture, and the fake service hands those bytes out as studio headers. Entities see the images
 * only after SetUp has linked them to the service.
 */
#include "client/animation/c_animation_test_util.h"

#include <string>

#include "client/animation/bone_setup.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_modeldesc.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The model-info service as far as the entities ask it: one model, by pointer.
class CFakeModelInfo final : public IModelInfo
{
public:
	const model_t* GetModel(int index) override
	{
		// The pointer is only an identity, the address of one byte per model number, and must not
		// be read as a model. Numbers 1 to 3 are valid; others give null.
		return index >= 1 && index < kModels ? reinterpret_cast<const model_t*>(&tokens[index]) : nullptr;
	}
	int GetModelIndex(const char*) const override { return 1; }
	const char* GetModelName(const model_t*) const override { return "models/tests/anim.mdl"; }
	int GetModelType(const model_t*) const override { return 3; }
	const StudioHdr* GetStudiomodel(const model_t* model) override
	{
		// A number whose image is not built yet gives null, like a model without a studio header.
		for (int i = 1; i < kModels; ++i)
			if (model == GetModel(i) && images && !images[i].empty())
				return reinterpret_cast<const StudioHdr*>(images[i].data());
		return nullptr;
	}
	void GetModelBounds(const model_t*, Vector& mins, Vector& maxs) const override { mins = maxs = Vector(); }
	PhysModelCollide_t* GetVCollide(int) override { return nullptr; }
	const char* GetModelKeyValueText(const model_t*) override { return ""; }
	int GetModelContents(int) override { return 0; }
	int GetModelFrameCount(const model_t*) const override { return 1; }

	static constexpr int kModels = ClientModelTest::kModels;
	char tokens[kModels] = {};
	const std::vector<unsigned char>* images = nullptr;
};

CFakeModelInfo g_fakeModelInfo;
} // namespace

void ClientModelTest::SetUp()
{
	m_savedModelInfo = modelinfo;
	m_savedGlobals = g_engineGlobals;
	g_fakeModelInfo.images = m_images;
	modelinfo = &g_fakeModelInfo;
	g_engineGlobals = &m_globals;
	AllowBoneAccess(true, false);
}

void ClientModelTest::TearDown()
{
	// Entities go first, while the fake service, its images and the test clock are still there for
	// their release.
	g_EntityList.ReleaseAllEntities();
	AllowBoneAccess(false, false);
	// The service is a global and outlives the fixture, so it must not keep a pointer to the
	// fixture's images.
	g_fakeModelInfo.images = nullptr;
	modelinfo = m_savedModelInfo;
	g_engineGlobals = m_savedGlobals;
}

void ClientModelTest::UseModel(const char* description)
{
	qv::LogCapture log;
	// A failed assertion leaves only this function: Rebuild is skipped and the test itself runs
	// on.
	ASSERT_TRUE(HostModelDesc_Parse("anim.mdesc", description, builder)) << log.Text();
	Rebuild();
}

void ClientModelTest::UseModel(int index, const char* description)
{
	CHostStudioModelBuilder other(("models/tests/anim" + std::to_string(index) + ".mdl").c_str());
	qv::LogCapture log;
	ASSERT_TRUE(HostModelDesc_Parse("anim.mdesc", description, other)) << log.Text();
	m_images[index] = other.Build();
}

// This replaces the image's bytes, so a header fetched earlier must be fetched again.
void ClientModelTest::Rebuild() { m_images[1] = builder.Build(); }

const StudioHdr* ClientModelTest::Header() { return g_fakeModelInfo.GetStudiomodel(g_fakeModelInfo.GetModel(1)); }

void ClientModelTest::PlaceModel(C_BaseAnimating* entity, const Vector& origin, int model)
{
	entity->SetAbsOrigin(origin);
	entity->SetModelIndex(model);
}

void ClientModelTest::NextFrame(float time)
{
	InvalidateAllBoneCaches();
	m_globals.curtime = time;
}

::testing::AssertionResult Near(const Vector& a, const Vector& b, float tolerance)
{
	// Straight-line distance, not per axis: 0.01 off on two axes is about 0.014 and fails the
	// default tolerance.
	if ((a - b).Length() <= tolerance)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
										 << ", " << b.z << ")";
}
