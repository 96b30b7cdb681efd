// The bones of a body about to become a ragdoll: its current pose, or its death
// pose carried on along the way it was moving.
#include "client/animation/c_deathpose.h"

#include "brodel1/math/mathlib.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"

namespace
{
constexpr int kMaxBones = 128;
constexpr int kEveryUse = 0x7FF00;
constexpr float kFrameCycle = 0.16666667f;
} // namespace

void SetupDeathPoseBones(C_BaseAnimating* entity, Matrix3x4* bones, float currentTime, int deathPose, int deathFrame)
{
	entity->InvalidateBoneCache();
	const Vector oldOrigin = entity->GetAbsOrigin();
	entity->Interpolate(currentTime);
	if (deathPose == -1)
	{
		entity->SetupBones(bones, kMaxBones, kEveryUse, currentTime);
		entity->InvalidateBoneCache();
		// The cache keeps the current pose for what is drawn next.
		entity->SetupBones(nullptr, -1, kEveryUse, currentTime);
		return;
	}

	// The pose is placed further along the way the body was moving, by the square of its step.
	const Vector newOrigin = entity->GetAbsOrigin();
	Vector direction = newOrigin - oldOrigin;
	const float length = NormalizeVector(direction);
	const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	const Vector poseOrigin = newOrigin + direction * (length * length * frameTime);

	const int sequence = entity->GetSequence();
	const float cycle = entity->GetCycle();
	// The pose is set up without interpolation, which replaces the body's other effect bits.
	entity->SetEffects(EFFECTF_NOINTERP);
	entity->SetSequence(deathPose);
	entity->SetCycle(static_cast<float>(deathFrame) * kFrameCycle);
	entity->SetAbsOrigin(poseOrigin);
	entity->SetupBones(bones, kMaxBones, kEveryUse, currentTime);

	entity->SetAbsOrigin(newOrigin);
	entity->InvalidateBoneCache();
	entity->SetSequence(sequence);
	entity->SetCycle(cycle);
	const float now = g_engineGlobals ? g_engineGlobals->curtime : currentTime;
	entity->Interpolate(now);
	entity->SetupBones(nullptr, -1, kEveryUse, now);
	// A plain clear: the visibility is left as the pose found it.
	entity->m_fEffects &= ~EFFECTF_NOINTERP;
}
