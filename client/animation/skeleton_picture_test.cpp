// A picture of the sample walker's bones at four points of its walk, side by
// side, seen from its left: each bone joined to its parent, the eyes marked.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "brodel1/studio/studio.h"
#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/testing/qv_testing.h"

namespace
{
class CWalker final : public C_BaseAnimating
{
public:
	CWalker() { InitializeAsClientEntity(nullptr, 0); }
	void Pose(float cycle) { m_flCycle = cycle; }
};

// A file that cannot be opened gives an empty string rather than an error, so the caller has to
// test for that.
std::string ReadFile(const std::string& path)
{
	std::ifstream in(path);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

constexpr int kPanel = 200;
constexpr float kScale = 2.4f;
} // namespace

class SkeletonPicture : public ClientModelTest
{
};

TEST_F(SkeletonPicture, TheWalkerAtFourPointsOfItsWalk)
{
	std::string description = ReadFile(qv::SourceDir() + "/game/models/walker.mdesc");
	ASSERT_FALSE(description.empty());
	UseModel(description.c_str());
	auto* walker = new CWalker;
	PlaceModel(walker, Vector());
	ASSERT_EQ(walker->LookupSequence("walk"), 0);
	ASSERT_EQ(walker->GetEyesAttachment(), 1);

	CHostGui gui;
	gui.SetScreenSize(kPanel * 4, kPanel);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	const StudioHdr* header = Header();
	const float kCycles[] = {0.0f, 0.25f, 0.5f, 0.75f};
	float footSpread[4] = {};
	for (int panel = 0; panel < 4; ++panel)
	{
		// The cycle has to be set before SetupBones, or the panel would show the pose of the
		// previous one.
		walker->Pose(kCycles[panel]);
		NextFrame(1.0f + static_cast<float>(panel));
		Matrix3x4 bones[STUDIO_MAX_BONES];
		ASSERT_TRUE(walker->SetupBones(bones, STUDIO_MAX_BONES, BONE_USED_BY_ANYTHING, m_globals.curtime));
		// Seen from the left: forward (x) to the right, up (z) up.
		auto px = [&](const Vector& p) { return panel * kPanel + kPanel / 2 + static_cast<int>(p.x * kScale); };
		// Screen y grows downward, so height is subtracted: z 50 lands at 200 - 20 - 120 = 60. In
		// panel 1, x 10 lands at 200 + 100 + 24 = 324.
		auto py = [&](const Vector& p) { return kPanel - 20 - static_cast<int>(p.z * kScale); };
		surface.SetDrawColor(90, 90, 100, 255);
		surface.DrawLine(panel * kPanel + 10, kPanel - 20, panel * kPanel + kPanel - 10, kPanel - 20);
		for (int i = 0; i < StudioHeader_BoneCount(header); ++i)
		{
			int parent = StudioBone_Parent(StudioHeader_Bone(header, i));
			// A root bone has no parent to be joined to, and its negative index must not reach the
			// bones array.
			if (parent < 0)
				continue;
			Vector a = Origin(bones[parent]), b = Origin(bones[i]);
			// Matches "_l" anywhere in the bone name, not just at the end; those bones are drawn
			// blue and the rest yellow.
			bool left = std::string(StudioBone_Name(StudioHeader_Bone(header, i))).find("_l") != std::string::npos;
			surface.SetDrawColor(left ? 120 : 230, left ? 170 : 230, left ? 230 : 120, 255);
			surface.DrawLine(px(a), py(a), px(b), py(b));
		}
		Vector eyes;
		QAngle angles;
		ASSERT_TRUE(walker->GetAttachment(walker->GetEyesAttachment(), eyes, angles));
		surface.SetDrawColor(240, 80, 80, 255);
		surface.DrawLine(px(eyes) - 4, py(eyes), px(eyes) + 4, py(eyes));
		surface.DrawLine(px(eyes), py(eyes) - 4, px(eyes), py(eyes) + 4);
		// Signed forward distance between two bones taken by number, so reordering the bones in
		// walker.mdesc changes what is measured.
		footSpread[panel] = Origin(bones[14]).x - Origin(bones[17]).x;
	}
	// The raster needs the surface's full size, and the replay has to come after the last panel is
	// drawn.
	CGuiRaster picture(kPanel * 4, kPanel);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/client_skeletons.png").c_str()));

	// The feet pass each other: apart one way at the start, the other way half a cycle on.
	EXPECT_GT(std::fabs(footSpread[0]), 5.0f);
	// The product is negative only when the two signs differ: 8 and -8 give -64, while 8 and 6
	// give 48 and fail.
	EXPECT_LT(footSpread[0] * footSpread[2], 0.0f);
}
