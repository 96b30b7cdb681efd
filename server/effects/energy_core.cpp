// Charge effects the client animates from a state, its start time and its
// duration (the energy core and the EMP tool, whose discharge also strikes a
// target with a beam and sparks), and the AR2 explosion with its map trigger.
#include "server/effects/energy_core.h"

#include <cstring>
#include <initializer_list>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/beam.h"
#include "server/effects/temp_entities.h"
#include "server/entity/entitylist.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"

// Keeps two charge effects as a state, a duration and a start time sent to clients, and creates
// explosions for a map trigger. Inputs on both charge entities end up in a SetState that stamps
// the time and marks the entity as changed. The EMP entity also plays sounds and holds one beam by
// handle, made at discharge and removed at stop. For explosions, the map's point entity calls
// CreateAR2Explosion and then sets the lifetime and material on the result, which may be null.
EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
// The input's value as seconds: 0 when it carries nothing that reads as a number.
float SecondsOf(const InputData& data)
{
	// Converted on a copy, because Convert changes the value in place and the input is const.
	variant_t value = data.value;
	return value.Convert(FIELD_FLOAT) ? value.Float() : 0.0f;
}

// Sent to clients in 8 unsigned bits, so a new state must lie between 0 and 255. The numbers are
// also saved, so the existing ones should keep their meaning.
enum
{
	STATE_STOPPED = 0,
	STATE_CHARGING = 1,
	STATE_DISCHARGING = 2,
};

constexpr int kStartDischarging = 0x2;
constexpr int kEffectNoReceiveShadow = 0x40;
const char* const kEmpBeamSprite = "effects/laser1.vmt";
} // namespace

// --- env_citadel_energy_core --------------------------------------------------------------------

class CCitadelEnergyCore : public CBaseEntity
{
public:
	QV_CLASS(CCitadelEnergyCore, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Precache() override { PrecacheMaterial("effects/combinemuzzle2_dark"); }
	void Spawn() override
	{
		Precache();
		// A core that begins in this state takes its start time from the spawn, with the duration
		// still at 0.
		if (m_spawnflags & kStartDischarging)
			SetState(STATE_DISCHARGING);
		AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
		UpdateTransmitState();
	}
	void InputStartCharge(InputData& data)
	{
		SetDuration(SecondsOf(data));
		SetState(STATE_CHARGING);
	}
	// Carries no duration, so the one last given by StartCharge or Stop stays in force.
	void InputStartDischarge(InputData&) { SetState(STATE_DISCHARGING); }
	void InputStop(InputData& data)
	{
		SetDuration(SecondsOf(data));
		SetState(STATE_STOPPED);
	}

	float m_flScale = 0.0f;
	int m_nState = STATE_STOPPED;
	float m_flDuration = 0.0f;
	float m_flStartTime = 0.0f;

private:
	void SetDuration(float duration)
	{
		m_flDuration = duration;
		NetworkStateChanged();
	}
	// Every change of state starts the client's animation anew from now.
	void SetState(int state)
	{
		// Setting the state it already has still moves the start time, so a repeated StartCharge
		// begins again.
		m_nState = state;
		m_flStartTime = Now();
		NetworkStateChanged();
	}
};

DATA_BEGIN(CCitadelEnergyCore)
DATA_KEYFIELD(m_flScale, FIELD_FLOAT, "scale")
DATA_FIELD(m_nState, FIELD_INTEGER)
DATA_FIELD(m_flDuration, FIELD_FLOAT)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_INPUTFUNC(FIELD_INPUT, "StartCharge", InputStartCharge)
DATA_INPUTFUNC(FIELD_VOID, "StartDischarge", InputStartDischarge)
DATA_INPUTFUNC(FIELD_INPUT, "Stop", InputStop)
DATA_END()

QV_SERVER_CLASS_IMPL(CCitadelEnergyCore, DT_CitadelEnergyCore)
SEND_TABLE_BEGIN(CCitadelEnergyCore, DT_CitadelEnergyCore)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flScale), 0, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_nState), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flDuration), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flStartTime), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_spawnflags), 32, PROPF_UNSIGNED),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_citadel_energy_core, CCitadelEnergyCore);

// --- env_ilvaneemp ------------------------------------------------------------------------------

class CIlvaneEmpEffect : public CBaseEntity
{
public:
	QV_CLASS(CIlvaneEmpEffect, CBaseEntity);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CIlvaneEmpEffect()
	{
		m_hBeam = nullptr;
		m_hTargetEnt = nullptr;
	}
	void Precache() override
	{
		// The discharge builds its beam from this sprite, and each sound listed below is played by
		// one of the inputs. A sound added to an input belongs in this list too.
		PrecacheModel(kEmpBeamSprite);
		for (const char* sound : {"IlvaneEmp.Charge", "IlvaneEmp.Discharge", "IlvaneEmp.Stop"})
			PrecacheScriptSound(sound);
	}
	void Spawn() override
	{
		Precache();
		AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
		UpdateTransmitState();
		AddEffects(EFFECTF_NOSHADOW | kEffectNoReceiveShadow);
	}
	void Activate() override
	{
		// Looked up here and not in Spawn, because a target placed later in the map may not exist
		// yet at that point.
		SetTargetEntity(m_strTargetName ? STRING(m_strTargetName) : "");
		BaseClass::Activate();
	}

	void SetTargetEntity(const char* name)
	{
		// An empty name clears the target. A discharge then still changes the state and plays its
		// sound, but strikes nothing.
		if (!name || !name[0])
		{
			m_hTargetEnt = nullptr;
			return;
		}
		// The handle is settled at this moment: an entity that takes the name later is not picked
		// up until this runs again.
		m_hTargetEnt = gEntList.FindEntityByName(nullptr, name, nullptr, this);
		if (!m_hTargetEnt.Get())
			DevMsg("Unable to find env_ilvaneemp (%s) target %s!\n", STRING(GetEntityName()), name);
	}

	void InputSetTargetEnt(InputData& data) { SetTargetEntity(data.value.String()); }
	void InputStartCharge(InputData& data)
	{
		EmitSound("IlvaneEmp.Charge");
		SetState(STATE_CHARGING, SecondsOf(data));
	}
	void InputStop(InputData& data)
	{
		EmitSound("IlvaneEmp.Stop");
		SetState(STATE_STOPPED, SecondsOf(data));
		// Removed through the handle before the handle is cleared. Once it is null, the next
		// discharge can make a new beam.
		if (CBaseEntity* beam = m_hBeam.Get())
			UTIL_Remove(beam);
		m_hBeam = nullptr;
	}
	void InputStartDischarge(InputData&)
	{
		EmitSound("IlvaneEmp.Discharge");
		SetState(STATE_DISCHARGING, m_flDuration);
		CBaseEntity* target = m_hTargetEnt.Get();
		// The sound and state have already changed by now, so only the strike is skipped. While an
		// earlier beam still exists, another discharge makes neither a beam nor an explosion.
		if (m_hBeam.Get() || !target)
			return;
		CBeam* beam = CBeam::BeamCreate(kEmpBeamSprite, 8.0f);
		m_hBeam = beam;
		if (beam)
		{
			// The start is the target's position at this moment and the end is this entity, so the
			// beam does not follow a target that moves away.
			beam->PointEntInit(target->GetAbsOrigin(), this);
			beam->SetWidth(4.0f);
			beam->SetEndWidth(8.0f);
			beam->SetBrightness(255);
			beam->SetColor(255, 255, 255);
			// Stop normally ends the beam; otherwise it lasts 999 seconds.
			beam->LiveForTime(999.0f);
			beam->RelinkBeam();
			beam->SetNoise(16.0f);
		}
		// Unit vector from the target towards this entity. The explosion goes 4 units the other
		// way, beyond the target: with this entity at x 0 and the target at x 100, the direction
		// is -1 and the explosion lands at x 104.
		Vector direction = GetAbsOrigin() - target->GetAbsOrigin();
		NormalizeVector(direction);
		Vector scatter;
		RandomVectorInRange(&scatter, Vector(-1.0f, -1.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f));
		CPVSFilter filter(target->GetAbsOrigin());
		g_pTempEntsSystem->GaussExplosion(filter, 0.0f, target->GetAbsOrigin() - direction * 4.0f, scatter, 0);
	}

	EHANDLE m_hBeam;
	EHANDLE m_hTargetEnt;
	// The map's own choice, read in Activate. The SetTargetEnt input changes only the handle, so
	// another Activate would return to this name.
	string_t m_strTargetName;
	int m_nType = 0;
	int m_nState = STATE_STOPPED;
	float m_flDuration = 0.0f;
	float m_flStartTime = 0.0f;

private:
	void SetState(int state, float duration)
	{
		// The three values change together before the single change notice. With the duration as a
		// parameter, every caller has to decide whether to keep the old one.
		m_nState = state;
		m_flDuration = duration;
		m_flStartTime = Now();
		NetworkStateChanged();
	}
};

DATA_BEGIN(CIlvaneEmpEffect)
DATA_FIELD(m_hBeam, FIELD_EHANDLE)
DATA_FIELD(m_hTargetEnt, FIELD_EHANDLE)
DATA_KEYFIELD(m_strTargetName, FIELD_STRING, "EndTargetName")
DATA_KEYFIELD(m_nType, FIELD_INTEGER, "Type")
DATA_FIELD(m_nState, FIELD_INTEGER)
DATA_FIELD(m_flDuration, FIELD_FLOAT)
DATA_FIELD(m_flStartTime, FIELD_TIME)
DATA_INPUTFUNC(FIELD_INPUT, "StartCharge", InputStartCharge)
DATA_INPUTFUNC(FIELD_VOID, "StartDischarge", InputStartDischarge)
DATA_INPUTFUNC(FIELD_INPUT, "Stop", InputStop)
DATA_INPUTFUNC(FIELD_STRING, "SetTargetEnt", InputSetTargetEnt)
DATA_END()

QV_SERVER_CLASS_IMPL(CIlvaneEmpEffect, DT_IlvaneEmpEffect)
SEND_TABLE_BEGIN(CIlvaneEmpEffect, DT_IlvaneEmpEffect)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_nState), 8, PROPF_UNSIGNED), SendPropFloat(SEND_MEMBER(m_flDuration), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flStartTime), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(env_ilvaneemp, CIlvaneEmpEffect);

// --- ar2explosion and env_ar2explosion ----------------------------------------------------------

DATA_BEGIN(AR2Explosion)
DATA_ARRAY(m_szMaterialName, FIELD_CHARACTER, 255)
DATA_END()

QV_SERVER_CLASS_IMPL(AR2Explosion, DT_AR2Explosion)
SEND_TABLE_BEGIN(AR2Explosion, DT_AR2Explosion)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseParticleEntity)),
	SendPropString(SEND_MEMBER_ARRAY(m_szMaterialName)),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(ar2explosion, AR2Explosion);

AR2Explosion* AR2Explosion::CreateAR2Explosion(const Vector& position)
{
	CBaseEntity* entity = CreateEntityByName("ar2explosion");
	if (!entity)
		return nullptr;
	auto* explosion = dynamic_cast<AR2Explosion*>(entity);
	// An entity of another class, or one without an edict and so unknown to clients, is removed at
	// once instead of being left in the world.
	if (!explosion || !entity->edict())
	{
		UTIL_RemoveImmediate(entity);
		return nullptr;
	}
	explosion->SetLocalOrigin(position);
	explosion->Activate();
	return explosion;
}

void AR2Explosion::SetMaterialName(const char* name)
{
	if (!name)
		return;
	// strncpy adds no terminator when the name fills the space, so the last byte is set
	// separately. A longer name is cut.
	strncpy(m_szMaterialName, name, sizeof(m_szMaterialName) - 1);
	m_szMaterialName[sizeof(m_szMaterialName) - 1] = '\0';
	NetworkStateChanged();
}

class CEnvAR2Explosion : public CPointEntity
{
public:
	QV_CLASS(CEnvAR2Explosion, CPointEntity);
	DATA_DECLARE();

	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_NONE);
		AddEffects(EFFECTF_NODRAW);
		SetMoveType(MOVETYPE_NONE);
	}
	void InputExplode(InputData&)
	{
		// Every Explode makes an explosion entity of its own, so several can run at once, each
		// with its own 10 second lifetime.
		AR2Explosion* explosion = AR2Explosion::CreateAR2Explosion(GetAbsOrigin());
		if (!explosion)
			return;
		explosion->SetLifetime(10.0f);
		if (m_iszMaterialName)
			explosion->SetMaterialName(STRING(m_iszMaterialName));
	}

	string_t m_iszMaterialName;
};

DATA_BEGIN(CEnvAR2Explosion)
DATA_KEYFIELD(m_iszMaterialName, FIELD_STRING, "material")
DATA_INPUTFUNC(FIELD_VOID, "Explode", InputExplode)
DATA_END()

QV_ENTITY_FACTORY(env_ar2explosion, CEnvAR2Explosion);
