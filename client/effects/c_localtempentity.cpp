/*
 * Runs the life of client-only sprites and models, steered by the bits in m_nTempFlags. Prepare
 * resets an object, after which its creator sets flags, velocity and the rest. Frame moves and
 * animates it, lets Collide answer any hit, and only then changes the velocity for the next frame.
 * IsActive decides separately whether its time is up and writes the fading alpha that DrawModel
 * passes on for sprites.
 */
#include "client/effects/c_localtempentity.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/brodel0/profile.h"
#include "shared/effects/env_wind_shared.h"
#include "shared/movement/movement_vars.h"

namespace
{
constexpr int kSpriteModel = 2;
constexpr int kStudioModel = 3;
constexpr int kSolidMask = 0x200400B;
// Falling and resting: the flags a gib loses once it lies on a floor.
constexpr uint32_t kFallingFlags =
	TEMPENT_GRAVITY | TEMPENT_ROTATE | TEMPENT_SLOWGRAVITY | TEMPENT_SMOKETRAIL | TEMPENT_COLLIDEWORLD;

// A null model or absent interface gives 0, which matches neither kind above, so DrawModel draws
// nothing.
int ModelType(const model_t* model) { return model && modelinfo ? modelinfo->GetModelType(model) : 0; }

// Lets only the world be hit.
class CTraceFilterWorldOnly : public ITraceFilter
{
public:
	bool ShouldHitEntity(IHandleEntity*, int) override { return false; }
	int GetTraceType() const override { return TRACE_WORLD_ONLY; }
};

// Moves one velocity component toward the wind's by at most step, never past it.
float DriftToward(float velocity, float wind, float step)
{
	if (velocity < wind)
		return std::min(velocity + step, wind);
	if (velocity > wind)
		return std::max(velocity - step, wind);
	return velocity;
}
} // namespace

// Clears the flags along with the rest, so behaviour flags have to be set after this call, not
// before.
void C_LocalTempEntity::Prepare(const model_t* model, float time)
{
	Interp_SetupAll();
	m_nEntityIndex = -1;
	Clear();
	m_flDieTime = time + 0.75f;
	m_nTempFlags = TEMPENT_NONE;
	SetModelPointer(model);
	m_nRenderMode = 0;
	m_nRenderFX = 0;
	m_nBody = 0;
	m_nSkin = 0;
	m_nHitSound = 0;
	m_nFlickerFrame = 0;
	m_flFadeSpeed = 0.5f;
	m_nAttachedPlayer = -1;
	m_flBounceFactor = 1.0f;
}

bool C_LocalTempEntity::IsActive()
{
	bool active = true;
	const float left = m_flDieTime - ClientCurTime();
	if (left < 0.0f)
	{
		if (m_nTempFlags & TEMPENT_FADEOUT)
		{
			if (m_nRenderMode == 0)
				m_nRenderMode = 2;
			const int alpha = static_cast<int>((left * m_flFadeSpeed + 1.0f) * static_cast<float>(m_nRenderAmount));
			active = alpha > 0;
			// A late call can make alpha negative; without the floor it would wrap to a bright
			// value in the byte.
			m_clrRender.a = static_cast<uint8_t>(std::max(alpha, 0));
		}
		else
		{
			active = false;
		}
	}
	// An object that never expires lives until someone sets its die time to 0.
	if (m_nTempFlags & TEMPENT_NEVERDIE)
		active = m_flDieTime != 0.0f;
	return active;
}

bool C_LocalTempEntity::Frame(float frameTime, int frameCounter)
{
	const float now = ClientCurTime();
	const float fast = now * 5.5f;
	// Negative, a velocity change for this frame: gravity 800 over 0.02 s gives -16. Collide uses
	// the same value for its rest test.
	const float gravity = -frameTime * sv_gravity.GetFloat();
	// Must be stored before the move, because Collide traces from here to the new origin.
	m_vecPrevOrigin = GetLocalOrigin();

	if (m_nTempFlags & TEMPENT_PLYRATTACHMENT)
	{
		// A player who has gone leaves the object where it was.
		if (C_BaseEntity* player = g_EntityList.GetBaseEntity(m_nAttachedPlayer))
			SetLocalOrigin(player->GetAbsOrigin() + m_vecAttachOffset);
	}
	else if (m_nTempFlags & TEMPENT_SINEWAVE)
	{
		// The base follows the plain velocity while the sway is added on top, so the sway does not
		// build up. Since x and y are replaced from the base, it must start at the object's
		// position or the object jumps. The z velocity is both the climb speed and the phase of
		// the sway.
		m_vecSineBase[0] += frameTime * m_vecVelocity.x;
		m_vecSineBase[1] += frameTime * m_vecVelocity.y;
		Vector origin = GetLocalOrigin();
		origin.x = m_vecSineBase[0] + m_flSpriteScale * 10.0f * std::sin(now + m_vecVelocity.z);
		origin.y = m_vecSineBase[1] + m_flSpriteScale * 8.0f * std::sin(fast + m_vecVelocity.z + 0.7f);
		origin.z += frameTime * m_vecVelocity.z;
		SetLocalOrigin(origin);
	}
	else if (m_nTempFlags & TEMPENT_SPIRAL)
	{
		SetLocalOrigin(GetLocalOrigin() + Vector(8.0f * std::sin(now * 20.0f) + frameTime * m_vecVelocity.x,
												 4.0f * std::sin(now * 30.0f) + frameTime * m_vecVelocity.y,
												 frameTime * m_vecVelocity.z));
	}
	else
	{
		SetLocalOrigin(GetLocalOrigin() + m_vecVelocity * frameTime);
	}

	if (m_nTempFlags & TEMPENT_SPRANIMATE)
	{
		m_flFrame += frameTime * m_flFrameRate;
		if (m_flFrame >= m_flFrameMax)
		{
			// Keeps the fraction so the animation runs on evenly: 7.3 becomes 0.3.
			m_flFrame -= std::trunc(m_flFrame);
			if (!(m_nTempFlags & TEMPENT_SPRANIMATELOOP))
			{
				// A die time of 0 ends even a TEMPENT_NEVERDIE object, since IsActive tests for
				// exactly that.
				m_flDieTime = 0.0f;
				return false;
			}
		}
	}
	else if (m_nTempFlags & TEMPENT_SPRCYCLE)
	{
		// Cycling has a fixed rate of 10 frames per second, ignores m_flFrameRate and does not end
		// the object.
		m_flFrame += frameTime * 10.0f;
		if (m_flFrame >= m_flFrameMax)
			m_flFrame -= std::trunc(m_flFrame);
	}

	if (m_nTempFlags & TEMPENT_SCALE)
		m_flSpriteScale += frameTime * 0.5f;
	if (m_nTempFlags & TEMPENT_ROTATE)
		SetLocalAngles(GetLocalAngles() + QAngle(m_vecAngularVelocity.x, m_vecAngularVelocity.y,
												 m_vecAngularVelocity.z) * frameTime);

	// Runs after the move, since it needs both ends of the path. A hit also skips gravity below,
	// so the velocity Collide has just set stays as it is for this frame.
	const bool collided =
		(m_nTempFlags & (TEMPENT_COLLIDEALL | TEMPENT_COLLIDEWORLD)) && Collide(frameTime, gravity);

	if ((m_nTempFlags & TEMPENT_FLICKER) && frameCounter == m_nFlickerFrame && effects)
	{
		// The key is one constant for all flickering objects, not one per object.
		if (DynamicLight* light = effects->AllocateDynamicLight(0x10000000))
		{
			light->origin = GetLocalOrigin();
			light->radius = 60.0f;
			light->red = 255;
			light->green = 120;
			light->blue = 0;
			light->dieTime = now + 0.01f;
		}
	}

	if (!collided)
	{
		if (m_nTempFlags & TEMPENT_GRAVITY)
			m_vecVelocity.z += gravity;
		else if (m_nTempFlags & TEMPENT_SLOWGRAVITY)
			m_vecVelocity.z += gravity * 0.5f;
	}

	if (m_nTempFlags & TEMPENT_WINDDRIFT)
	{
		Vector wind;
		GetCurrentWindVelocity(now, wind);
		// At most 50 units per second of change each second: a 0.02 s frame allows 1. Only x and y
		// drift; z is left to gravity.
		const float step = 50.0f * frameTime;
		m_vecVelocity.x = DriftToward(m_vecVelocity.x, wind.x, step);
		m_vecVelocity.y = DriftToward(m_vecVelocity.y, wind.y, step);
	}
	return true;
}

bool C_LocalTempEntity::Collide(float frameTime, float gravity)
{
	if (!enginetrace)
		return false;
	TraceResult trace;
	Ray ray;
	ray.Init(m_vecPrevOrigin, GetLocalOrigin());
	if (m_nTempFlags & TEMPENT_COLLIDEALL)
	{
		C_BaseEntity* ignored =
			(m_nTempFlags & TEMPENT_IGNOREOWNER) ? ClientEntityFromHandle(m_hIgnoredOwner) : nullptr;
		CTraceFilterSimple filter(ignored, 0);
		enginetrace->TraceRay(ray, kSolidMask, &filter, &trace);
		// The player an object rides on is not something it bumps into.
		C_BaseEntity* rider = m_nAttachedPlayer > 0 ? g_EntityList.GetBaseEntity(m_nAttachedPlayer) : nullptr;
		// Setting the fraction to 1 turns the hit into a miss for the whole move.
		if (trace.fraction < 1.0f && rider && trace.m_pEnt == static_cast<IHandleEntity*>(rider))
			trace.fraction = 1.0f;
	}
	else
	{
		CTraceFilterWorldOnly filter;
		enginetrace->TraceRay(ray, kSolidMask, &filter, &trace);
	}
	if (trace.fraction >= 1.0f)
		return false;

	// Pulls the object back to the point of contact: at speed 100, a 0.02 s frame and fraction
	// 0.5, it advances 1 unit instead of 2.
	SetLocalOrigin(m_vecPrevOrigin + m_vecVelocity * (frameTime * trace.fraction));
	float damp = m_flBounceFactor;
	if (m_nTempFlags & (TEMPENT_GRAVITY | TEMPENT_SLOWGRAVITY))
	{
		// Falling objects lose half of their bounce: a factor of 1 becomes 0.5. With -16 of
		// gravity per frame, a fall at -30 on a floor comes to rest, while one at -60 is beyond
		// the -48 limit and bounces.
		damp *= 0.5f;
		// On a floor and falling slower than three frames of gravity: it has come to rest.
		if (trace.plane.normal.z > 0.9f && m_vecVelocity.z <= 0.0f && m_vecVelocity.z >= gravity * 3.0f)
		{
			m_nTempFlags &= ~kFallingFlags;
			// Zero skips the reflection below and then multiplies the velocity away.
			damp = 0.0f;
			QAngle angles = GetLocalAngles();
			angles.x = angles.z = 0.0f;
			SetLocalAngles(angles);
		}
	}
	if (m_nTempFlags & TEMPENT_RESETGROUP)
	{
		// The first hit hands the choice of group back to ChooseRenderGroup; clearing the flag
		// makes this happen once.
		m_nRenderGroup = 5;
		m_nTempFlags &= ~TEMPENT_RESETGROUP;
	}
	if (m_nHitSound && g_pTempEnts)
		g_pTempEnts->PlaySound(this, damp);
	if (m_nTempFlags & TEMPENT_COLLIDEKILL)
	{
		// Without this, IsActive would go on fading the object after the hit instead of ending it.
		m_nTempFlags &= ~TEMPENT_FADEOUT;
		m_flDieTime = ClientCurTime();
		return true;
	}
	if (damp != 0.0f)
	{
		const Vector& normal = trace.plane.normal;
		// Mirrors the velocity about the surface: (50, 0, -100) on a floor becomes (50, 0, 100),
		// and a damp of 0.5 then leaves (25, 0, 50).
		m_vecVelocity -= normal * (2.0f * DotProduct(m_vecVelocity, normal));
		QAngle angles = GetLocalAngles();
		angles.y = -angles.y;
		SetLocalAngles(angles);
	}
	if (damp != 1.0f)
	{
		m_vecVelocity *= damp;
		SetLocalAngles(GetLocalAngles() * 0.9f);
	}
	return true;
}

int C_LocalTempEntity::DrawModel(int flags)
{
	const model_t* model = GetModel();
	if (!model)
		return 0;
	if (m_nTempFlags & TEMPENT_FADEBYANGLE)
	{
		Vector toObject = GetAbsOrigin() - CurrentViewOrigin();
		NormalizeVector(toObject);
		const float d = DotProduct(toObject, m_vecFadeNormal);
		if (d > 0.0f)
		{
			const float amount = static_cast<float>(m_nRenderAmount);
			// Alpha falls as the view direction lines up with the fade normal: with amount 200, a
			// dot of 0.15 gives about 100, and 0.3 or more gives the clamped minimum of 1. It
			// starts from m_nRenderAmount, not the current alpha, so repeated draws do not darken
			// it further.
			const int alpha = static_cast<int>(amount - std::min(d, 0.3f) * (10.0f / 3.0f) * amount);
			m_clrRender.a = static_cast<uint8_t>(std::clamp(alpha, 1, 255));
		}
	}
	switch (ModelType(model))
	{
	case kSpriteModel:
	{
		// For a sprite m_nBody serves as an entity index, and zero or less means it is attached to
		// nothing.
		C_BaseEntity* attachedTo = m_nBody > 0 ? g_EntityList.GetBaseEntity(m_nBody) : nullptr;
		const Vector& origin = GetAbsOrigin();
		const QAngle& angles = GetRenderAngles();
		return DrawSprite(this, model, origin, angles, m_flFrame, attachedTo, m_nSkin,
						  m_nRenderMode, m_nRenderFX, m_clrRender.a, m_clrRender.r, m_clrRender.g, m_clrRender.b,
						  m_flSpriteScale);
	}
	case kStudioModel:
		return DrawStudioModel(flags);
	default:
		return 0;
	}
}

int C_LocalTempEntity::DrawStudioModel(int flags)
{
	QV_PROFILE_BUDGET("C_LocalTempEntity::DrawStudioModel", "Other Model Rendering");
	const model_t* model = GetModel();
	// The type is tested again because this method is public and can be called without going
	// through DrawModel.
	if (ModelType(model) != kStudioModel || !modelrender || !GetModelPtr())
		return 0;
	ModelDrawInfo info;
	FillStudioRenderInfo(info, flags);
	return modelrender->DrawModel(info);
}

int C_LocalTempEntity::ChooseRenderGroup()
{
	return m_nRenderGroup == 5 ? C_BaseAnimating::ChooseRenderGroup() : m_nRenderGroup;
}
