// Pointing at things: the ray from the current fixed camera through the cursor,
// the entity it hits, and the reach rules of a click on it.
#include <cmath>

#include "brodel1/math/collision.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/engine_interfaces.h"
#include "client/game_layer/qv_uicontroller.h"
#include "client/panex/panel.h"
#include "client/player/input.h"
#include "client/view/cliententitylist.h"
#include "client/view/clientmode.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"

namespace
{
constexpr float kPickLength = 10000.0f;
constexpr float kTalkReach = 200.0f;
constexpr float kTouchReach = 150.0f;
constexpr float kReachMessageSeconds = 3.0f;
} // namespace

C_BaseEntity* CInput::GetLocalPlayer() const
{
	return engine ? ClientEntityList().GetBaseEntity(engine->GetLocalPlayer()) : nullptr;
}

C_BaseEntity* CInput::GetPickedEntity() const { return ClientEntityList().GetBaseEntityFromHandle(m_hPickedEntity); }

bool CInput::PickRay(const QAngle& cameraAngles, float fov, int wide, int tall, int x, int y, Vector& direction)
{
	// An empty viewport or a field of view no lens has would divide by zero or
	// send a ray of NaNs into the trace.
	if (wide <= 0 || tall <= 0 || !(fov > 0.0f && fov < 180.0f))
		return false;
	Vector forward, right, up;
	AnglesToVectors(cameraAngles, &forward, &right, &up);
	const float w = static_cast<float>(wide), h = static_cast<float>(tall);
	// The field of view is meant for a 4:3 screen.
	const float aspect = (w / h) * 0.75f;
	const float depth = (w * 0.5f) / std::tan(fov * 0.5f * static_cast<float>(M_PI) / 180.0f);
	direction = forward * depth + right * (aspect * (static_cast<float>(x) - w * 0.5f)) -
				up * (aspect * (static_cast<float>(y) - h * 0.5f));
	float length = direction.Length();
	if (!(length > 0.0f) || !std::isfinite(length))
		return false;
	direction *= kPickLength / length;
	return true;
}

C_BaseEntity* CInput::PickEntityUnderCursor(int x, int y)
{
	C_BaseEntity* player = GetLocalPlayer();
	panex::Panel* viewport = g_pClientMode ? g_pClientMode->GetViewport() : nullptr;
	if (!player || !viewport)
		return nullptr;
	int wide = 0, tall = 0;
	viewport->GetSize(wide, tall);
	Vector direction;
	// Picks nothing, and leaves the last pick as it was.
	if (!PickRay(GetCameraAngles(), GetCameraFOV(), wide, tall, x, y, direction))
		return nullptr;

	const Vector& start = GetCameraOrigin();
	Ray ray;
	ray.Init(start, start + direction);
	TraceResult trace;
	if (enginetrace)
	{
		CTraceFilterSimple filter(player, 0);
		enginetrace->TraceRay(ray, 0xFFFFFFFF, &filter, &trace);
	}
	else
	{
		trace.endpos = start + direction;
	}
	C_BaseEntity* picked = nullptr;
	bool hitWorld = false;
	if (trace.fraction < 1.0f && trace.m_pEnt)
	{
		// The engine names what it hit by handle; index 0 is the world.
		CHandleBase handle = trace.m_pEnt->GetRefHandle();
		if (handle.GetEntryIndex() == 0)
			hitWorld = true;
		else
			picked = ClientEntityList().GetBaseEntity(handle.GetEntryIndex());
	}
	else if (trace.fraction < 1.0f)
	{
		hitWorld = true;
	}

	if (picked)
	{
		m_hPickedEntity = picked->GetRefEHandle();
		m_vecPickPoint = trace.endpos;
	}
	else
	{
		m_hPickedEntity.Term();
		m_vecPickPoint = Vector(0, 0, 0);
	}
	if (hitWorld)
		m_vecCursorWorldPoint = trace.endpos;
	return picked;
}

CInput::ClickResult CInput::ClickPickedEntity(C_BaseEntity** out)
{
	if (out)
		*out = nullptr;
	C_BaseEntity* player = GetLocalPlayer();
	C_BaseEntity* picked = GetPickedEntity();
	if (!player || !picked)
		return ClickResult::None;
	const Vector& origin = player->GetAbsOrigin();
	float distance = (m_vecPickPoint - origin).Length();
	switch (picked->cqvType)
	{
	case 3:
		if (distance >= kTalkReach)
		{
			GetUIController()->ShowBoxMessage("You don't want to shout.", kReachMessageSeconds);
			return ClickResult::Refused;
		}
		break;
	case 1:
	case 2:
	case 4:
		if (distance >= kTouchReach)
		{
			GetUIController()->ShowBoxMessage("You can't reach this!", kReachMessageSeconds);
			return ClickResult::Refused;
		}
		break;
	default:
		return ClickResult::None;
	}
	Vector toHit = m_vecPickPoint - origin;
	toHit.z = 0.0f;
	QAngle facing;
	VectorToAngles(toHit, facing);
	facing.x = 0.0f;
	ClampAngles(facing);
	if (engine)
		engine->SetViewAngles(facing);
	if (out)
		*out = picked;
	return ClickResult::Entity;
}
