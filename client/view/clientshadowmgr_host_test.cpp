// The shadow manager under the host, in the view demo's office: blobby and
// texture projections, the render-to-texture switch, parented casters,
// receivers, settings and the per-frame texture pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientleafsystem.h"
#include "client/view/clientshadowmgr.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/engine/viewsetup.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "platform/host/host_shadowmgr.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// A caster whose box, cast type and flags a test sets.
class CCaster final : public C_BaseEntity
{
public:
	// The model is precached before the entity is set up with it. The entity is then made
	// non-dormant and ready to draw by hand, because no server update or model load does that for
	// it here.
	CCaster(const char* model, const Vector& mins, const Vector& maxs, ShadowKind type)
		: m_mins(mins), m_maxs(maxs), m_type(type)
	{
		ClientTestHost().Engine().PrecacheModel(model, false);
		InitializeAsClientEntity(model, 0);
		SetDormant(false);
		m_bReadyToDraw = true;
	}
	ShadowKind GetShadowCastType() override { return m_type; }
	// The box comes from the test and not from the model, so expected shadow sizes can be worked
	// out from the numbers given to Make. Changing m_mins or m_maxs does not mark the shadow dirty
	// by itself.
	void GetRenderBounds(Vector& mins, Vector& maxs) override
	{
		mins = m_mins;
		maxs = m_maxs;
	}
	// A receiver never refuses a shadow on its own account, so the outcome of an attach comes from
	// the manager's rules.
	bool ShouldReceiveProjectedTextures(int) override { return true; }
	Vector m_mins, m_maxs;
	ShadowKind m_type;
};

} // namespace

// Both are declared outside the unnamed namespace. Inside it, extern would declare separate
// variables private to this file, and they would not link to the real settings.
extern ConVar r_shadowrendertotexture;
extern ConVar r_shadowmaxrendered;

namespace
{
// Any name other than r_shadowmaxrendered gives r_shadowrendertotexture, so a test that needs a
// third setting must add a branch here first.
ConVar* Var(const char* name)
{
	return std::string(name) == "r_shadowmaxrendered" ? &r_shadowmaxrendered : &r_shadowrendertotexture;
}

// The level is a member, so it is started before SetUp runs and, being declared first, is
// destroyed after the other members. The shadow manager is shared by all tests, which is why
// settings are saved and put back around each one.
class ShadowMgrTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// A failed start ends SetUp here, before anything asks the manager for work.
		ASSERT_TRUE(m_level.Started());
		m_savedRtt = Var("r_shadowrendertotexture")->GetInt();
		m_savedMax = Var("r_shadowmaxrendered")->GetInt();
		// Both settings are read before this call, since it overwrites one of them. Every test
		// then starts with texture shadows on, whatever the previous value was.
		SetRenderToTexture(true);
	}
	// Casters are released while the test's own settings still hold. The switch is then restored
	// through SetRenderToTexture, because setting the variable alone would leave the manager in
	// its old mode until the next PreRender.
	void TearDown() override
	{
		for (CCaster* caster : m_casters)
			caster->Release();
		m_casters.clear();
		Var("r_shadowmaxrendered")->SetValueInt(m_savedMax);
		SetRenderToTexture(m_savedRtt != 0);
		Shadows().SetShadowDirection(Vector(0.1f, 0.1f, -1.0f));
	}
	static CClientShadowMgr& Shadows() { return *ClientShadowMgr(); }
	static CHostShadowMgr& Engine() { return ClientTestHost().ClientRender().shadowMgr; }
	// The manager notices the changed variable in PreRender, so the two go together. The fatal
	// check returns only from this helper; the calling test carries on after a failure.
	static void SetRenderToTexture(bool on)
	{
		Var("r_shadowrendertotexture")->SetValueInt(on ? 1 : 0);
		Shadows().PreRender();
		ASSERT_EQ(Shadows().IsRenderToTextureActive(), on);
	}
	// Position and angles are set before UpdateShadow, so the shadow is first built for the final
	// placement. The fixture keeps the pointer and releases it in TearDown; tests must not release
	// it themselves.
	CCaster* Make(const Vector& origin, const Vector& mins, const Vector& maxs,
				  ShadowKind type = SHADOW_CAST_RENDER_TO_TEXTURE, const QAngle& angles = QAngle(0, 0, 0),
				  const char* model = "models/props/chair.mdl")
	{
		CCaster* caster = new CCaster(model, mins, maxs, type);
		caster->SetAbsOrigin(origin);
		caster->SetAbsAngles(angles);
		caster->UpdateShadow();
		m_casters.push_back(caster);
		return caster;
	}
	// A handle the manager does not know gives a shared default record in place of a null
	// dereference. Otherwise the reference is to the manager's live record, so the same call made
	// later sees new flags and sizes.
	static const CClientShadowMgr::ShadowRecord& Record(C_BaseEntity* caster)
	{
		static CClientShadowMgr::ShadowRecord none;
		const CClientShadowMgr::ShadowRecord* record = Shadows().Find(caster->GetShadowHandle());
		return record ? *record : none;
	}
	// This takes two lookups: the entity's handle finds the client record, and the handle stored
	// there finds the engine's record. The result is null when the engine has none, so a test that
	// is unsure must check it.
	static const CHostShadowMgr::Record* EngineRecord(C_BaseEntity* caster)
	{
		return Engine().Find(Record(caster).m_ShadowHandle);
	}
	// No engine record and no material both give an empty string, so a name comparison fails
	// cleanly in either case.
	static std::string MaterialOf(C_BaseEntity* caster)
	{
		const CHostShadowMgr::Record* record = EngineRecord(caster);
		return record && record->material ? record->material->GetName() : "";
	}

	ClientLevel m_level{"view_demo"};
	std::vector<CCaster*> m_casters;
	int m_savedRtt = 1, m_savedMax = 32;
};
} // namespace

TEST_F(ShadowMgrTest, WithoutTexturesShadowsFallStraightDownWhateverDirectionWasSet)
{
	// The vector has length 5, so normalising it gives (0.6, 0, -0.8). A direction need not be
	// given at unit length.
	Shadows().SetShadowDirection(Vector(3, 0, -4));
	const Vector& active = Shadows().GetShadowDirection();
	EXPECT_NEAR(active.x, 0.6f, 1e-5f);
	EXPECT_NEAR(active.z, -0.8f, 1e-5f);

	SetRenderToTexture(false);
	// This direction has no downward part at all, which makes it plain that the reported direction
	// does not come from the value set while textures are off.
	Shadows().SetShadowDirection(Vector(1, 1, 0));
	EXPECT_EQ(Shadows().GetShadowDirection(), Vector(0, 0, -1));
	// The capture must exist before the command runs, or its output is missed. With no arguments
	// the command prints the direction in force, not the one last set.
	qv::LogCapture log;
	HostConsole().ExecuteLine("r_shadowdir");
	EXPECT_NE(log.Text().find("0.00 0.00 -1.00\n"), std::string::npos) << log.Text();
}

TEST_F(ShadowMgrTest, TurningTexturesOffSwitchesToTheSimpleMaterialAndRebuildsEveryShadowAtOnce)
{
	CCaster* crate = Make(Vector(0, 0, 40), Vector(-10, -10, 0), Vector(10, 10, 20));
	// One caster of each kind: the crate changes material at the switch while the chair keeps its
	// own, yet both must be rebuilt.
	CCaster* chair = Make(Vector(0, 60, 40), Vector(-10, -10, 0), Vector(10, 10, 20), SHADOW_CAST_BLOBBY);
	Shadows().PreRender();
	EXPECT_EQ(MaterialOf(crate), "decals/rendershadow");
	EXPECT_EQ(MaterialOf(chair), "decals/simpleshadow");
	EXPECT_NE(Record(crate).m_ShadowTexture, INVALID_SHADOW_TEXTURE_HANDLE);
	// The projection counts serve as baselines. Exactly one more for each shadow means the switch
	// rebuilds it once, neither skipping it nor doing it twice.
	const int crateProjections = EngineRecord(crate)->projections;
	const int chairProjections = EngineRecord(chair)->projections;

	// Nothing moved and nothing is dirty, yet both are projected again, the crate as a blob.
	Var("r_shadowrendertotexture")->SetValueInt(0);
	Shadows().PreRender();
	EXPECT_FALSE(Shadows().IsRenderToTextureActive());
	EXPECT_EQ(MaterialOf(crate), "decals/simpleshadow");
	EXPECT_EQ(EngineRecord(crate)->projections, crateProjections + 1);
	EXPECT_EQ(EngineRecord(chair)->projections, chairProjections + 1);
	EXPECT_TRUE(EngineRecord(crate)->clipPlanes.empty()) << "a blob has no clip planes";
	// The rebuild is finished within the same PreRender and leaves nothing queued for the next
	// frame.
	EXPECT_TRUE(Shadows().DirtyShadows().empty());

	// And back: the crate draws from the page again, its texture to be drawn.
	Var("r_shadowrendertotexture")->SetValueInt(1);
	Shadows().PreRender();
	EXPECT_EQ(MaterialOf(crate), "decals/rendershadow");
	EXPECT_NE(Record(crate).m_Flags & SHADOW_FLAG_TEXTURE_DIRTY, 0);
	EXPECT_EQ(EngineRecord(crate)->clipPlanes.size(), 3u);
}

TEST_F(ShadowMgrTest, ANewCollisionBoxHasTheTextureShadowDrawnAgain)
{
	CCaster* crate = Make(Vector(0, 0, 40), Vector(-10, -10, 0), Vector(10, 10, 20));
	Shadows().PreRender();
	ASSERT_EQ(MaterialOf(crate), "decals/rendershadow");
	// As the page leaves it once the texture is drawn.
	const_cast<CClientShadowMgr::ShadowRecord*>(Shadows().Find(crate->GetShadowHandle()))->m_Flags &= ~SHADOW_FLAG_TEXTURE_DIRTY;
	// The flag has to be clear here; otherwise the last check would pass on the mark left from
	// creation.
	ASSERT_EQ(Record(crate).m_Flags & SHADOW_FLAG_TEXTURE_DIRTY, 0);
	// The top rises from 20 to 40 while GetRenderBounds still reports 20. No mark call or
	// PreRender follows, so the flag can only come from the collision change itself.
	crate->CollisionProp()->SetCollisionBounds(Vector(-10, -10, 0), Vector(10, 10, 40));
	EXPECT_NE(Record(crate).m_Flags & SHADOW_FLAG_TEXTURE_DIRTY, 0);
}

// Sizes are the box's extents plus 10: the turned box gives 60 + 10 = 70 by 20 + 10 = 30, and the
// rolled one 40 + 10 = 50 by 10 + 10 = 20. Origin heights match the box's centre plus its full
// vertical extent, so the turned box gives 1 + 2 = 3 and the flat one 5.6 + 1 = 6.6, snapped to
// 6.5. Snapping goes toward zero, hence -3.3 becomes -3.0 and not -3.5.
TEST_F(ShadowMgrTest, BlobbyProjectionsCoverTheBoxAndSitOnAHalfUnitGrid)
{
	SetRenderToTexture(false);
	const struct
	{
		const char* what;
		Vector origin;
		QAngle angles;
		Vector mins, maxs;
		float width, height;
		Vector shadowOrigin;
	} rows[] = {
		// A flat box: its footprint and 10 more; the origin set back above the top, snapped.
		{"flat", Vector(10.3f, 7.77f, 5.1f), QAngle(0, 0, 0), Vector(-20, -20, 0), Vector(20, 20, 1), 50, 50,
		 Vector(10.0f, 7.5f, 6.5f)},
		// Nothing to cover: the least size.
		{"point", Vector(-3.3f, 2.2f, 9.9f), QAngle(0, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), 10, 10,
		 Vector(-3.0f, 2.0f, 9.5f)},
		// Turned a quarter about the vertical: width still along the box's own forward axis.
		{"turned", Vector(0, 0, 0), QAngle(0, 90, 0), Vector(-30, -10, 0), Vector(30, 10, 2), 70, 30,
		 Vector(0, 0, 3)},
		// Lying on its side (rolled): the box's up axis is horizontal, so its left axis projects down.
		{"rolled", Vector(0, 0, 0), QAngle(0, 0, 90), Vector(-5, -5, -20), Vector(5, 5, 20), 50, 20,
		 Vector(0, 0, 10)},
	};
	for (const auto& row : rows)
	{
		// Earlier rows' casters stay alive until TearDown, so each row reads the records of its
		// own caster only.
		CCaster* caster = Make(row.origin, row.mins, row.maxs, SHADOW_CAST_BLOBBY, row.angles);
		Shadows().PreRender();
		const CClientShadowMgr::ShadowRecord& record = Record(caster);
		EXPECT_NEAR(record.m_WorldSize[0], row.width, 1e-3f) << row.what;
		EXPECT_NEAR(record.m_WorldSize[1], row.height, 1e-3f) << row.what;
		const CHostShadowMgr::Record* engine = EngineRecord(caster);
		ASSERT_NE(engine, nullptr);
		for (int i = 0; i < 3; ++i)
		{
			EXPECT_NEAR(engine->origin[i], row.shadowOrigin[i], 1e-3f) << row.what << " axis " << i;
			// Twice a half-unit value is a whole number, so the remainder is zero for negative
			// coordinates too.
			EXPECT_FLOAT_EQ(std::fmod(engine->origin[i] * 2.0f, 1.0f), 0.0f) << row.what;
		}
		EXPECT_EQ(engine->info.falloffAmount, 240.0f);
		// A lower bound only: the projection may reach farther than the shadow distance but must
		// not fall short of it.
		EXPECT_GE(engine->info.maxDist, Shadows().ShadowDistance()) << row.what;
		// The world-to-texture matrix sends the shadow's origin to the middle of the texture.
		const float* m = engine->info.worldToShadow;
		const Vector& o = engine->origin;
		// The matrix is read by rows, each with its translation last: m[0] to m[3] give the first
		// texture coordinate, m[4] to m[7] the second. Both come to 0.5 at the centre.
		EXPECT_NEAR(m[0] * o.x + m[1] * o.y + m[2] * o.z + m[3], 0.5f, 1e-3f) << row.what;
		EXPECT_NEAR(m[4] * o.x + m[5] * o.y + m[6] * o.z + m[7], 0.5f, 1e-3f) << row.what;
	}
}

TEST_F(ShadowMgrTest, TextureProjectionsAreTightAndClippedAtTheCastersOwnBox)
{
	// Straight down keeps the arithmetic simple, as the footprint is the box's own 60 by 20 with
	// no slant from its height.
	Shadows().SetShadowDirection(Vector(0, 0, -1));
	CCaster* crate = Make(Vector(0, 0, 40), Vector(-30, -10, 0), Vector(30, 10, 20));
	Shadows().PreRender();
	// Extent along each texture axis plus 4, no least size.
	EXPECT_NEAR(Record(crate).m_WorldSize[0], 24.0f, 1e-3f);
	// The 60-unit side plus 4 gives 64 on the second axis and the 20-unit side gives 24 on the
	// first, so the first texture axis runs along the box's y side here.
	EXPECT_NEAR(Record(crate).m_WorldSize[1], 64.0f, 1e-3f);
	const CHostShadowMgr::Record* engine = EngineRecord(crate);
	ASSERT_EQ(engine->clipPlanes.size(), 3u);
	// Straight down: the z plane is the box's top face, facing up.
	const Vector4D& top = engine->clipPlanes[2];
	EXPECT_NEAR(top.z, 1.0f, 1e-5f);
	// The box starts at height 40 and is 20 high, so its top face is at 60.
	EXPECT_NEAR(top.w, 60.0f, 1e-3f);
	EXPECT_NEAR(engine->origin.z, 60.0f, 1e-3f) << "set back to the top, not snapped";
}

TEST_F(ShadowMgrTest, AChildOfAShadowedCasterCastsNoneAndDirtiesItsTextureAncestor)
{
	CCaster* lift = Make(Vector(0, 0, 40), Vector(-20, -20, 0), Vector(20, 20, 4));
	Shadows().PreRender();
	const float liftWidthAlone = Record(lift).m_WorldSize[0];
	// The crate rests at the lift's top height, but its box spans y 42 to 58, well past the lift's
	// edge at 20. The lift's shadow can cover it only by growing.
	CCaster* crate = Make(Vector(0, 50, 44), Vector(-8, -8, 0), Vector(8, 8, 16));
	crate->SetParent(lift);
	// The lift is marked by hand so the next PreRender measures it again, now with the crate
	// attached.
	Shadows().MarkShadowDirty(lift->GetShadowHandle(), true);
	Shadows().PreRender();
	// The child's shadow is switched off but kept: its engine record is still found, with enabled
	// false.
	EXPECT_FALSE(EngineRecord(crate)->enabled);
	EXPECT_TRUE(EngineRecord(lift)->enabled);
	// The two sizes are summed because the growth may fall on either texture axis. The lift is
	// square, so twice its former width stands for its former sum.
	EXPECT_GT(Record(lift).m_WorldSize[0] + Record(lift).m_WorldSize[1], liftWidthAlone * 2.0f)
		<< "the lift's shadow takes in the crate";

	// The mark is made on the child yet lands on the lift, whose texture holds the child's
	// outline. The flag on the lift then stays set until the next PreRender has handled it.
	Shadows().MarkEntityShadowDirty(crate, false);
	EXPECT_EQ(Shadows().DirtyShadows().count(lift->GetShadowHandle()), 1u);
	EXPECT_TRUE(lift->IsEFlagSet(EFLAG_DIRTY_SHADOWUPDATE));
	Shadows().PreRender();
	EXPECT_FALSE(lift->IsEFlagSet(EFLAG_DIRTY_SHADOWUPDATE));

	// A blobby ancestor still switches the child off but is not dirtied by it.
	CCaster* cart = Make(Vector(200, 0, 40), Vector(-20, -20, 0), Vector(20, 20, 4), SHADOW_CAST_BLOBBY);
	CCaster* box = Make(Vector(200, 0, 44), Vector(-4, -4, 0), Vector(4, 4, 8));
	box->SetParent(cart);
	// This update empties the dirty set of marks left from creation and parenting, so the zero
	// count below speaks only of the mark on the box.
	Shadows().PreRender();
	Shadows().MarkEntityShadowDirty(box, false);
	EXPECT_EQ(Shadows().DirtyShadows().count(cart->GetShadowHandle()), 0u);
	Shadows().PreRender();
	EXPECT_FALSE(EngineRecord(box)->enabled);
}

TEST_F(ShadowMgrTest, ADirtyShadowWhoseEntityIsGoneIsDestroyedAndTheOthersStillUpdate)
{
	CCaster* first = Make(Vector(-60, 0, 20), Vector(-8, -8, 0), Vector(8, 8, 16));
	CCaster* last = Make(Vector(60, 0, 20), Vector(-8, -8, 0), Vector(8, 8, 16));
	// After this the dirty set is empty, which makes the count of five below exact: three ghosts
	// and two live shadows.
	Shadows().PreRender();
	// Shadows made for entities that no longer resolve, between and around the live ones.
	std::vector<ShadowId> ghosts;
	for (int i = 0; i < 3; ++i)
	{
		// A default handle refers to no entity, so the manager meets a dead owner as soon as it
		// updates this shadow.
		ghosts.push_back(Shadows().CreateShadow(CHandleBase(), 0));
		Shadows().MarkShadowDirty(ghosts.back(), true);
	}
	Shadows().MarkEntityShadowDirty(first, true);
	Shadows().MarkEntityShadowDirty(last, true);
	ASSERT_EQ(Shadows().DirtyShadows().size(), 5u);
	// Shadows are destroyed during the same update that works through the dirty ones. Removing one
	// must neither end the work early nor skip a live neighbour, which the cleared flags below
	// confirm.
	Shadows().PreRender();
	for (ShadowId ghost : ghosts)
		EXPECT_EQ(Shadows().Find(ghost), nullptr) << ghost;
	EXPECT_FALSE(first->IsEFlagSet(EFLAG_DIRTY_SHADOWUPDATE));
	EXPECT_FALSE(last->IsEFlagSet(EFLAG_DIRTY_SHADOWUPDATE));
	EXPECT_TRUE(Shadows().DirtyShadows().empty());
}

TEST_F(ShadowMgrTest, AShadowMarkedAgainAfterItsUpdateIsUpdatedAgainFrameAfterFrame)
{
	CCaster* crate = Make(Vector(-60, 0, 20), Vector(-8, -8, 0), Vector(8, 8, 16));
	CCaster* chair = Make(Vector(60, 0, 20), Vector(-8, -8, 0), Vector(8, 8, 16));
	// Clears the marks from creation, so the loop starts with an empty dirty set.
	Shadows().PreRender();
	// The chair every frame, the crate every other one: each mark made after an update counts.
	for (int frame = 0; frame < 4; ++frame)
	{
		// True in frames 0 and 2. Being left out in frame 1 and marked again in frame 2 checks
		// both that an old mark does not linger and that a new one is not mistaken for it.
		const bool crateToo = frame % 2 == 0;
		const int crateProjections = EngineRecord(crate)->projections;
		const int chairProjections = EngineRecord(chair)->projections;
		Shadows().MarkEntityShadowDirty(chair, true);
		if (crateToo)
			Shadows().MarkEntityShadowDirty(crate, true);
		// The size and the two membership checks are made separately, so a set whose count
		// disagrees with its lookups is caught either way.
		ASSERT_EQ(Shadows().DirtyShadows().size(), crateToo ? 2u : 1u) << frame;
		EXPECT_EQ(Shadows().DirtyShadows().count(crate->GetShadowHandle()), crateToo ? 1u : 0u) << frame;
		EXPECT_EQ(Shadows().DirtyShadows().count(chair->GetShadowHandle()), 1u) << frame;
		Shadows().PreRender();
		// Baselines are taken afresh each frame, so an extra projection in an unmarked frame fails
		// in that frame rather than adding up unnoticed.
		EXPECT_EQ(EngineRecord(crate)->projections, crateProjections + (crateToo ? 1 : 0)) << frame;
		EXPECT_EQ(EngineRecord(chair)->projections, chairProjections + 1) << frame;
		EXPECT_TRUE(Shadows().DirtyShadows().empty()) << frame;
		EXPECT_EQ(Shadows().DirtyShadows().count(chair->GetShadowHandle()), 0u) << frame;
	}
}

TEST_F(ShadowMgrTest, ReceiversBeyondTheCasterAlongTheCastDirectionTakeItsShadow)
{
	Shadows().SetShadowDirection(Vector(0, 0, -1));
	CCaster* caster = Make(Vector(0, 0, 100), Vector(-10, -10, 0), Vector(10, 10, 20));
	Shadows().PreRender();
	// The caster's box spans heights 100 to 120 and the shadow falls from there. The receiver
	// "touching beneath" spans 90 to 100, so it only meets the caster's underside and must still
	// be kept.
	const struct
	{
		const char* what;
		Vector origin;
		Vector mins, maxs;
		bool culled;
	} rows[] = {
		{"below", Vector(0, 0, 60), Vector(-20, -20, 0), Vector(20, 20, 10), false},
		{"above", Vector(0, 0, 160), Vector(-20, -20, 0), Vector(20, 20, 10), true},
		{"beside the volume", Vector(300, 0, 60), Vector(-20, -20, 0), Vector(20, 20, 10), true},
		{"below the reach", Vector(0, 0, -400), Vector(-20, -20, 0), Vector(20, 20, 10), true},
		{"touching beneath", Vector(0, 0, 90), Vector(-40, -40, 0), Vector(40, 40, 10), false},
	};
	for (const auto& row : rows)
	{
		// Receivers cast nothing themselves, so the caster under test is the only source of a
		// shadow. A true result from CullReceiver means the receiver is left out.
		CCaster* receiver = Make(row.origin, row.mins, row.maxs, SHADOW_CAST_NONE);
		EXPECT_EQ(Shadows().CullReceiver(caster->GetShadowHandle(), receiver, caster), row.culled) << row.what;
	}
}

TEST_F(ShadowMgrTest, StaticPropsTakeMarkedTextureShadowsAndFlashlightsStudioModelsOnlyFlashlights)
{
	Shadows().SetShadowDirection(Vector(0, 0, -1));
	// The receiver lies directly beneath each caster, so a refusal below comes from the shadow
	// type, the flags or the receiver type, not from geometry. Either flag alone lets a texture
	// shadow onto a prop; a blob is refused even with both.
	CCaster* receiver = Make(Vector(0, 0, 0), Vector(-40, -40, 0), Vector(40, 40, 10), SHADOW_CAST_NONE);
	const struct
	{
		ShadowKind type;
		int flags;
		int receiverType;
		bool added;
	} rows[] = {
		{SHADOW_CAST_RENDER_TO_TEXTURE, 0, SHADOW_RECEIVER_PROP, false},
		{SHADOW_CAST_RENDER_TO_TEXTURE, 0x80, SHADOW_RECEIVER_PROP, true},
		{SHADOW_CAST_RENDER_TO_TEXTURE, 0x2000, SHADOW_RECEIVER_PROP, true},
		{SHADOW_CAST_BLOBBY, 0x80 | 0x2000, SHADOW_RECEIVER_PROP, false},
		{SHADOW_CAST_RENDER_TO_TEXTURE, 0x80, SHADOW_RECEIVER_STUDIO, false},
		{SHADOW_CAST_BLOBBY, 0, SHADOW_RECEIVER_STUDIO, false},
	};
	for (const auto& row : rows)
	{
		CCaster* caster = Make(Vector(0, 0, 30), Vector(-10, -10, 0), Vector(10, 10, 20), row.type);
		caster->AddFlag(row.flags);
		Shadows().PreRender();
		const int before = ClientTestHost().ClientRender().staticProps.shadowsAdded;
		const size_t receiversBefore = EngineRecord(caster)->receivers.size();
		Shadows().AttachShadowToReceiver(caster->GetShadowHandle(), receiver, row.receiverType);
		// An accepted prop shows up in the static prop counter and an accepted studio model in the
		// engine record's receiver list, so a change in either counts as added.
		const bool added = ClientTestHost().ClientRender().staticProps.shadowsAdded != before ||
						   EngineRecord(caster)->receivers.size() != receiversBefore;
		EXPECT_EQ(added, row.added) << "type " << row.type << " flags " << row.flags << " receiver "
									<< row.receiverType;
		// All rows use the same spot, so each caster is told to stop casting before the next one
		// is placed there.
		caster->AddEffects(EFFECTF_NOSHADOW);
		caster->RemoveFlag(row.flags);
	}
	// A caster is never its own receiver.
	CCaster* self = Make(Vector(0, 0, 30), Vector(-10, -10, 0), Vector(10, 10, 20));
	// With this flag the shadow would be accepted by another prop, as the second row shows, so
	// only the self test can turn it away.
	self->AddFlag(0x80);
	Shadows().PreRender();
	const int before = ClientTestHost().ClientRender().staticProps.shadowsAdded;
	Shadows().AttachShadowToReceiver(self->GetShadowHandle(), self, SHADOW_RECEIVER_PROP);
	EXPECT_EQ(ClientTestHost().ClientRender().staticProps.shadowsAdded, before);

	// A flashlight pointing down at the receiver falls on both kinds.
	FlashlightState state;
	state.origin = Vector(0, 0, 200);
	state.direction = Vector(0, 0, -1);
	state.nearZ = 4.0f;
	state.farZ = 750.0f;
	state.horizontalFOV = state.verticalFOV = 45.0f;
	// Flashlights get ids from the same space as shadows, so Find and AttachShadowToReceiver take
	// them alike. From 200 units up, a 45-degree cone is about 83 units in radius at height 0,
	// which covers the receiver's 40-unit half-width.
	const ShadowId light = Shadows().CreateFlashlight(state);
	const CHostShadowMgr::Record* engine = Engine().Find(Shadows().Find(light)->m_ShadowHandle);
	ASSERT_NE(engine, nullptr);
	EXPECT_EQ(engine->kind, 2);
	const int propsBefore = ClientTestHost().ClientRender().staticProps.shadowsAdded;
	Shadows().AttachShadowToReceiver(light, receiver, SHADOW_RECEIVER_PROP);
	Shadows().AttachShadowToReceiver(light, receiver, SHADOW_RECEIVER_STUDIO);
	// Two attaches, one in each place: the prop raises the counter by one and the studio model is
	// the single entry in the receiver list.
	EXPECT_EQ(ClientTestHost().ClientRender().staticProps.shadowsAdded, propsBefore + 1);
	EXPECT_EQ(engine->receivers.size(), 1u);
	// One off to the side, outside the cone, takes nothing.
	CCaster* aside = Make(Vector(2000, 0, 0), Vector(-10, -10, 0), Vector(10, 10, 10), SHADOW_CAST_NONE);
	Shadows().AttachShadowToReceiver(light, aside, SHADOW_RECEIVER_PROP);
	EXPECT_EQ(ClientTestHost().ClientRender().staticProps.shadowsAdded, propsBefore + 1);
	// TearDown releases only casters, so the light is destroyed by hand. The engine pointer taken
	// above must not be used after this.
	Shadows().DestroyFlashlight(light);
	EXPECT_EQ(Shadows().Find(light), nullptr);
}

TEST_F(ShadowMgrTest, TheShadowColourFollowsTheLevelsAmbientLightAndTheCommandNeedsThreeValues)
{
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	const Vector saved = engineClient.m_ambientLight;
	engineClient.m_ambientLight = Vector(0.1f, 0.2f, 0.3f);
	// The colour is worked out during this call, so the ambient value can be put back right after
	// it. The results match three times the ambient plus 0.3, capped at 1: 0.1 gives 0.6 or 153,
	// 0.2 gives 0.9 or 229 after the fraction is dropped, and 0.3 gives 1.2, hence 255.
	Shadows().LevelInitPreEntity();
	engineClient.m_ambientLight = saved;
	EXPECT_EQ(Shadows().ShadowColor()[0], 153);
	EXPECT_EQ(Shadows().ShadowColor()[1], 229);
	EXPECT_EQ(Shadows().ShadowColor()[2], 255) << "above 1 is full";
	float tint[3];
	// The colour must also reach the material as a tint between 0 and 1: 153 / 255 = 0.6.
	Shadows().SimpleMaterial()->GetColorModulation(tint);
	EXPECT_NEAR(tint[0], 0.6f, 1e-2f);

	qv::LogCapture log;
	HostConsole().ExecuteLine("r_shadowcolor 10 20");
	// With no values the command prints the colour, which also shows that the two-value call
	// before it changed no channel.
	HostConsole().ExecuteLine("r_shadowcolor");
	EXPECT_EQ(Shadows().ShadowColor()[0], 153) << "two values do nothing";
	EXPECT_NE(log.Text().find("Shadow color 153 229 255"), std::string::npos) << log.Text();
	HostConsole().ExecuteLine("r_shadowcolor 10 20 30");
	EXPECT_EQ(Shadows().ShadowColor()[2], 30);
}

namespace
{
// The texture pass over every leaf, seen from behind the desk along +x.
class ShadowTexturePass : public ShadowMgrTest
{
protected:
	void SetUp() override
	{
		// The base comes first, since it checks that the level has started and sets the switch
		// this class relies on.
		ShadowMgrTest::SetUp();
		CHostEngineClient& engineClient = ClientTestHost().EngineClient();
		m_savedOrigin = engineClient.m_viewOrigin;
		m_savedAngles = engineClient.m_cullAngles;
		engineClient.m_viewOrigin = Vector(-300, 0, 40);
		engineClient.m_cullAngles = QAngle(0, 0, 0);
		// World to view space (x right, y up, z back) for that eye.
		const float view[16] = {0, -1, 0, 0, 0, 0, 1, -40, -1, 0, 0, -300, 0, 0, 0, 1};
		// The mode is chosen before the load because a load goes to the current mode's matrix.
		// With these rows the world point (0, 100, 45) becomes (-100, 5, -300): 100 to the left, 5
		// above the eye and 300 in front.
		materials->MatrixMode(MATERIAL_VIEW);
		materials->LoadMatrix(view);
		// Every leaf is passed in, so which shadows get listed does not depend on working out the
		// visible leaves.
		for (int leaf = 0; leaf < ClientLeafSystem()->LeafCount(); ++leaf)
			m_leaves.push_back(static_cast<uint16_t>(leaf));
		ClientTestHost().ModelRender().m_shadowDraws.clear();
	}
	void TearDown() override
	{
		CHostEngineClient& engineClient = ClientTestHost().EngineClient();
		engineClient.m_viewOrigin = m_savedOrigin;
		engineClient.m_cullAngles = m_savedAngles;
		// The view matrix is still the selected one, so this resets what SetUp loaded.
		materials->LoadIdentity();
		ShadowMgrTest::TearDown();
	}
	// One frame's pass; the silhouettes drawn in it. With `listed`, the shadows in the order the
	// leaves list them once the frame has placed them (each once).
	std::vector<IClientRenderable*> Pass(int frame, std::vector<ClientShadowRef>* listed = nullptr)
	{
		// The frame number must differ from the last pass, because a shadow already listed in a
		// frame is not listed again in it.
		ClientTestHost().ClientGlobalsRecord().framecount = frame;
		Shadows().PreRender();
		if (listed)
		{
			struct CListing final : IClientLeafShadowEnum
			{
				std::vector<ClientShadowRef>* out;
				bool EnumShadow(ClientShadowRef shadow) override
				{
					// The same shadow can turn up in several leaves. Keeping only its first
					// appearance preserves the order in which the leaves give them.
					if (std::find(out->begin(), out->end(), shadow) == out->end())
						out->push_back(shadow);
					// Returning true carries the walk on to the remaining shadows.
					return true;
				}
			} listing;
			listing.out = listed;
			ClientLeafSystem()->VisitShadowsInLeaves(static_cast<int>(m_leaves.size()), m_leaves.data(), &listing);
		}
		// Cleared just before the pass, so the returned list holds this frame's silhouettes alone,
		// in the order drawn.
		ClientTestHost().ModelRender().m_shadowDraws.clear();
		Shadows().ComputeShadowTextures(static_cast<int>(m_leaves.size()), m_leaves.data());
		return ClientTestHost().ModelRender().m_shadowDraws;
	}
	static bool UsingSimple(C_BaseEntity* caster) { return (Record(caster).m_Flags & SHADOW_FLAG_USING_SIMPLE) != 0; }

	std::vector<uint16_t> m_leaves;
	Vector m_savedOrigin;
	QAngle m_savedAngles;
};
} // namespace

TEST_F(ShadowTexturePass, OverTheLimitTheLargestIsDrawnAndTheRestShowTheSimpleMaterialForThatFrame)
{
	Shadows().SetShadowDirection(Vector(0, 0, -1));
	// Near the eye is large on screen; farther ones smaller.
	CCaster* near = Make(Vector(-150, 0, 20), Vector(-10, -10, 0), Vector(10, 10, 20));
	CCaster* middle = Make(Vector(0, 100, 20), Vector(-10, -10, 0), Vector(10, 10, 20));
	CCaster* far = Make(Vector(200, -100, 20), Vector(-10, -10, 0), Vector(10, 10, 20));
	// The boxes are equal and stand 150, 300 and 500 units ahead of the eye, so their size on
	// screen ranks near, middle, far. One texture is allowed.
	Var("r_shadowmaxrendered")->SetValueInt(1);
	std::vector<IClientRenderable*> drawn = Pass(5000);
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0], near);
	EXPECT_FALSE(UsingSimple(near));
	EXPECT_TRUE(UsingSimple(middle));
	EXPECT_TRUE(UsingSimple(far));
	EXPECT_EQ(MaterialOf(middle), "decals/simpleshadow");
	EXPECT_EQ(MaterialOf(near), "decals/rendershadow");

	// The cell's texture coordinates, half a texel in.
	int x, y, w, h;
	ASSERT_TRUE(Shadows().Allocator().GetCellRect(Record(near).m_ShadowTexture, x, y, w, h));
	const ShadowProjection& info = EngineRecord(near)->info;
	// A cell 64 wide at x 0 gives an origin of 0.5 / 1024 and a size of 63 / 1024, so sampling
	// stays between the centres of the cell's outer texels and does not blend in a neighbour.
	EXPECT_FLOAT_EQ(info.texOrigin[0], (x + 0.5f) / 1024.0f);
	EXPECT_FLOAT_EQ(info.texOrigin[1], (y + 0.5f) / 1024.0f);
	EXPECT_FLOAT_EQ(info.texSize[0], (w - 1) / 1024.0f);
	EXPECT_FLOAT_EQ(info.texSize[1], (h - 1) / 1024.0f);

	// Even a shadow with a good cell drops to the simple material past the limit: the next frame the
	// clean near one is not redrawn, so the middle one is, and the far one waits.
	drawn = Pass(5001);
	ASSERT_EQ(drawn.size(), 1u);
	// The limit counts textures drawn in a frame, not shadows shown with one, so near keeps its
	// cell and middle still gets its turn.
	EXPECT_EQ(drawn[0], middle);
	EXPECT_FALSE(UsingSimple(near));
	EXPECT_FALSE(UsingSimple(middle));
	EXPECT_EQ(MaterialOf(middle), "decals/rendershadow");
	EXPECT_TRUE(UsingSimple(far));

	// Within the limit, the far one is drawn and nothing else needs it.
	Var("r_shadowmaxrendered")->SetValueInt(32);
	drawn = Pass(5002);
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(drawn[0], far);
	EXPECT_TRUE(Pass(5003).empty()) << "clean cells are kept";
}

TEST_F(ShadowTexturePass, AmongEqualAreasTheEarlierListedShadowIsDrawnFirst)
{
	Shadows().SetShadowDirection(Vector(0, 0, -1));
	// Mirrored about the view's axis, so both cover the same area of the screen, and made
	// before a larger one farther off. Which of the two the leaves list first follows the
	// handles earlier shadows left free, so the pass is held to the leaves' own order.
	CCaster* upper = Make(Vector(0, 100, 45), Vector(-10, -10, 0), Vector(10, 10, 20));
	CCaster* lower = Make(Vector(0, 100, 15), Vector(-10, -10, 0), Vector(10, 10, 20));
	CCaster* large = Make(Vector(200, 0, 20), Vector(-40, -40, 0), Vector(40, 40, 80));
	// The large caster takes one of the two places, leaving a single one for the equal pair. The
	// upper box spans 5 to 25 above the eye's height and the lower one 5 to 25 below it.
	Var("r_shadowmaxrendered")->SetValueInt(2);
	std::vector<ClientShadowRef> listed;
	const std::vector<IClientRenderable*> drawn = Pass(5500, &listed);
	// Gives a shadow's place in the listing, or the list's size when it is absent. The two asserts
	// below rule that out before the places are compared.
	const auto at = [&](CCaster* caster) {
		return std::find(listed.begin(), listed.end(), caster->GetShadowHandle()) - listed.begin();
	};
	ASSERT_LT(at(upper), static_cast<long>(listed.size()));
	ASSERT_LT(at(lower), static_cast<long>(listed.size()));
	CCaster* listedFirst = at(upper) < at(lower) ? upper : lower;
	CCaster* listedSecond = listedFirst == upper ? lower : upper;
	ASSERT_EQ(drawn.size(), 2u);
	EXPECT_EQ(drawn[0], large);
	EXPECT_EQ(drawn[1], listedFirst);
	EXPECT_TRUE(UsingSimple(listedSecond));
}

TEST_F(ShadowTexturePass, ManyShadowsAreDrawnLargestFirstWhateverOrderTheyWereMadeIn)
{
	Shadows().SetShadowDirection(Vector(0, 0, -1));
	// Nearer the eye is larger on screen; made out of order, so the ranking has runs to merge.
	const float along[] = {100, -200, 200, 0, -100, 250, 50, 150, -50};
	std::vector<CCaster*> casters;
	for (float x : along)
		casters.push_back(Make(Vector(x, 0, 20), Vector(-10, -10, 0), Vector(10, 10, 20)));
	std::vector<IClientRenderable*> expected(casters.begin(), casters.end());
	// All boxes are equal and on the view's axis, so ascending x from the eye at -300 is the same
	// as descending size on screen.
	std::sort(expected.begin(), expected.end(),
			  [](IClientRenderable* a, IClientRenderable* b) { return a->GetRenderOrigin().x < b->GetRenderOrigin().x; });
	// The vector comparison checks both order and completeness. It needs a limit of at least nine,
	// which the test leaves at the current setting.
	EXPECT_EQ(Pass(5700), expected);
	// The next frame's list is its own: a moved caster is drawn again, alone.
	casters[3]->SetAbsOrigin(Vector(20, 0, 20));
	// The other eight cells are clean after the first pass, so only the caster marked here should
	// be drawn.
	Shadows().MarkTextureDirty(casters[3]->GetShadowHandle());
	EXPECT_EQ(Pass(5701), (std::vector<IClientRenderable*>{casters[3]}));
	// With no texture allowed, what is listed shows the simple material; one gone out of view is not listed.
	CCaster* gone = casters[0];
	gone->SetAbsOrigin(Vector(0, 2000, 20));
	// The mark makes PreRender project the shadow at its new place, out of view, before the leaves
	// are walked.
	Shadows().MarkShadowDirty(gone->GetShadowHandle(), true);
	Var("r_shadowmaxrendered")->SetValueInt(0);
	EXPECT_TRUE(Pass(5702).empty());
	// The simple material is given only to shadows the pass lists, so one out of view keeps its
	// flag clear even at a limit of zero.
	EXPECT_FALSE(UsingSimple(gone));
	for (CCaster* caster : casters)
	{
		if (caster != gone)
		{
			EXPECT_TRUE(UsingSimple(caster)) << caster->GetRenderOrigin().x;
		}
	}
}

TEST_F(ShadowTexturePass, AnAnimatingCasterIsRedrawnEveryFrameAndAShadowIsListedOncePerFrame)
{
	CCaster* still = Make(Vector(0, 60, 20), Vector(-10, -10, 0), Vector(10, 10, 20));
	CCaster* moving =
		Make(Vector(0, -60, 20), Vector(-10, -10, 0), Vector(10, 10, 20), SHADOW_CAST_RENDER_TO_TEXTURE_DYNAMIC);
	// The flag follows from the cast type and is present before any frame has run.
	EXPECT_NE(Record(moving).m_Flags & SHADOW_FLAG_ANIMATING, 0);
	// Both need a first drawing. From the next frame on, the still one's cell is clean and only
	// the animating one is drawn.
	EXPECT_EQ(Pass(6000).size(), 2u);
	for (int frame = 6001; frame < 6004; ++frame)
	{
		const std::vector<IClientRenderable*> drawn = Pass(frame);
		ASSERT_EQ(drawn.size(), 1u) << frame;
		EXPECT_EQ(drawn[0], moving);
	}
	// A second view in the same frame lists nothing again.
	ClientTestHost().ModelRender().m_shadowDraws.clear();
	// Called directly so the frame number stays 6003. The animating caster would otherwise be
	// drawn again, so an empty result shows that the once-per-frame rule wins.
	Shadows().ComputeShadowTextures(static_cast<int>(m_leaves.size()), m_leaves.data());
	EXPECT_TRUE(ClientTestHost().ModelRender().m_shadowDraws.empty());
	// The still caster was not drawn in that frame but was listed, so the field records listing
	// and not drawing.
	EXPECT_EQ(Record(still).m_nLastListedFrame, 6003);

	// After a lost device every texture is drawn again.
	ClientTestHost().Materials().RestoreDevice();
	// The still caster is included although nothing about it changed, as its cell's contents are
	// no longer relied on.
	EXPECT_EQ(Pass(6004).size(), 2u);
}

// The page as a picture: every cell outlined in its block, the cells shadows hold filled (brighter
// for cells drawn this frame). Written to build/bin/shots/shadow_page.png.
TEST_F(ShadowTexturePass, ThePagePictureOutlinesEveryCellAndFillsTheUsedOnes)
{
	Shadows().SetShadowDirection(Vector(0, 0, -1));
	for (int i = 0; i < 12; ++i)
	{
		// Sizes run from 4 to 70, so the shadows ask for cells of different sizes and the picture
		// shows more than one kind of block.
		const float size = 4.0f + 6.0f * static_cast<float>(i);
		Make(Vector(-200 + 30.0f * i, -150 + 25.0f * i, 10), Vector(-size, -size, 0), Vector(size, size, size));
	}
	ASSERT_FALSE(Pass(7000).empty());
	const ShadowTextureAllocator& page = Shadows().Allocator();
	// The picture has the page's own size, so cell coordinates are used without scaling.
	CGuiRaster picture(1024, 1024, Color(16, 16, 20, 255));
	int used = 0;
	for (const ShadowTextureAllocator::Cell& cell : page.Cells())
	{
		if (cell.owner != INVALID_SHADOW_TEXTURE_HANDLE)
		{
			++used;
			const bool thisFrame = cell.frame == page.CurrentFrame();
			const Color fill = thisFrame ? Color(240, 200, 80, 255) : Color(120, 100, 50, 255);
			// The fill stays one pixel inside the cell to leave room for the outline: a cell of 8
			// at 0 is filled from 1 to 6 in both directions.
			for (int y = cell.y + 1; y < cell.y + cell.size - 1; ++y)
				picture.DrawLine(cell.x + 1, y, cell.x + cell.size - 2, y, fill, 255);
		}
		const Color edge = Color(60 + 20 * page.BlockPower(cell.block), 90, 140, 255);
		// Line ends are inclusive, so the last pixel is at position plus size minus 1.
		// Neighbouring outlines then lie side by side and do not overlap.
		const int x1 = cell.x + cell.size - 1, y1 = cell.y + cell.size - 1;
		picture.DrawLine(cell.x, cell.y, x1, cell.y, edge, 255);
		picture.DrawLine(cell.x, y1, x1, y1, edge, 255);
		picture.DrawLine(cell.x, cell.y, cell.x, y1, edge, 255);
		picture.DrawLine(x1, cell.y, x1, y1, edge, 255);
	}
	EXPECT_GE(used, 8) << "those in view";
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/shadow_page.png").c_str()));
}

TEST_F(ShadowTexturePass, TheDebugDisplayDrawsTheWholePageOverTheView)
{
	CHostMaterialSystem& materialSystem = ClientTestHost().Materials();
	const size_t before = materialSystem.Draws().size();
	Shadows().DrawShadowTexturePage(640, 480);
	// One more draw means the page goes out as a single mesh. The reference below points into the
	// draw list, so it is read before drawing is asked for again.
	ASSERT_EQ(materialSystem.Draws().size(), before + 1);
	const HostMeshDraw& page = materialSystem.Draws().back();
	EXPECT_EQ(page.material, "decals/rendershadow");
	ASSERT_EQ(page.vertices.size(), 4u);
	// Vertex 2 is the corner opposite the origin. Position (640, 480) with texture coordinate (1,
	// 1) means the whole page is stretched over the whole view.
	EXPECT_EQ(page.vertices[2].position.x, 640.0f);
	EXPECT_EQ(page.vertices[2].position.y, 480.0f);
	EXPECT_EQ(page.vertices[2].u, 1.0f);
	EXPECT_EQ(page.vertices[2].v, 1.0f);

	SetRenderToTexture(false);
	Shadows().DrawShadowTexturePage(640, 480);
	EXPECT_EQ(materialSystem.Draws().size(), before + 1) << "no page without textures";
}

TEST_F(ShadowMgrTest, TheShadowMaterialsReadThePageAndTheProjectionOfTheShadowDrawn)
{
	CCaster* crate = Make(Vector(0, 0, 40), Vector(-10, -10, 0), Vector(10, 10, 20));
	Shadows().PreRender();
	ASSERT_NE(Shadows().ShadowPage(), nullptr);
	IMaterial* onModels = materials->LookupMaterial("decals/rendermodelshadow", "Decal textures");
	// The shadow's handle travels in the pointer argument as a plain number; it is not an address
	// and must not be dereferenced. Binding is what fills the material's variables for that
	// shadow, so they are read only afterwards.
	materials->Bind(onModels, reinterpret_cast<void*>(static_cast<uintptr_t>(crate->GetShadowHandle())));
	bool found = false;
	IMaterialVar* base = onModels->FindMaterialVariable("$basetexture", &found);
	ASSERT_TRUE(found);
	EXPECT_EQ(base->GetTexture(), Shadows().ShadowPage());
	const ShadowProjection& info = EngineRecord(crate)->info;
	// Exact equality is meant here and below: the material takes the projection's numbers
	// unchanged.
	EXPECT_EQ(onModels->FindMaterialVariable("$falloffdistance", &found)->GetFloat(), info.maxDist);
	EXPECT_EQ(onModels->FindMaterialVariable("$falloffoffset", &found)->GetFloat(), info.falloffOffset);
	float transform[16];
	onModels->FindMaterialVariable("$basetexturetransform", &found)->GetMatrixValue(transform);
	EXPECT_EQ(transform[3], info.worldToShadow[3]);

	IMaterial* onWorld = materials->LookupMaterial("decals/rendershadow", "Decal textures");
	// No shadow is passed, and the page must still be set as the base texture, since it is shared
	// by all texture shadows.
	materials->Bind(onWorld, nullptr);
	EXPECT_EQ(onWorld->FindMaterialVariable("$basetexture", &found)->GetTexture(), Shadows().ShadowPage());
}
