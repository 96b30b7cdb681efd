// A new ragdoll's bones from an animated body: the death pose at its frame, where
// the body was going, and the body's own effect bits kept.
#include <gtest/gtest.h>

#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "client/animation/c_deathpose.h"

namespace
{
Vector Forward(const Matrix3x4& m) { return Vector(m[0][0], m[1][0], m[2][0]); }

// A root and an arm 10 units out that turns 90 degrees over the "die" sequence.
const char* const kBody = R"(
bone root -1 0 0 0 0 0 0
bone arm root 10 0 0 0 0 0
animation still frames 1
animation die frames 11 fps 10
key arm 0 10 0 0 0 0 0
key arm 10 10 0 0 0 90 0
sequence idle loop fadeout 0
anim still
sequence die fadein 0
anim die
)";

class CBody final : public C_BaseAnimating
{
public:
	CBody() { InitializeAsClientEntity(nullptr, 0); }
};

class DeathPose : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kBody);
	}
};
} // namespace

TEST_F(DeathPose, FrameThreePosesHalfWayAndAStillBodyGetsNoOffset)
{
	CBody* body = new CBody;
	PlaceModel(body, Vector(100, 0, 0));
	body->SetSequence(0);
	Matrix3x4 bones[128];
	SetupDeathPoseBones(body, bones, 1.0f, 1, 3);
	// Cycle 0.5 of "die": the arm has turned 45 degrees; the root stays at the body's origin.
	EXPECT_TRUE(Near(Origin(bones[0]), Vector(100, 0, 0)));
	EXPECT_TRUE(Near(Forward(bones[1]), Vector(0.7071f, 0.7071f, 0)));
	// The body itself is back on its own sequence.
	EXPECT_EQ(body->GetSequence(), 0);
	EXPECT_EQ(body->GetAbsOrigin(), Vector(100, 0, 0));

	// Without a death pose: the current pose.
	SetupDeathPoseBones(body, bones, 1.0f, -1, 3);
	EXPECT_TRUE(Near(Forward(bones[1]), Vector(1, 0, 0)));
	body->Release();
}

TEST_F(DeathPose, ThePoseReplacesTheBodysEffectBitsAndClearsNoInterpolationAfter)
{
	const int cases[] = {0, EFFECTF_NOSHADOW, EFFECTF_NODRAW | EFFECTF_NOSHADOW, EFFECTF_NOINTERP | EFFECTF_NODRAW};
	for (int effects : cases)
	{
		CBody* body = new CBody;
		PlaceModel(body, Vector(0, 0, 0));
		body->SetEffects(effects);
		Matrix3x4 bones[128];
		SetupDeathPoseBones(body, bones, 1.0f, 1, 3);
		EXPECT_EQ(body->GetEffects(), 0) << "from " << effects;
		body->Release();
	}
	// Without a death pose the bits are left alone.
	CBody* body = new CBody;
	PlaceModel(body, Vector(0, 0, 0));
	body->SetEffects(EFFECTF_NOSHADOW);
	Matrix3x4 bones[128];
	SetupDeathPoseBones(body, bones, 1.0f, -1, 3);
	EXPECT_EQ(body->GetEffects(), EFFECTF_NOSHADOW);
	body->Release();
}
