// The warp overlay under the host: out of sight it draws nothing and leaves its
// obstruction alone; in sight its sprites are quads of the warping material.
#include <gtest/gtest.h>

#include <memory>

#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/viewrender_state.h"
#include "client/view/warpoverlay.h"
#include "platform/host/host_materials.h"
#include "platform/host/qvhost.h"

namespace
{
class CTestWarp final : public CWarpOverlay
{
public:
	float Obstruction() const { return m_flGlowObstructionScale; }
	void SetObstruction(float scale) { m_flGlowObstructionScale = scale; }
};
} // namespace

TEST(WarpOverlay, BehindTheViewerItDrawsNothingAndKeepsItsObstruction)
{
	ClientLevel level("office1");
	ASSERT_TRUE(level.Started());
	CHostMaterialSystem& host = ClientTestHost().Materials();
	host.m_countedPixels = 1000; // every query answers at once: fully seen
	CTestWarp warp;
	warp.m_nSprites = 1;
	warp.m_Sprites[0].m_vColor = Vector(1, 1, 1);
	warp.SetObstruction(0.5f);

	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 64), QAngle(0, 0, 0));
	struct Row
	{
		Vector position;
		bool drawn;
	};
	// Behind, and just past the glow's 40-degree edge, then straight ahead.
	for (const Row& row :
		 {Row{Vector(-500, 0, 64), false}, Row{Vector(100, 100, 64), false}, Row{Vector(500, 0, 64), true}})
	{
		host.BeginFrame(host.Frame() + 1);
		warp.m_vPos = row.position;
		warp.Draw();
		if (!row.drawn)
		{
			EXPECT_TRUE(host.Draws().empty());
			EXPECT_EQ(warp.Obstruction(), 0.5f);
			continue;
		}
		EXPECT_NE(warp.Obstruction(), 0.5f); // brought up to date
		if (warp.Obstruction() > 0.0f)
		{
			ASSERT_EQ(host.Draws().size(), 1u);
			EXPECT_EQ(host.Draws()[0].material, "sun/overlay");
			EXPECT_EQ(host.Draws()[0].vertices.size(), 4u);
		}
	}
	EndCurrentView();
	host.m_countedPixels = -1;
}
