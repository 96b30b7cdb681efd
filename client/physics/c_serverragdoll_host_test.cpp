// Ragdolls the server simulates, on the client under the host: the elements'
// bones from the collision text, the network's poses or an overlay animation by
// blend weight, and the attached kind's shift onto its parent's bone and its
// ease away after a detach, and the fade by the distances the server set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/c_serverragdoll.h"
#include "client/physics/ragdoll_test_util.h"
#include "client/view/clientleafsystem.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "shared/animation/bone_setup.h"

namespace
{
// A bone matrix keeps its translation in the fourth column.
Vector BoneOrigin(const Matrix3x4& m) { return Vector(m[0][3], m[1][3], m[2][3]); }

// The host and the ragdoll models are set up once for the suite, while the level, the entity list
// and the saved globals belong to a single test. The tests move the clock in g_engineGlobals by
// hand, so it is saved before and put back after each of them.
class ServerRagdollOnClient : public ::testing::Test
{
protected:
	static void SetUpTestSuite()
	{
		ClientTestHost();
		AddRagdollTestGame();
	}
	void SetUp() override { m_saved = *g_engineGlobals; }
	void TearDown() override
	{
		// Handles are kept instead of pointers because a test may release an entity itself; its
		// handle then finds nothing here and the entity is not released twice.
		for (const CHandleBase& handle : m_handles)
			if (C_BaseEntity* entity = ClientEntityFromHandle(handle))
				entity->Release();
		*g_engineGlobals = m_saved;
	}
	// Builds a client-only entity with its model set and notes its handle for TearDown. The model
	// is precached first, so SetModel can find it.
	template <class T> T* Make(const char* model)
	{
		ClientTestHost().Engine().PrecacheModel(model, true);
		auto* entity = new T;
		EXPECT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
		EXPECT_TRUE(entity->SetModel(model)) << model;
		m_handles.push_back(entity->GetRefEHandle());
		return entity;
	}
	// The network's pose: element i at (10 i, 0, 100 + 20 i), turned 90 degrees about z.
	static void NetworkPose(C_ServerRagdoll* ragdoll)
	{
		// Fills the arrays up to the limit, not to the model's element count, so the same pose
		// serves any model.
		for (int i = 0; i < RAGDOLL_ELEMENT_LIMIT; ++i)
		{
			ragdoll->m_ragPos[i] = Vector(10.0f * static_cast<float>(i), 0, 100.0f + 20.0f * static_cast<float>(i));
			ragdoll->m_ragAngles[i] = QAngle(0, 90, 0);
		}
	}
	static std::vector<Matrix3x4> Bones(C_BaseAnimating* entity, int mask = BONE_USED_BY_ANYTHING)
	{
		std::vector<Matrix3x4> bones(STUDIO_MAX_BONES);
		// The cache is dropped and the frame count moved on, so that a second call in one test
		// computes the pose from the present fields and clock and does not hand back the last one.
		entity->InvalidateBoneCache();
		g_engineGlobals->framecount += 1;
		EXPECT_TRUE(entity->SetupBones(bones.data(), STUDIO_MAX_BONES, mask, g_engineGlobals->curtime));
		return bones;
	}

	std::vector<CHandleBase> m_handles;
	ClientGlobals m_saved;
	// As a member the level outlives TearDown, so the entities are released while it still stands.
	ClientLevel m_level{"ragdoll_room"};
};

TEST_F(ServerRagdollOnClient, ElementsTakeTheBonesOfTheSolidsUpToTheLimit)
{
	struct Case
	{
		const char* model;
		int elements;
		// Whether the model has no collision data, which must be logged as an error; for the
		// others the same line must be absent.
		bool missing;
	} cases[] = {
		{"models/tests/ragdoll3.mdl", 3, false},
		{"models/tests/ragdoll25.mdl", 24, false},
		{"models/tests/plain_box.mdl", 0, true},
	};
	for (const Case& c : cases)
	{
		// A new capture for each case keeps one model's error out of the next one's text.
		qv::LogCapture log;
		auto* ragdoll = Make<C_ServerRagdoll>(c.model);
		EXPECT_EQ(ragdoll->ElementCount(), c.elements) << c.model;
		for (int i = 0; i < c.elements; ++i)
			EXPECT_EQ(ragdoll->ElementBone(i), i) << c.model;
		EXPECT_EQ(log.Text().find("*** ERROR: C_ServerRagdoll::InitModel: models/tests/plain_box.mdl missing "
								  "vcollide data ***") != std::string::npos,
				  c.missing)
			<< log.Text();
	}
}

// At five a second a frame of 0.05 s moves the weight by 0.25, so four frames take it from 0 to 1.
// The fifth shows that it stops at the target, and one frame towards 0 brings it down to 0.75.
TEST_F(ServerRagdollOnClient, TheOverlayWeightApproachesItsTargetAtFiveASecond)
{
	auto* ragdoll = Make<C_ServerRagdoll>("models/tests/ragdoll3.mdl");
	ragdoll->m_flBlendWeight = 1.0f;
	const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
	g_engineGlobals->frametime = 0.05f;
	for (float weight : expected)
	{
		ragdoll->Simulate();
		EXPECT_NEAR(ragdoll->BlendWeightNow(), weight, 1e-5f);
	}
	ragdoll->m_flBlendWeight = 0.0f;
	ragdoll->Simulate();
	EXPECT_NEAR(ragdoll->BlendWeightNow(), 0.75f, 1e-5f);
}

TEST_F(ServerRagdollOnClient, BonesFollowTheNetworkUnlessAWeightedOverlayDrivesThem)
{
	struct Case
	{
		const char* what;
		int overlay;
		float weight;
		bool network;
	} cases[] = {
		{"no overlay", -1, 1.0f, true},
		{"an overlay at weight 0", 1, 0.0f, true},
		{"an overlay past the model's sequences", 7, 1.0f, true},
		{"an overlay at full weight", 1, 1.0f, false},
	};
	for (const Case& c : cases)
	{
		auto* ragdoll = Make<C_ServerRagdoll>("models/tests/ragdoll3_hanging.mdl");
		NetworkPose(ragdoll);
		ragdoll->m_nOverlaySequence = c.overlay;
		ragdoll->m_flBlendWeight = c.weight;
		// A whole second allows a move of 5, so one Simulate brings the weight to its target and
		// the case tests the final weight, not a blend on the way.
		g_engineGlobals->frametime = 1.0f;
		ragdoll->Simulate();
		std::vector<Matrix3x4> bones = Bones(ragdoll);
		for (int i = 0; i < 3; ++i)
		{
			// An element counts as network-posed when its bone lies within a thousandth of a unit
			// of the position sent for it.
			const bool onNetwork = (BoneOrigin(bones[i]) - ragdoll->m_ragPos[i]).Length() < 1e-3f;
			EXPECT_EQ(onNetwork, c.network) << c.what << ", element " << i;
		}
		if (c.network)
		{
			Vector forward;
			// Column 0 is the bone's forward axis; a yaw of 90 degrees turns it from +x to +y.
			MatrixGetColumn(bones[2], 0, forward);
			EXPECT_NEAR(forward.y, 1.0f, 1e-4f) << c.what << ": turned as the network says";
		}
	}
}

TEST_F(ServerRagdollOnClient, TheNetworksPoseIsTakenAsItIsWithoutTheModelsOwnBoneTouches)
{
	// A model drawn wider widens its animated root bone; a root bone the network poses stays as sent.
	auto* ragdoll = Make<C_ServerRagdoll>("models/tests/ragdoll3_hanging.mdl");
	NetworkPose(ragdoll);
	ragdoll->SetModelWidthScale(2.0f);
	std::vector<Matrix3x4> bones = Bones(ragdoll);
	Matrix3x4 sent;
	// The expected matrix is built straight from the sent angles and position, so any widening of
	// the axes or the origin would show in one of the twelve numbers.
	AnglesToMatrixWithPosition(ragdoll->m_ragAngles[0], ragdoll->m_ragPos[0], sent);
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 4; ++column)
			EXPECT_NEAR(bones[0][row][column], sent[row][column], 1e-4f) << row << ", " << column;
}

TEST_F(ServerRagdollOnClient, AnAttachedRagdollHangsOnItsParentAndEasesAwayAfterLettingGo)
{
	auto* parent = Make<C_BaseAnimating>("models/tests/ragdoll3.mdl");
	parent->SetAbsOrigin(Vector(300, 0, 0));
	auto* ragdoll = Make<C_ServerRagdollAttached>("models/tests/ragdoll3_hanging.mdl");
	NetworkPose(ragdoll);
	ragdoll->SetParent(parent, 0);
	// The ragdoll's chest (element 1) hangs 2 units up its bone from 5 units above the parent's head.
	ragdoll->m_boneIndexAttached = 2;
	ragdoll->m_ragdollAttachedObjectIndex = 1;
	ragdoll->m_attachmentPointBoneSpace = Vector(0, 0, 5);
	ragdoll->m_attachmentPointRagdollSpace = Vector(0, 0, 2);
	// The attachment fields and the parent are set before this call, which lets the entity take
	// them up as it would after a network update.
	ragdoll->OnDataChanged(UPDATE_KIND_CHANGED);
	g_engineGlobals->curtime = 10.0f;
	std::vector<Matrix3x4> bones = Bones(ragdoll);
	// The parent's head stands at 32; the point 5 above it is where the chest's point goes.
	const Vector attachPoint(300, 0, 37);
	Vector hung;
	MatrixTransformPoint(Vector(0, 0, 2), bones[1], hung);
	EXPECT_NEAR((hung - attachPoint).Length(), 0.0f, 1e-3f);
	// Read while still attached, since the steps below measure how much of this full shift is
	// left.
	const Vector shift = ragdoll->AttachOffset();
	EXPECT_NEAR((ragdoll->GetAbsOrigin() - attachPoint).Length(), 0.0f, 1e-3f);

	// Let go at 10 s: half the shift at 10.1 s, none at 10.2 s.
	ragdoll->SetParent(nullptr);
	ragdoll->OnDataChanged(UPDATE_KIND_CHANGED);
	const struct
	{
		float at;
		float left;
	} steps[] = {{10.1f, 0.5f}, {10.2f, 0.0f}, {11.0f, 0.0f}};
	for (const auto& step : steps)
	{
		g_engineGlobals->curtime = step.at;
		bones = Bones(ragdoll);
		for (int i = 0; i < 3; ++i)
		{
			// For the chest, sent at (10, 0, 120), the point 2 above it goes from (10, 0, 122) to
			// (300, 0, 37), a shift of (290, 0, -85). Half of that at 10.1 s puts the bone at
			// (155, 0, 77.5).
			const Vector expected = ragdoll->m_ragPos[i] + shift * step.left;
			EXPECT_NEAR((BoneOrigin(bones[i]) - expected).Length(), 0.0f, 1e-3f) << step.at << ", bone " << i;
		}
	}
}

// The bad indices are tried on both sides, one past the end or far past it and below zero. The
// ragdoll still has its parent in these cases, so the index alone must keep the shift at zero.
TEST_F(ServerRagdollOnClient, TheHangingBoneIsSetUpWhateverTheMaskAndBadIndicesCountAsDetached)
{
	auto* parent = Make<C_BaseAnimating>("models/tests/ragdoll3.mdl");
	parent->SetAbsOrigin(Vector(300, 0, 0));
	struct Case
	{
		const char* what;
		int element;
		int parentBone;
		bool hangs;
	} cases[] = {
		{"the chest on the head", 1, 2, true},
		{"an element past the ragdoll's", 3, 2, false},
		{"a negative element", -1, 2, false},
		{"a bone past the parent's", 1, 99, false},
		{"a negative bone", 1, -5, false},
	};
	for (const Case& c : cases)
	{
		auto* ragdoll = Make<C_ServerRagdollAttached>("models/tests/ragdoll3_hanging.mdl");
		const StudioHdr* header = ragdoll->GetModelPtr();
		// The case proves something only if the hitbox mask leaves the chest out by itself, so
		// that is checked before the bones are asked for.
		ASSERT_EQ(StudioBone_Flags(StudioHeader_Bone(header, 1)) & BONE_USED_BY_HITBOX, 0) << "a vertex-only chest";
		NetworkPose(ragdoll);
		ragdoll->SetParent(parent, 0);
		ragdoll->m_ragdollAttachedObjectIndex = c.element;
		ragdoll->m_boneIndexAttached = c.parentBone;
		ragdoll->m_attachmentPointBoneSpace = Vector(0, 0, 5);
		ragdoll->OnDataChanged(UPDATE_KIND_CHANGED);
		g_engineGlobals->curtime = 20.0f;
		Bones(ragdoll, BONE_USED_BY_HITBOX);
		// The returned matrices are ignored and the entity's own cache is read, because the
		// question is whether the chest was set up beyond the mask.
		const Matrix3x4* cached = ragdoll->CachedBones();
		ASSERT_NE(cached, nullptr);
		Vector chest;
		// No point on the ragdoll's side is set here, so the chest's own origin is what lands at
		// height 37.
		MatrixTransformPoint(Vector(0, 0, 0), cached[1], chest);
		if (c.hangs)
			EXPECT_NEAR((chest - Vector(300, 0, 37)).Length(), 0.0f, 1e-3f) << c.what << ": the chest is set up, and hangs";
		else
			EXPECT_NEAR(ragdoll->AttachOffset().Length(), 0.0f, 1e-6f) << c.what << ": no shift";
	}
}
} // namespace

namespace
{
TEST_F(ServerRagdollOnClient, ARemovedRagdollLeavesItsPoseToTheEntityThatTakesOver)
{
	struct Case
	{
		const char* what;
		const char* heirModel;
		bool takesPose;
	} cases[] = {
		{"the same model takes the pose", "models/tests/ragdoll3_hanging.mdl", true},
		{"another model does not", "models/tests/ragdoll3.mdl", false},
	};
	for (const Case& c : cases)
	{
		auto* heir = Make<C_BaseAnimating>(c.heirModel);
		// The same place as the network's element 0, so the saved pelvis position relative to the
		// heir comes out as zero.
		heir->SetAbsOrigin(Vector(0, 0, 100));
		auto* ragdoll = Make<C_ServerRagdoll>("models/tests/ragdoll3_hanging.mdl");
		NetworkPose(ragdoll);
		ragdoll->m_hUnragdoll = heir->GetRefEHandle();
		// The bones are set up before the release, so there is a pose to hand over. The clock is
		// then set to 30, the save time expected below.
		Bones(ragdoll);
		g_engineGlobals->curtime = 30.0f;
		// The hand-over happens within this call. The heir is read afterwards and the ragdoll is
		// not touched again.
		ragdoll->Release();
		const RagdollInfo_t* pose = heir->SavedRagdollPose();
		EXPECT_EQ(pose && pose->m_bActive, c.takesPose) << c.what;
		if (!c.takesPose || !pose)
			continue;
		EXPECT_EQ(pose->m_flSaveTime, 30.0f);
		ASSERT_EQ(pose->m_nNumBones, 3);
		// The pelvis relative to the heir's own place; the chest relative to the pelvis.
		EXPECT_NEAR((pose->m_rgBonePos[0] - Vector(0, 0, 0)).Length(), 0.0f, 1e-3f) << c.what;
		// The chest lies (10, 0, 20) from the pelvis in the world, but the pelvis is turned 90
		// degrees, so its own frame has other components. The length is the same in both frames,
		// and that is what is compared.
		const Vector chestInPelvis = pose->m_rgBonePos[1];
		EXPECT_NEAR(chestInPelvis.Length(), Vector(10, 0, 20).Length(), 1e-3f) << c.what;
	}
}
} // namespace

namespace
{
TEST_F(ServerRagdollOnClient, ItsRenderBoxTurnsWithItWhenItsCollisionBoxIsItsOwn)
{
	auto* ragdoll = Make<C_ServerRagdoll>("models/tests/ragdoll3.mdl");
	// A quarter turn about z sends (x, y) to (-y, x), so a box of 10 by 20 half-widths becomes one
	// of 20 by 10 while its height stays. The box is deliberately not square, or the turn would
	// not show.
	ragdoll->SetAbsAngles(QAngle(0, 90, 0));
	CCollisionProperty* collision = ragdoll->CollisionProp();
	collision->m_vecMins = Vector(-10, -20, -5);
	collision->m_vecMaxs = Vector(10, 20, 5);
	const struct
	{
		int solid, flags;
		Vector mins, maxs;
	} rows[] = {
		{2, 0, Vector(-20, -10, -5), Vector(20, 10, 5)},	 // a box: turned a quarter about z
		{0, 0, Vector(-20, -10, -5), Vector(20, 10, 5)},	 // not solid: the same
		{6, 0x40, Vector(-20, -10, -5), Vector(20, 10, 5)},	 // in its own frame by flag
		{6, 0, Vector(-10, -20, -5), Vector(10, 20, 5)},	 // physics: as it is
	};
	for (const auto& row : rows)
	{
		collision->m_Solid = row.solid;
		collision->m_usSolidFlags = static_cast<uint16_t>(row.flags);
		Vector mins, maxs;
		ragdoll->GetRenderBounds(mins, maxs);
		EXPECT_NEAR((mins - row.mins).Length(), 0.0f, 1e-3f) << row.solid << " " << row.flags;
		EXPECT_NEAR((maxs - row.maxs).Length(), 0.0f, 1e-3f) << row.solid << " " << row.flags;
	}
}

TEST_F(ServerRagdollOnClient, TheLeafSystemFadesARagdollByTheDistancesTheServerSent)
{
	auto* ragdoll = Make<C_ServerRagdoll>("models/tests/ragdoll3.mdl");
	ragdoll->m_fadeMinDist = 100.0f;
	ragdoll->m_fadeMaxDist = 200.0f;
	CClientLeafSystem* leaves = ClientLeafSystem();
	// Blend and group are worked out by the leaf system, so a ragdoll outside it would leave
	// nothing to test.
	ASSERT_TRUE(ragdoll->IsInLeafSystem());
	leaves->PreRender();
	int leafList[128];
	const int leafCount = leaves->GetRenderableLeaves(ragdoll->RenderHandle(), leafList);
	ASSERT_GT(leafCount, 0);
	// The same leaves are handed back as the draw order, narrowed to the 16 bits that call takes,
	// so the ragdoll is met in the walk.
	const std::vector<uint16_t> order(leafList, leafList + leafCount);
	// The view's distance from the ragdoll; in the band it fades as any entity does, by the squared
	// distances (at 150: (200² - 150²) / (200² - 100²) of 255), drawn among the translucent; gone
	// past the band, unless the level overview turns fading off.
	struct Row
	{
		float distance;
		const char* overview;
		// At 150 the fraction is 17500 / 30000, or 0.583; times 255 that is 148.75, which is cut
		// to 148. At exactly 100 the fade has not begun.
		int blend;
		RenderGroup_t group;
	} rows[] = {
		{50.0f, "0", 255, RENDER_GROUP_OPAQUE},		 {150.0f, "0", 148, RENDER_GROUP_TRANSLUCENT},
		{250.0f, "0", 0, RENDER_GROUP_OPAQUE},		 {100.0f, "0", 255, RENDER_GROUP_OPAQUE},
		{250.0f, "1", 255, RENDER_GROUP_OPAQUE},
	};
	ConVar* overview = cvar->FindVar("cl_leveloverview");
	ASSERT_NE(overview, nullptr);
	const std::string savedOverview = overview->GetString();
	// The number goes up for each row, so the leaf system sees a new frame every time.
	int frame = 900000;
	for (const Row& row : rows)
	{
		overview->SetValueString(row.overview);
		// Moving the view along x alone makes its distance from the ragdoll equal to the row's.
		SetMainViewOrigin(ragdoll->GetAbsOrigin() + Vector(row.distance, 0, 0));
		leaves->ComputeTranslucentRenderLeaf(leafCount, order.data(), nullptr, ++frame);
		EXPECT_EQ(ragdoll->GetFxBlend(), row.blend) << "view at " << row.distance;
		EXPECT_EQ(leaves->Group(ragdoll->RenderHandle()), row.group) << "view at " << row.distance;
	}
	// TearDown restores the globals but not the variable or the view, so the test puts these back
	// itself.
	overview->SetValueString(savedOverview.c_str());
	SetMainViewOrigin(Vector(0, 0, 0));
}
} // namespace
