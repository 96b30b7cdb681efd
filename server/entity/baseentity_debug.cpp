// The debug overlays every entity draws for its overlay bits.
#include <cstdio>

#include "brodel1/math/vector.h"
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/debugoverlay.h"
#include "server/physics/physics_hook.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Separate bits of m_debugOverlays, so several overlays can be shown at once.
constexpr int kOverlayText = 0x1;
constexpr int kOverlayName = 0x2;
constexpr int kOverlayBox = 0x4;
constexpr int kOverlayPivot = 0x8;
constexpr int kOverlayAbsBox = 0x20;
constexpr int kOverlayBlocksLos = 0x80;
} // namespace

// Text comes first, then the name, the boxes and pivot, the mass centre and the sight box. Each
// part tests its own bits, so the order affects only the drawing.
void CBaseEntity::DrawDebugGeometryOverlays()
{
	DrawTimedDebugText();
	DrawDebugTextOverlays();
	if (m_debugOverlays & kOverlayName)
	{
		DebugOverlay_EntityText(entindex(), 0, m_iName != STRING_NONE ? STRING(m_iName) : GetClassname(), 0.0f, 255,
								255, 255, 255);
	}
	// The boxes and the pivot need an edict; the mass centre and the sight box do not.
	if (edict())
		DrawEdictOverlays();
	const IPhysicsObject* physics = VPhysicsGetObject();
	if ((m_debugOverlays & (kOverlayBox | kOverlayPivot)) && physics)
	{
		// Stays at the object's own origin when there is no collision model to ask.
		Vector localCentre(0, 0, 0), centre;
		if (physcollision && physics->GetCollide())
			physcollision->CollideGetMassCenter(physics->GetCollide(), &localCentre);
		physics->LocalToWorld(&centre, localCentre);
		DebugOverlay_Cross3D(centre, 12.0f, 255, 0, 0, false, 0.0f);
	}
	if ((m_debugOverlays & kOverlayBlocksLos) && BlocksLineOfSight())
		DebugOverlay_EntityBounds(this, 255, 255, 255, 0, 0.0f);
}

// Relies on the caller having checked for an edict.
void CBaseEntity::DrawEdictOverlays()
{
	const CCollisionProperty* collision = CollisionProp();
	if (m_debugOverlays & kOverlayBox)
	{
		DebugOverlay_EntityBounds(this, 255, 100, 0, 0, 0.0f);
		// What touches triggers is the bloated box around it.
		if (collision->IsSolidFlagSet(SOLIDF_USE_TRIGGER_BOUNDS))
		{
			Vector mins, maxs;
			collision->WorldSpaceTriggerBounds(&mins, &maxs);
			// The box is drawn from a centre and offsets around it, so world bounds are converted
			// first: 10 to 30 becomes centre 20 with offsets -10 and 10.
			const Vector centre = (mins + maxs) * 0.5f;
			const Vector half = (maxs - mins) * 0.5f;
			DebugOverlay_Box(centre, -half, half, 0, 255, 255, 0, 0.0f);
		}
	}
	if (m_debugOverlays & kOverlayAbsBox)
	{
		Vector mins, maxs;
		CollisionProp()->WorldSpaceSurroundingBounds(&mins, &maxs);
		const IPhysicsObject* physics = VPhysicsGetObject();
		const bool asleep = physics && physics->IsAsleep();
		// These bounds are already in world coordinates, hence the zero origin. A sleeping physics
		// object changes the colour from green to olive.
		DebugOverlay_Box(vec3_origin, mins, maxs, asleep ? 90 : 0, asleep ? 120 : 200, 0, 0, 0.0f);
	}
	if (m_debugOverlays & kOverlayPivot)
	{
		Vector forward, right, up;
		GetVectors(&forward, &right, &up);
		const Vector& origin = GetAbsOrigin();
		DebugOverlay_Line(origin, origin + forward * 20.0f, 255, 0, 0, true, 0.0f);
		// Drawn against the right vector, so the green line points left, along +y for an unrotated
		// entity.
		DebugOverlay_Line(origin, origin - right * 20.0f, 0, 255, 0, true, 0.0f);
		DebugOverlay_Line(origin, origin + up * 20.0f, 0, 0, 255, true, 0.0f);
	}
}

int CBaseEntity::DrawDebugTextOverlays()
{
	if (!(m_debugOverlays & kOverlayText))
		return 1;
	char text[300];
	// Printing a null string with %s is undefined, so a missing class name becomes empty text.
	const char* className = GetClassname() ? GetClassname() : "";
	// Long names are cut to fit the buffer and still terminated.
	snprintf(text, sizeof(text), "(%d) Name: %s (%s)", entindex(), m_iName != STRING_NONE ? STRING(m_iName) : className,
			 className);
	EntityText(1, text, 0.0f);
	snprintf(text, sizeof(text), "Model:%s", m_ModelName != STRING_NONE ? STRING(m_ModelName) : "");
	EntityText(2, text, 0.0f);
	return 3;
}
