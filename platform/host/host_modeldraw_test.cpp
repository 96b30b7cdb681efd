// A frame's model draw records are made from the last frame's, for their buffers: what a record
// holds is that draw's alone.
#include <gtest/gtest.h>

#include "platform/host/host_client_services.h"
#include "platform/host/host_services.h"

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
} // namespace
