// "point_spotlight": a visible light cone, a beam from the spotlight to an end
// entity where its forward direction meets the world. A spotlight without a
// parent builds its beam once; a parented one follows its hit point.
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/effects/beam.h"
#include "server/effects/sprite.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/world/brushes.h"

namespace
{
const char kHaloSprite[] = "sprites/light_glow03.vmt";
const char kBeamMaterial[] = "sprites/glow_test02.vmt";
constexpr float kMaxWidth = 102.3f;
// The Spawn warnings spell out 500 and 10 in their text, so a change to this default or the next
// one has to be made there too.
constexpr float kDefaultLength = 500.0f;
constexpr float kDefaultWidth = 10.0f;
constexpr float kThinkInterval = 0.1f;
constexpr float kEndLightScale = 1.8f;
constexpr float kHaloScale = 60.0f;
constexpr int kBeamFlags = 0x280;
constexpr int kBeamAlpha = 64;
constexpr int kBeamSpawnFlag = 0x8000;
// Speed per unit of distance: an end 5 units off its hit point is given 50 units per second. The
// cap of 200 is therefore passed once the gap is more than 20 units.
constexpr float kFollowFactor = 10.0f;
constexpr float kFollowCap = 200.0f;
constexpr unsigned int kSpotMask = 0x2400B;
constexpr int kCollisionGroupNone = 0;
constexpr int kEventParentChanged = 2;
} // namespace

// Works in one of two modes, told apart by m_bEfficientSpotlight. Without a parent, Activate or
// the LightOn input builds the beam and its end once, and no think runs. With a parent,
// SpotlightThink keeps running and SpotlightUpdate creates, moves or removes the pair to match
// m_bSpotlightOn. Both modes finish in SpotlightAdjust, which turns the current length into the
// beam's fade, width and light.
class CPointSpotlight : public CPointEntity
{
public:
	QV_CLASS(CPointSpotlight, CPointEntity);
	DATA_DECLARE();

	enum
	{
		SF_SPOTLIGHT_START_ON = 0x1,
		SF_SPOTLIGHT_NO_DYNAMICLIGHT = 0x2,
	};

	void Precache() override
	{
		BaseClass::Precache();
		m_nHaloSprite = PrecacheModel(kHaloSprite);
		PrecacheModel(kBeamMaterial);
	}
	void Spawn() override
	{
		Precache();
		UTIL_SetSize(this, vec3_origin, vec3_origin);
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		// Assumed until Activate can ask for a parent.
		m_bEfficientSpotlight = true;
		// Besides giving a usable default, this keeps the length above zero for SpotlightAdjust,
		// which divides by it.
		if (m_flSpotlightMaxLength <= 0.0f)
		{
			DevMsg("%s (%s) has an invalid spotlight length <= 0, setting to 500\n", GetClassname(), GetDebugName());
			m_flSpotlightMaxLength = kDefaultLength;
		}
		if (m_flSpotlightGoalWidth <= 0.0f)
		{
			DevMsg("%s (%s) has an invalid spotlight width <= 0, setting to 10\n", GetClassname(), GetDebugName());
			m_flSpotlightGoalWidth = kDefaultWidth;
		}
		if (m_flSpotlightGoalWidth > kMaxWidth)
		{
			DevMsg("%s (%s) has an invalid spotlight width %.1f (max %.1f).\n", GetClassname(), GetDebugName(),
				   m_flSpotlightGoalWidth, kMaxWidth);
			m_flSpotlightGoalWidth = kMaxWidth;
		}
		m_vSpotlightTargetPos = m_vSpotlightCurrentPos = m_vSpotlightDir = vec3_origin;
		m_hSpotlight = nullptr;
		m_hSpotlightTarget = nullptr;
		m_bSpotlightOn = (m_spawnflags & SF_SPOTLIGHT_START_ON) != 0;
		m_flSpotlightCurLength = m_flSpotlightMaxLength;
		// Armed for every spotlight; Activate cancels it again for one without a parent.
		SetThink(&CPointSpotlight::SpotlightThink);
		SetNextThink(Now() + kThinkInterval);
	}
	void Activate() override
	{
		BaseClass::Activate();
		if (GetMoveParent())
			m_bEfficientSpotlight = false;
		if (m_bEfficientSpotlight)
		{
			if (m_bSpotlightOn)
				SpotlightCreate();
			// Stops the think set by Spawn. From here on the beam changes only through the inputs,
			// until a parent is attached.
			SetNextThink(-1.0f);
		}
	}
	// The entity's own event callback: event 2 says the parent changed.
	void TouchWaterContents(int event, int contents) override
	{
		if (event == kEventParentChanged && GetMoveParent())
		{
			// Nothing but Spawn sets this back to true, so a spotlight that later loses its parent
			// goes on thinking, at the slower 0.1 second pace.
			m_bEfficientSpotlight = false;
			// An end built by SpotlightCreate has MOVETYPE_NONE and would ignore the velocities
			// SpotlightUpdate gives it.
			if (CBaseEntity* end = m_hSpotlightTarget.Get())
				end->SetMoveType(MOVETYPE_FLY);
			SetThink(&CPointSpotlight::SpotlightThink);
			SetNextThink(Now() + kThinkInterval);
		}
		BaseClass::TouchWaterContents(event, contents);
	}
	void UpdateOnRemove() override
	{
		// The beam and its end are entities of their own and would otherwise outlive the
		// spotlight.
		SpotlightDestroy();
		BaseClass::UpdateOnRemove();
	}
	// Sent to the clients that can see where it stands.
	int UpdateTransmitState() override { return SetTransmitState(FL_EDICT_PVSCHECK); }

	void SpotlightThink()
	{
		const float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : kThinkInterval;
		// A parent can move the spotlight every tick, so the beam is then updated each tick.
		SetNextThink(Now() + (GetMoveParent() ? interval : kThinkInterval));
		SpotlightUpdate();
	}

	void InputLightOn(InputData&)
	{
		if (m_bSpotlightOn)
			return;
		m_bSpotlightOn = true;
		// No think runs in this mode, so the beam must be built here. Otherwise the next think
		// sees the flag and builds it.
		if (m_bEfficientSpotlight)
			SpotlightCreate();
	}
	void InputLightOff(InputData&)
	{
		if (!m_bSpotlightOn)
			return;
		m_bSpotlightOn = false;
		if (m_bEfficientSpotlight)
			SpotlightDestroy();
	}

	// The unchecked cast relies on CreateBeamAndEnd being the only place that puts an entity into
	// this handle; the same goes for End. Both give null once the entity is gone.
	CBeam* Beam() const { return static_cast<CBeam*>(m_hSpotlight.Get()); }
	CSpotlightEnd* End() const { return static_cast<CSpotlightEnd*>(m_hSpotlightTarget.Get()); }

	bool m_bSpotlightOn = false;
	bool m_bEfficientSpotlight = false;
	Vector m_vSpotlightTargetPos;
	Vector m_vSpotlightCurrentPos;
	Vector m_vSpotlightDir;
	int m_nHaloSprite = 0;
	// Unset keys leave 0, which the spawn reports and replaces by the defaults.
	float m_flSpotlightMaxLength = 0.0f;
	// The measured length, smoothed over updates while following; SpotlightAdjust works from this
	// value.
	float m_flSpotlightCurLength = 0.0f;
	float m_flSpotlightGoalWidth = 0.0f;

private:
	// Traces from the spotlight along its facing and returns where the line stops, or its far end
	// if nothing is hit. Also refreshes m_vSpotlightDir.
	Vector HitPoint(float length)
	{
		m_vSpotlightDir = AnglesToForward(GetAbsAngles());
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + m_vSpotlightDir * length, kSpotMask, this, kCollisionGroupNone,
					   &trace);
		return trace.endpos;
	}
	// Looks twice as far as the beam may reach, so that SpotlightAdjust can tell a surface beyond
	// the maximum length from one within it.
	Vector SpotlightCurrentPos() { return HitPoint(2.0f * m_flSpotlightMaxLength); }

	void CreateBeamAndEnd()
	{
		if (m_hSpotlightTarget.Get())
			return;
		const Vector end = HitPoint(m_flSpotlightMaxLength);
		auto* target = static_cast<CSpotlightEnd*>(CreateEntityByName("spotlight_end"));
		if (!target)
			return;
		DispatchSpawn(target);
		target->SetAbsOrigin(end);
		target->SetOwnerEntity(this);
		target->m_clrRender = m_clrRender;
		target->m_Radius = m_flSpotlightMaxLength;
		if (m_spawnflags & SF_SPOTLIGHT_NO_DYNAMICLIGHT)
			target->m_flLightScale = 0.0f;
		target->NetworkStateChanged();
		m_hSpotlightTarget = target;

		CBeam* beam = CBeam::BeamCreate(kBeamMaterial, m_flSpotlightGoalWidth);
		if (!beam)
			return;
		beam->AddSpawnFlags(kBeamSpawnFlag);
		beam->SetColor(m_clrRender.r, m_clrRender.g, m_clrRender.b);
		beam->SetHaloTexture(m_nHaloSprite);
		beam->SetHaloScale(kHaloScale);
		beam->SetEndWidth(m_flSpotlightGoalWidth);
		beam->SetBeamFlags(kBeamFlags);
		beam->SetBrightness(kBeamAlpha);
		beam->SetNoise(0.0f);
		beam->EntsInit(this, target);
		m_hSpotlight = beam;
	}
	// Call after the end has been moved: it stores the spotlight's origin, the direction to the
	// end and, in m_flSpotlightLastLength, the distance between them.
	void PointEndAtSpotlight(CSpotlightEnd* end)
	{
		end->m_vSpotlightOrg = GetAbsOrigin();
		Vector toward = end->GetAbsOrigin() - end->m_vSpotlightOrg;
		const float length = NormalizeVector(toward);
		end->m_vSpotlightDir = toward;
		end->NetworkStateChanged();
		m_flSpotlightLastLength = length;
	}

public:
	void SpotlightCreate()
	{
		if (m_hSpotlightTarget.Get())
			return;
		CreateBeamAndEnd();
		CSpotlightEnd* end = End();
		if (!end)
			return;
		m_vSpotlightCurrentPos = SpotlightCurrentPos();
		end->SetAbsOrigin(m_vSpotlightCurrentPos);
		PointEndAtSpotlight(end);
		// Taken over unsmoothed, since no later update would bring the length closer.
		m_flSpotlightCurLength = m_flSpotlightLastLength;
		end->SetMoveType(MOVETYPE_NONE);
		SpotlightAdjust();
	}
	void SpotlightDestroy()
	{
		CBaseEntity* beam = m_hSpotlight.Get();
		if (!beam)
			return;
		UTIL_Remove(beam);
		if (CBaseEntity* end = m_hSpotlightTarget.Get())
			UTIL_Remove(end);
		m_hSpotlight = nullptr;
		m_hSpotlightTarget = nullptr;
	}
	void SpotlightUpdate()
	{
		if (!m_hSpotlight.Get())
		{
			if (!m_bSpotlightOn)
				return;
			CreateBeamAndEnd();
		}
		else if (!m_bSpotlightOn)
		{
			SpotlightDestroy();
			return;
		}
		if (!End())
		{
			DevWarning("**Attempting to update point_spotlight but target ent is NULL\n");
			// Removes the beam left without an end first; creating a new pair would overwrite its
			// handle and leave it in the world.
			SpotlightDestroy();
			CreateBeamAndEnd();
			if (!End())
				return;
		}
		CSpotlightEnd* end = End();
		m_vSpotlightCurrentPos = SpotlightCurrentPos();
		Vector toward = m_vSpotlightCurrentPos - end->GetAbsOrigin();
		const float distance = NormalizeVector(toward);
		if (distance < 1.0f)
		{
			end->SetAbsVelocity(vec3_origin);
			return;
		}
		Vector velocity = toward * (distance * kFollowFactor);
		// Beyond 20 units the end jumps straight to the hit point instead of trailing behind a
		// fast turn.
		if (velocity.Length() > kFollowCap)
		{
			velocity = toward * kFollowCap;
			end->SetAbsOrigin(m_vSpotlightCurrentPos);
		}
		end->SetAbsVelocity(velocity);
		PointEndAtSpotlight(end);
		// Moves 40 percent of the way to the new length at each update: from 500 with a surface at
		// 250, it goes to 400, then 340.
		m_flSpotlightCurLength = 0.6f * m_flSpotlightCurLength + 0.4f * m_flSpotlightLastLength;
		SpotlightAdjust();
	}
	void SpotlightAdjust()
	{
		CBeam* beam = Beam();
		CSpotlightEnd* end = End();
		if (!beam || !end)
			return;
		const float maxLength = m_flSpotlightMaxLength;
		const float length = m_flSpotlightCurLength;
		end->m_clrRender.a = length <= maxLength ? 1 : 0;
		beam->SetFadeLength(length <= maxLength ? length : maxLength);
		// The cone widens in proportion to its length. With length 500 and width 10, a surface at
		// 250 gives an end width of 5 and a light scale of 9; one at 800 gives width 16, while the
		// fade length stays at 500 and the end's alpha is 0.
		float width = length / maxLength * m_flSpotlightGoalWidth;
		width = width < 0.0f ? 0.0f : (width > kMaxWidth ? kMaxWidth : width);
		beam->SetEndWidth(width);
		end->m_flLightScale = (m_spawnflags & SF_SPOTLIGHT_NO_DYNAMICLIGHT) ? 0.0f : kEndLightScale * width;
		end->NetworkStateChanged();
	}

private:
	EHANDLE m_hSpotlight;
	EHANDLE m_hSpotlightTarget;
	// Written by PointEndAtSpotlight and read straight afterwards by its callers, so it carries
	// nothing from one update to the next.
	float m_flSpotlightLastLength = 0.0f;
};

DATA_BEGIN(CPointSpotlight)
DATA_FIELD(m_bSpotlightOn, FIELD_BOOLEAN)
DATA_FIELD(m_bEfficientSpotlight, FIELD_BOOLEAN)
DATA_FIELD(m_vSpotlightTargetPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vSpotlightCurrentPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vSpotlightDir, FIELD_VECTOR)
DATA_FIELD(m_nHaloSprite, FIELD_INTEGER)
DATA_KEYFIELD(m_flSpotlightMaxLength, FIELD_FLOAT, "SpotlightLength")
DATA_FIELD(m_flSpotlightCurLength, FIELD_FLOAT)
DATA_KEYFIELD(m_flSpotlightGoalWidth, FIELD_FLOAT, "SpotlightWidth")
DATA_THINKFUNC(SpotlightThink)
DATA_INPUTFUNC(FIELD_VOID, "LightOn", InputLightOn)
DATA_INPUTFUNC(FIELD_VOID, "LightOff", InputLightOff)
DATA_END()

QV_ENTITY_FACTORY(point_spotlight, CPointSpotlight);
