// A frame's model draw records are made from the last frame's, for their buffers: what a record
// holds is that draw's alone.
#include <gtest/gtest.h>

#include <cstring>

#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/engine/iclientnetworkable.h"
#include "platform/engine/viewsetup.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"
#include "platform/host/host_studiomodel.h"

namespace
{
void ExpectSameRecord(const CHostModelDraw& kept, const CHostModelDraw& made)
{
	EXPECT_EQ(kept.entityIndex, made.entityIndex);
	EXPECT_EQ(kept.model, made.model);
	EXPECT_EQ(kept.flags, made.flags);
	EXPECT_EQ(kept.origin, made.origin);
	EXPECT_EQ(kept.angles, made.angles);
	EXPECT_EQ(kept.skin, made.skin);
	EXPECT_EQ(kept.body, made.body);
	EXPECT_EQ(kept.hitboxSet, made.hitboxSet);
	EXPECT_EQ(kept.lightingOffset, made.lightingOffset);
	EXPECT_EQ(kept.bones, made.bones);
	EXPECT_EQ(kept.renderGroup, made.renderGroup);
	EXPECT_EQ(kept.bonePositions.size(), made.bonePositions.size());
	EXPECT_EQ(kept.boneParents, made.boneParents);
	EXPECT_EQ(kept.attachments.size(), made.attachments.size());
	EXPECT_EQ(kept.flex, made.flex);
	EXPECT_EQ(kept.flexSmoothed, made.flexSmoothed);
	EXPECT_EQ(kept.hasViewTarget, made.hasViewTarget);
	EXPECT_EQ(kept.viewTarget, made.viewTarget);
}

TEST(HostModelDraws, AFramesRecordsHoldNothingOfTheFrameBefore)
{
	model_t models[3] = {{0}, {1}, {2}};
	const Vector origin(1, 2, 3);
	const QAngle angles(4, 5, 6);
	const Matrix3x4 offset;
	CHostModelRender render;
	render.BeginFrame(1.0f);
	for (int i = 0; i < 3; ++i)
	{
		ModelDrawInfo info;
		info.model = &models[i];
		info.entityIndex = 10 + i;
		info.flags = 1;
		info.origin = &origin;
		info.angles = &angles;
		info.skin = 2;
		info.body = 3;
		info.hitboxSet = 1;
		info.lightingOffset = &offset;
		info.renderGroup = 3;
		EXPECT_EQ(render.DrawModel(info), 1);
	}
	// What a drawing renderable would have left in them.
	for (CHostModelDraw& draw : render.m_draws)
	{
		draw.bones = true;
		draw.bonePositions.assign(4, Vector(7, 8, 9));
		draw.boneParents = {-1, 0, 1, 2};
		draw.attachments.assign(2, Vector(1, 1, 1));
		draw.flex = {0.5f, 0.25f};
		draw.flexSmoothed = {0.5f};
		draw.hasViewTarget = true;
		draw.viewTarget = Vector(3, 3, 3);
	}

	// Fewer, plainer draws, twice: the lists trade places, then records come back from the spare ones.
	for (int frame = 2; frame <= 3; ++frame)
	{
		render.BeginFrame(static_cast<float>(frame));
		ModelDrawInfo info;
		info.model = &models[0];
		info.entityIndex = 20;
		EXPECT_EQ(render.DrawModel(info), 1);
		info.model = &models[1];
		info.entityIndex = 21;
		EXPECT_EQ(render.DrawModel(info), 1);
		ASSERT_EQ(render.m_draws.size(), 2u);
		for (int i = 0; i < 2; ++i)
		{
			CHostModelDraw made;
			made.entityIndex = 20 + i;
			made.model = &models[i];
			ExpectSameRecord(render.m_draws[static_cast<size_t>(i)], made);
		}
	}
}

// A renderable that hands out fixed bone matrices.
class BonesRenderable final : public IClientRenderable
{
public:
	Matrix3x4 bones[4];
	IClientUnknown* GetIClientUnknown() override { return nullptr; }
	const Vector& GetRenderOrigin() override { return m_origin; }
	const QAngle& GetRenderAngles() override { return m_angles; }
	bool ShouldDraw() override { return true; }
	IPVSNotifier* GetVisibilityNotifier() override { return nullptr; }
	unsigned short& RenderHandle() override { return m_handle; }
	int DrawModel(int) override { return 0; }
	bool SetupBones(Matrix3x4* boneToWorld, int maxBones, int, float) override
	{
		for (int i = 0; i < 4 && i < maxBones; ++i)
			boneToWorld[i] = bones[i];
		return true;
	}
	bool IsTransparent() override { return false; }
	void ComputeFxBlend() override {}
	int GetFxBlend() override { return 255; }
	void GetRenderBounds(Vector& mins, Vector& maxs) override { mins = maxs = Vector(); }
	void GetRenderBoundsWorldspace(Vector& mins, Vector& maxs) override { mins = maxs = Vector(); }

private:
	Vector m_origin;
	QAngle m_angles;
	unsigned short m_handle = 0xFFFF;
};

// A drawn model's record holds each bone's position and parent, and each attachment's place:
// the translation column of its bone's matrix times its local one, as ConcatTransforms makes it.
TEST(HostModelDraws, ARecordHoldsTheBonesAndAttachmentsOfItsModel)
{
	CHostStudioModelBuilder builder("models/m.mdl");
	for (int i = 0; i < 4; ++i)
	{
		CHostStudioModelBuilder::Bone bone;
		bone.name = "b" + std::to_string(i);
		bone.parent = i == 0 ? -1 : (i == 3 ? 0 : i - 1);
		builder.m_bones.push_back(bone);
	}
	// Values of unlike sizes, so that a sum taken in another order than ConcatTransforms' rounds
	// otherwise for some of them.
	uint32_t seed = 12345;
	auto next = [&seed]()
	{
		seed = seed * 1664525u + 1013904223u;
		const float unit = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
		const float sizes[4] = {1e-3f, 1.0f, 7e2f, 3e5f};
		return unit * sizes[(seed >> 4) & 3];
	};
	constexpr int kAttachments = 32;
	for (int i = 0; i < kAttachments; ++i)
	{
		CHostStudioModelBuilder::Attachment attachment;
		attachment.name = "a" + std::to_string(i);
		attachment.bone = i % 4;
		attachment.origin = Vector(next(), next(), next());
		attachment.angles = QAngle(17.0f * i, 31.0f * i, -7.0f * i);
		builder.m_attachments.push_back(attachment);
	}
	CHostEngineServer engine;
	CHostModelInfo info(engine);
	info.SetStudioModel("models/m.mdl", builder.Build());
	ASSERT_EQ(engine.PrecacheModel("models/m.mdl", false), 0);
	const StudioHdr* header = info.GetStudiomodel(info.GetModel(0));
	ASSERT_NE(header, nullptr);
	ASSERT_EQ(StudioHeader_AttachmentCount(header), kAttachments);

	BonesRenderable renderable;
	for (Matrix3x4& bone : renderable.bones) // any matrices: the record reads what it is given
		for (int row = 0; row < 3; ++row)
			for (int column = 0; column < 4; ++column)
				bone[row][column] = next();
	CHostModelRender render;
	render.m_modelInfo = &info;
	ModelDrawInfo draw;
	draw.model = info.GetModel(0);
	draw.renderable = &renderable;
	for (int frame = 1; frame <= 2; ++frame) // the second from the first's kept buffers
	{
		render.BeginFrame(static_cast<float>(frame));
		EXPECT_EQ(render.DrawModel(draw), 1);
		ASSERT_EQ(render.m_draws.size(), 1u);
		const CHostModelDraw& record = render.m_draws[0];
		EXPECT_EQ(record.boneParents, (std::vector<int>{-1, 0, 1, 0}));
		ASSERT_EQ(record.bonePositions.size(), 4u);
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(record.bonePositions[i],
					  Vector(renderable.bones[i][0][3], renderable.bones[i][1][3], renderable.bones[i][2][3]));
		ASSERT_EQ(record.attachments.size(), static_cast<size_t>(kAttachments));
		for (int i = 0; i < kAttachments; ++i)
		{
			Matrix3x4 local, world;
			StudioAttachment_Local(StudioHeader_GetAttachmentDesc(header, i), local);
			ConcatTransforms(renderable.bones[i % 4], local, world);
			const float expected[3] = {world[0][3], world[1][3], world[2][3]};
			EXPECT_EQ(std::memcmp(&record.attachments[i].x, expected, sizeof(expected)), 0) << "attachment " << i;
		}
	}
}

// A frame's view records are made with earlier frames' storage: each holds its own frame's draws
// and leaves alone, also where a view set up again takes the place of the one before.
TEST(HostViewRecords, AFramesViewsHoldNothingOfTheFrameBefore)
{
	CHostClientRenderServices::RenderView render;
	BonesRenderable drawn;
	viewsetup_t setup;
	setup.fov = 90.0f;
	setup.width = 640;
	setup.height = 480;
	auto expectFresh = [&](const HostViewRecord& view, int id, size_t draws)
	{
		EXPECT_EQ(view.id, id);
		EXPECT_FALSE(view.built) << id;
		EXPECT_TRUE(view.leafList.empty()) << id;
		EXPECT_EQ(view.drawn.size(), draws) << id;
	};
	render.BeginFrame();
	render.SetCurrentView(setup, 1, 0);
	render.SetCurrentView(setup, 2, 4); // takes the first's place
	for (int i = 0; i < 40; ++i)
		render.NoteRenderableDrawn(&drawn, 1);
	render.SetCurrentView(setup, 3, 8);
	render.NoteRenderableDrawn(&drawn, 2);
	ASSERT_EQ(render.views.size(), 2u);
	// What building the world lists would have left in them.
	for (HostViewRecord& view : render.views)
	{
		view.built = true;
		view.leafList.assign(50, 7);
	}

	for (int frame = 2; frame <= 3; ++frame)
	{
		render.BeginFrame();
		render.SetCurrentView(setup, 5, 0);
		render.views.back().leafList.assign(5, 1); // as a world list drawn without its own build leaves it
		render.SetCurrentView(setup, 6, 0);        // takes the place of view 5
		render.NoteRenderableDrawn(&drawn, 3);
		render.SetCurrentView(setup, 7, 2);
		ASSERT_EQ(render.views.size(), 2u);
		expectFresh(render.views[0], 6, 1);
		EXPECT_EQ(render.views[0].Count(3), 1);
		expectFresh(render.views[1], 7, 0);
		render.views[1].leafList.assign(3, 9);
		render.views[1].built = true;
	}
}
} // namespace
