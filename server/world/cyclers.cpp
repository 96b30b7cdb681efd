// Small standalone entities: model cyclers that step through a model's
// sequences, the old-style item spawner, the intermission camera point and the
// gun target that rides path corners until it is shot down.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/temp_entities.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/sendprop.h"
#include "server/entry/recipientfilter.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entity/entitylist.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/world/basetoggle.h"
#include "server/world/brushes.h"

// Entities set themselves up in Spawn and then run on the callbacks they install: think functions,
// a touch function, or move-done functions that hand control to one another. Both kinds of model
// cycler go through GenericCyclerSpawn and share m_animate, which has to agree with the playback
// rate. A cycler that lacks a key it cannot do without removes itself during Spawn, so code that
// follows a shared spawn call must check for that. The gun target keeps its place on the path in
// m_target, which it rewrites at each corner it reaches.
EXTERN_SEND_TABLE(DT_BaseCombatWeapon);

namespace
{
constexpr float kCyclerThink = 0.1f;
} // namespace

// --- cycler, model_studio ----------------------------------------------------------------------

class CCycler : public CAI_BaseNPC
{
public:
	QV_CLASS(CCycler, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SF_CYCLER_NOT_SOLID = 0x1,
	};

	// Common setup for the cyclers. It returns nothing, so after a missing model the caller learns
	// of the removal only through IsMarkedForDeletion().
	void GenericCyclerSpawn(const Vector& mins, const Vector& maxs);
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE; }
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void CyclerThink();
	void InputSetSequence(InputData& data);

	// 1 while sequences play, 0 while the pose is held. Use() flips it, and it decides what a
	// shot, the SetSequence input and a restarted sequence do.
	int m_animate = 0;

protected:
	// A sequence that ended and does not loop starts again.
	void RestartFinishedSequence();
};

DATA_BEGIN(CCycler)
DATA_FIELD(m_animate, FIELD_INTEGER)
DATA_THINKFUNC(CyclerThink)
DATA_INPUTFUNC(FIELD_STRING, "SetSequence", InputSetSequence)
DATA_END()

void CCycler::GenericCyclerSpawn(const Vector& mins, const Vector& maxs)
{
	if (!GetModelName())
	{
		const Vector origin = GetAbsOrigin();
		Warning("cycler at %.0f %.0f %0.f missing modelname\n", origin.x, origin.y, origin.z);
		UTIL_Remove(this);
		return;
	}
	PrecacheModel(STRING(GetModelName()));
	SetModel(STRING(GetModelName()));
	InitBoneControllers();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags((m_spawnflags & SF_CYCLER_NOT_SOLID) ? SOLIDF_NOT_SOLID : SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_NONE);
	SetTakeDamage(2);
	SetHealth(80000);
	if (CAI_Motor* motor = GetMotor())
	{
		motor->SetIdealYaw(GetLocalAngles().y);
		motor->UpdateYaw(360.0f);
	}
	SetPlaybackRate(1.0f);
	SetThink(&CCycler::CyclerThink);
	SetNextThink(Now() + 1.0f);
	ResetSequenceInfo();
	// A sequence or cycle other than zero is held as a still pose: with sequence 3 the model
	// stands still until it is used, while sequence 0 at cycle 0 starts out playing.
	if (GetSequence() != 0 || GetCycle() != 0.0f)
	{
		m_animate = 0;
		SetPlaybackRate(0.0f);
	}
	else
	{
		m_animate = 1;
	}
	// Comes after SetModel, which sets bounds of its own from the model, so that the caller's box
	// is the one that stays.
	UTIL_SetSize(this, mins, maxs);
}

void CCycler::RestartFinishedSequence()
{
	if (!IsSequenceFinished() || m_bSequenceLoops)
		return;
	NetworkSet(m_flAnimTime, Now());
	SetPlaybackRate(1.0f);
	// Cleared by hand: while it stays set, the next think would find the sequence finished and
	// restart it again.
	m_bSequenceFinished = false;
	m_flLastEventCheck = 0.0f;
	SetCycle(0.0f);
	if (!m_animate)
		SetPlaybackRate(0.0f);
}

void CCycler::CyclerThink()
{
	SetNextThink(Now() + kCyclerThink);
	if (m_animate)
		StudioFrameAdvance();
	RestartFinishedSequence();
}

void CCycler::Use(CBaseEntity*, CBaseEntity*, UseMode, float)
{
	// Both halves of the switch change together; m_animate alone would stop the advance in
	// CyclerThink but leave the rate at 1.
	m_animate = !m_animate;
	SetPlaybackRate(m_animate ? 1.0f : 0.0f);
}

int CCycler::OnTakeDamage(const CTakeDamageInfo&)
{
	// A shot works as a control, not as harm. A playing model goes to its next sequence; a held
	// one moves on a little in the current one. Health is not touched, and 0 is returned in either
	// case.
	if (m_animate)
	{
		int next = GetSequence() + 1;
		// Past the last sequence it wraps: with five of them, 4 leads to 5, which is not valid, so
		// 0 is next.
		if (!IsValidSequence(next))
			next = 0;
		ResetSequence(next);
		SetCycle(0.0f);
	}
	else
	{
		// The rate is 0 while the model is held, and at that rate the advance would not move the
		// frame; it is raised for this one call and put back.
		SetPlaybackRate(1.0f);
		StudioFrameAdvance();
		SetPlaybackRate(0.0f);
		Msg("sequence: %d, frame %.0f\n", GetSequence(), GetCycle());
	}
	return 0;
}

void CCycler::InputSetSequence(InputData& data)
{
	if (!m_animate)
		return;
	const char* text = data.value.String();
	int sequence = atoi(text);
	// atoi gives 0 both for "0" and for a name, and the first character tells them apart: "0"
	// stays sequence 0, "walk" is looked up, "12" is used as it is. A name that begins with a
	// digit is taken as a number.
	if (sequence == 0 && text[0] != '0')
		sequence = LookupSequence(text);
	ResetSequence(sequence);
	if (GetPlaybackRate() == 0.0f)
		ResetSequence(0);
	SetCycle(0.0f);
}

class CGenericCycler : public CCycler
{
public:
	QV_CLASS(CGenericCycler, CCycler);
	void Spawn() override { GenericCyclerSpawn(Vector(-16, -16, 0), Vector(16, 16, 72)); }
};

QV_ENTITY_FACTORY(cycler, CGenericCycler);
QV_ENTITY_FACTORY(model_studio, CGenericCycler);

// --- cycler_blender ----------------------------------------------------------------------------

class CBlendingCycler : public CCycler
{
public:
	QV_CLASS(CBlendingCycler, CCycler);
	DATA_DECLARE();

	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "lowboundary") == 0)
			m_iLowerBound = atoi(value);
		else if (Q_strcasecmp(keyName, "highboundary") == 0)
			m_iUpperBound = atoi(value);
		else if (Q_strcasecmp(keyName, "blendspeed") == 0)
			m_iBlendspeed = atoi(value);
		else if (Q_strcasecmp(keyName, "blendsequence") == 0)
			m_iszSequence = AllocPooledString(value);
		else
			return BaseClass::KeyValue(keyName, value);
		return true;
	}
	void Spawn() override
	{
		// With both bounds left at 0 there is no range to blend over, so the entity gives up
		// before the model is loaded.
		if (m_iLowerBound == 0 && m_iUpperBound == 0)
		{
			UTIL_Remove(this);
			return;
		}
		GenericCyclerSpawn(Vector(-16, -16, -16), Vector(16, 16, 16));
		// GenericCyclerSpawn removes the entity when it has no model; the rest of the setup must
		// not run on it then.
		if (IsMarkedForDeletion())
			return;
		if (m_iBlendspeed == 0)
			m_iBlendspeed = 5;
		if (m_iszSequence)
			ResetSequence(LookupSequence(STRING(m_iszSequence)));
		m_iCurrent = m_iLowerBound;
		// Replaces CyclerThink. No time is given here; the one GenericCyclerSpawn booked brings
		// the first call.
		SetThink(&CBlendingCycler::BlendThink);
	}
	int ObjectCaps() override { return BaseClass::ObjectCaps() | static_cast<int>(0x80000010u); }

	// The blend walks one step past a bound before it turns back.
	void BlendThink()
	{
		SetNextThink(Now() + kCyclerThink);
		m_iCurrent += m_iBlendspeed;
		// With bounds 0 and 10 and speed 5 the values run 5, 10, 15, then 10, 5, 0, -5, then 0
		// again: the sign flips on the step that leaves the range, and that outside value is still
		// applied.
		if (m_iCurrent > m_iUpperBound || m_iCurrent < m_iLowerBound)
			m_iBlendspeed = -m_iBlendspeed;
		SetPoseParameter(0, static_cast<float>(m_iCurrent));
		Msg("Current Blend: %d\n", m_iCurrent);
		RestartFinishedSequence();
	}

	int CurrentBlend() const { return m_iCurrent; }

	int m_iLowerBound = 0;
	int m_iUpperBound = 0;
	int m_iCurrent = 0;
	int m_iBlendspeed = 0;
	string_t m_iszSequence;
};

DATA_BEGIN(CBlendingCycler)
DATA_FIELD(m_iLowerBound, FIELD_INTEGER)
DATA_FIELD(m_iUpperBound, FIELD_INTEGER)
DATA_FIELD(m_iCurrent, FIELD_INTEGER)
DATA_FIELD(m_iBlendspeed, FIELD_INTEGER)
DATA_FIELD(m_iszSequence, FIELD_STRING)
DATA_THINKFUNC(BlendThink)
DATA_END()

QV_ENTITY_FACTORY(cycler_blender, CBlendingCycler);

// --- world_items -------------------------------------------------------------------------------

class CWorldItem : public CBaseAnimating
{
public:
	QV_CLASS(CWorldItem, CBaseAnimating);

	bool KeyValue(const char* keyName, const char* value) override
	{
		if (Q_strcasecmp(keyName, "type") == 0)
		{
			m_iType = atoi(value);
			return true;
		}
		return BaseClass::KeyValue(keyName, value);
	}
	void Spawn() override
	{
		// Only types 44 and 45 are known; with another, className stays null, a message is printed
		// and nothing takes this entity's place.
		const char* className = m_iType == 44 ? "item_battery" : (m_iType == 45 ? "item_suit" : nullptr);
		CBaseEntity* item = className ? CreateEntityByName(className) : nullptr;
		if (item)
		{
			item->SetLocalOrigin(GetLocalOrigin());
			item->SetLocalAngles(GetLocalAngles());
			DispatchSpawn(item);
			item->m_target = m_target;
			item->SetName(GetEntityName());
			item->NetworkSet(item->m_spawnflags, m_spawnflags);
		}
		else
		{
			Msg("unable to create world_item %d\n", m_iType);
		}
		// The spawner goes whether or not an item was made, so m_iType is needed no longer than
		// this call.
		UTIL_Remove(this);
	}

	int m_iType = 0;
};

QV_ENTITY_FACTORY(world_items, CWorldItem);

// --- info_intermission -------------------------------------------------------------------------

class CInfoIntermission : public CPointEntity
{
public:
	QV_CLASS(CInfoIntermission, CPointEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		SetSolid(SHAPE_NONE);
		AddEffects(EFFECTF_NODRAW);
		SetLocalAngles(QAngle(0, 0, 0));
		SetThink(&CInfoIntermission::FaceTargetThink);
		// A target spawned after this entity can still be found, since the search waits two
		// seconds.
		SetNextThink(Now() + 2.0f);
	}
	void FaceTargetThink()
	{
		CBaseEntity* target = m_target ? gEntList.FindEntityByName(nullptr, m_target) : nullptr;
		// No next think is booked on either path: the camera looks for its target once, and a
		// target that moves afterwards is not followed.
		if (!target)
			return;
		Vector toward = target->GetLocalOrigin() - GetLocalOrigin();
		NormalizeVector(toward);
		QAngle angles;
		VectorToAngles(toward, angles);
		SetLocalAngles(angles);
	}
};

DATA_BEGIN(CInfoIntermission)
DATA_THINKFUNC(FaceTargetThink)
DATA_END()

QV_ENTITY_FACTORY(info_intermission, CInfoIntermission);

// --- func_guntarget ----------------------------------------------------------------------------

class CGunTarget : public CBaseToggle
{
public:
	QV_CLASS(CGunTarget, CBaseToggle);
	DATA_DECLARE();

	enum
	{
		SF_GUNTARGET_START_ON = 0x1,
	};

	void Spawn() override
	{
		SetSolid(SHAPE_BSP);
		SetMoveType(MOVETYPE_PUSH);
		UseOwnModel(this);
		if (m_flSpeed == 0.0f)
			m_flSpeed = 100.0f;
		SetTakeDamage(0);
		AddFlag(FL_NPC);
		m_on = false;
		// The map's health is kept as the maximum, since Start() refills from it.
		SetMaxHealth(GetHealth());
		if (m_spawnflags & SF_GUNTARGET_START_ON)
		{
			// Start() is put off by 0.3 seconds through the move-done timer, as it looks up the
			// first corner by name and that corner may spawn after this entity.
			SetMoveDone(&CGunTarget::Start);
			SetMoveDoneTime(0.3f);
		}
		CreateVPhysics();
	}
	bool CreateVPhysics() override
	{
		VPhysicsInitShadow(false, false);
		return true;
	}
	void Activate() override
	{
		BaseClass::Activate();
		m_hTargetEnt = m_target ? gEntList.FindEntityByName(nullptr, m_target) : nullptr;
		if (CBaseEntity* corner = m_hTargetEnt.Get())
			Teleport(&corner->GetAbsOrigin(), nullptr, nullptr);
	}
	int Classify() override { return 15; }
	int BloodColor() override { return -1; }
	Vector BodyTarget(const Vector&, bool) override { return GetAbsOrigin(); }

	int OnTakeDamage(const CTakeDamageInfo& info) override
	{
		// A target already shot down ignores further hits, so OnDeath fires once per run.
		if (GetHealth() <= 0)
			return 0;
		// The fraction of the damage is dropped: 12.9 takes 12 points, and 0.5 takes none.
		SetHealth(GetHealth() - static_cast<int>(info.GetDamage()));
		if (GetHealth() <= 0)
		{
			SetHealth(0);
			Stop();
			m_OnDeath.FireOutput(info.GetInflictor(), this);
		}
		return 0;
	}

	// Heads for whichever corner m_target names, with full health, so a target shot down or
	// stopped between corners goes on from there rather than from the beginning of the path.
	void Start()
	{
		SetTakeDamage(2);
		AddFlag(FL_AIMTARGET);
		m_hTargetEnt = m_target ? gEntList.FindEntityByName(nullptr, m_target) : nullptr;
		if (!m_hTargetEnt.Get())
			return;
		m_on = true;
		SetHealth(GetMaxHealth());
		Next();
	}
	// Next() and Wait() take turns: Next() moves to the corner, Wait() runs on arrival, and the
	// move-done callback links them. The corner is looked up anew each time, as Wait() has changed
	// m_target.
	void Next()
	{
		SetThink(nullptr);
		m_hTargetEnt = m_target ? gEntList.FindEntityByName(nullptr, m_target) : nullptr;
		CBaseEntity* corner = m_hTargetEnt.Get();
		if (!corner)
		{
			Stop();
			return;
		}
		SetMoveDone(&CGunTarget::Wait);
		LinearMove(corner->GetLocalOrigin(), m_flSpeed);
	}
	void Wait()
	{
		CBaseEntity* corner = m_hTargetEnt.Get();
		if (!corner)
		{
			Stop();
			return;
		}
		variant_t empty;
		// Tells the corner it has been reached before its delay and next target are read, so
		// changes made at once in answer are taken into account.
		corner->AcceptInput("InPass", this, this, empty, 0);
		m_flWait = corner->GetDelay();
		m_target = corner->m_target;
		SetMoveDone(&CGunTarget::Next);
		if (m_flWait != 0.0f)
			SetMoveDoneTime(m_flWait);
		else
			Next();
	}
	void Stop()
	{
		SetAbsVelocity(Vector(0, 0, 0));
		// Cancels the pending move-done call, which would otherwise bring Next() or Wait() back
		// and set the target moving again.
		SetMoveDoneTime(-1.0f);
		SetTakeDamage(0);
		m_on = false;
	}

	void InputStart(InputData&) { Start(); }
	void InputStop(InputData&) { Stop(); }
	// Running targets stop; idle ones start.
	void InputToggle(InputData&)
	{
		if (m_on)
			Stop();
		else
			Start();
	}

	bool m_on = false;
	EHANDLE m_hTargetEnt;
	COutputEvent m_OnDeath;
};

DATA_BEGIN(CGunTarget)
DATA_FIELD(m_on, FIELD_BOOLEAN)
DATA_FIELD(m_hTargetEnt, FIELD_EHANDLE)
DATA_FUNCTION(Next)
DATA_FUNCTION(Start)
DATA_FUNCTION(Wait)
DATA_INPUTFUNC(FIELD_VOID, "Start", InputStart)
DATA_INPUTFUNC(FIELD_VOID, "Stop", InputStop)
DATA_INPUTFUNC(FIELD_VOID, "Toggle", InputToggle)
DATA_OUTPUT(m_OnDeath, "OnDeath")
DATA_END()

QV_ENTITY_FACTORY(func_guntarget, CGunTarget);

// --- cycler_wreckage ---------------------------------------------------------------------------

class CWreckage : public CAI_BaseNPC
{
public:
	QV_CLASS(CWreckage, CAI_BaseNPC);
	DATA_DECLARE();

	void Spawn() override
	{
		SetSolid(SHAPE_NONE);
		SetMoveType(MOVETYPE_NONE);
		SetTakeDamage(0);
		SetCycle(0.0f);
		SetThink(&CWreckage::SmokeThink);
		SetNextThink(Now() + 0.1f);
		// A model is optional here, unlike for the cyclers: without one the entity still smokes
		// from whatever box it has.
		if (GetModelName())
		{
			PrecacheModel(STRING(GetModelName()));
			SetModel(STRING(GetModelName()));
		}
		m_flStartTime = Now();
	}
	// Smokes from a random point of its box, for whoever sees that point.
	void SmokeThink()
	{
		StudioFrameAdvance();
		SetNextThink(Now() + 0.2f);
		Vector mins, maxs;
		CollisionProp()->WorldSpaceAABB(&mins, &maxs);
		const float x = EngineRandomFloat(mins.x, maxs.x);
		const float y = EngineRandomFloat(mins.y, maxs.y);
		const float z = EngineRandomFloat(mins.z, maxs.z);
		const Vector point(x, y, z);
		CPVSFilter filter(point);
		if (g_pTempEntsSystem)
		{
			const float scale = 5.0f + EngineRandomFloat(0.0f, 4.9f);
			const int frameRate = 8 + EngineRandomInt(0, 3);
			g_pTempEntsSystem->Smoke(filter, 0.0f, &point, g_sModelIndexSmoke, scale, frameRate);
		}
	}

	float m_flStartTime = 0.0f;
};

DATA_BEGIN(CWreckage)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_THINKFUNC(SmokeThink)
DATA_END()

QV_ENTITY_FACTORY(cycler_wreckage, CWreckage);

// --- cycler_weapon -----------------------------------------------------------------------------

class CWeaponCycler : public CBaseCombatWeapon
{
public:
	QV_CLASS(CWeaponCycler, CBaseCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override
	{
		if (!GetModelName())
		{
			const Vector origin = GetAbsOrigin();
			Warning("cycler at %.0f %.0f %0.f missing modelname\n", origin.x, origin.y, origin.z);
			UTIL_Remove(this);
			return;
		}
		SetSolid(SHAPE_BBOX);
		AddSolidFlags(SOLIDF_NOT_STANDABLE);
		SetMoveType(MOVETYPE_NONE);
		PrecacheModel(STRING(GetModelName()));
		SetModel(STRING(GetModelName()));
		m_iszModel = GetModelName();
		m_iModel = GetModelIndex();
		UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 16));
		SetTouch(&CWeaponCycler::DefaultTouch);
	}
	bool Deploy() override
	{
		CBaseCombatCharacter* owner = GetOwner();
		if (!owner)
			return false;
		// The owner cannot attack for a second after the weapon comes out, nor for half a second
		// after Holster() puts it away.
		owner->NetworkSet(owner->m_flNextAttack, Now() + 1.0f);
		SendWeaponAnim(0);
		NetworkSet(m_iClip1, 0);
		NetworkSet(m_iClip2, 0);
		return true;
	}
	bool Holster(CBaseCombatWeapon*) override
	{
		if (CBaseCombatCharacter* owner = GetOwner())
			owner->NetworkSet(owner->m_flNextAttack, Now() + 0.5f);
		// Holstering succeeds without an owner too; only the attack delay needs one.
		return true;
	}
	void PrimaryAttack() override
	{
		SendWeaponAnim(GetSequence());
		NetworkSet(m_flNextPrimaryAttack, Now() + 0.3f);
	}
	// The model stays the cycler's own: the second attack only goes back to the first sequence.
	void SecondaryAttack() override
	{
		ResetSequence(0);
		SendWeaponAnim(0);
		NetworkSet(m_flNextSecondaryAttack, Now() + 0.3f);
	}

	string_t m_iszModel;
	int m_iModel = 0;
};

DATA_BEGIN(CWeaponCycler)
DATA_FIELD(m_iszModel, FIELD_STRING)
DATA_FIELD(m_iModel, FIELD_INTEGER)
DATA_END()

QV_SERVER_CLASS_IMPL(CWeaponCycler, DT_WeaponCycler)
SEND_TABLE_BEGIN(CWeaponCycler, DT_WeaponCycler)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatWeapon)), SEND_TABLE_END()

QV_ENTITY_FACTORY(cycler_weapon, CWeaponCycler);
