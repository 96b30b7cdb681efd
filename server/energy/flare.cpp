// The flare's burning, fading and going out, and a thrown flare's touches:
// sticking into walls met head-on, bouncing off the rest, igniting what it hits
// and burning whoever stands in it once it rests.
#include "server/energy/flare.h"

#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_world.h"
#include "server/physics/physics_hook.h"
#include "server/player/kr2_classes.h"
#include "shared/effects/ieffects.h"
#include "shared/entity/entity_consts.h"
#include "shared/movement/movement_vars.h"
#include "shared/sound/soundenvelope.h"

namespace
{
// A flare is driven by a think every tenth of a second, which compares the clock with
// m_flTimeBurnOut and removes the flare once that has passed; -1 there means it burns without end.
// BeginBurning and BurnOutIn both set that time and start the think, and the inputs lead to one or
// the other. A flare from CreateBurningFlare also has a touch function: FlareTouch handles its
// flight and, once it sticks or comes to rest, hands over to FlareBurnTouch.
constexpr int kSoundChannelWeapon = 1;
constexpr int kObjectFlag = 0x02000000;
constexpr int kBurnDamageType = 0x0A;

// A gravity that makes the flare fall as if the world's gravity were base; none when the world has none.
float GravityFor(float base)
{
	// The result is a factor on the world's gravity: with a world gravity of 800, a base of 400
	// gives 0.5 and one of 640 gives 0.8.
	const float gravity = sv_gravity.GetFloat();
	return gravity > 0.0f ? base / gravity : 0.0f;
}

// The inputs take any text: one that is not a number, or none, counts as 0.
float InputNumber(const InputData& data)
{
	const char* text = data.value.String();
	if (!text || !*text)
		return 0.0f;
	char* end = nullptr;
	const float value = strtof(text, &end);
	// strtof reads as far as it can, so "12abc" gives 12. When it reads nothing, end still equals
	// text and the answer is 0.
	return end == text ? 0.0f : value;
}

void SparkAt(const Vector& origin)
{
	if (g_pEffectsInterface)
		g_pEffectsInterface->Sparks(origin, 1, 1);
}
} // namespace

QV_ENTITY_FACTORY(env_flare, CFlare);

EXTERN_SEND_TABLE(DT_BaseCombatCharacter);
QV_SERVER_CLASS_IMPL(CFlare, DT_Flare)
SEND_TABLE_BEGIN(CFlare, DT_Flare)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatCharacter)),
	SendPropFloat(SEND_MEMBER(m_flTimeBurnOut), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flScale), 0, PROPF_NOSCALE),
	SendPropInt(SEND_MEMBER(m_bLight), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_bSmoke), 1, PROPF_UNSIGNED),
SEND_TABLE_END()

DATA_BEGIN(CFlare)
DATA_FIELD(m_hOwner, FIELD_EHANDLE)
DATA_FIELD(m_nBounces, FIELD_INTEGER)
DATA_FIELD(m_flTimeBurnOut, FIELD_TIME)
DATA_KEYFIELD(m_flScale, FIELD_FLOAT, "scale")
DATA_KEYFIELD(m_flDuration, FIELD_FLOAT, "duration")
DATA_FIELD(m_flNextDamage, FIELD_TIME)
DATA_CUSTOM_FIELD(m_pBurnSound, GetSoundSaveRestoreOps())
DATA_FIELD(m_bFading, FIELD_BOOLEAN)
DATA_FIELD(m_bLight, FIELD_BOOLEAN)
DATA_FIELD(m_bSmoke, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_STRING, "Start", InputStart)
DATA_INPUTFUNC(FIELD_STRING, "Die", InputDie)
DATA_INPUTFUNC(FIELD_STRING, "Launch", InputLaunch)
DATA_ENTITYFUNC(FlareTouch)
DATA_ENTITYFUNC(FlareBurnTouch)
DATA_THINKFUNC(FlareThink)
DATA_END()

CFlare::CFlare()
{
	// The burn touch compares against this time, so it must hold a valid one before the first
	// touch.
	m_flNextDamage = Now();
	m_lifeState = LIFESTATE_ALIVE;
	m_iHealth = 100;
}

CFlare::~CFlare()
{
	// The flare owns its sound patch, and this is where it is given back.
	if (m_pBurnSound)
		CSoundEnvelopeController::GetController().DestroyPatch(m_pBurnSound);
}

void CFlare::Precache()
{
	PrecacheModel("models/weapons/flare.mdl");
	PrecacheScriptSound("Weapon_FlareGun.Burn");
	PrecacheScriptSound("Flare.Touch");
	UTIL_PrecacheOther("_firesmoke");
}

int CFlare::Classify() { return CLASS_FLARE; }

void CFlare::Spawn()
{
	Precache();
	SetModel("models/weapons/flare.mdl");
	UTIL_SetSize(this, Vector(-2, -2, -2), Vector(2, 2, 2));
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetMoveType(MOVETYPE_NONE);
	SetFriction(0.6f);
	SetGravity(GravityFor(400.0f));
	// Only a time is set here. No think runs until BeginBurning or BurnOutIn starts one, so these
	// 30 seconds do not remove the flare by themselves.
	NetworkSet(m_flTimeBurnOut, Now() + 30.0f);
	AddEffects(0x50);
	if (m_spawnflags & SF_FLARE_NO_LIGHT)
		NetworkSet(m_bLight, false);
	if (m_spawnflags & SF_FLARE_NO_SMOKE)
		NetworkSet(m_bSmoke, false);
	// Must follow the 30 seconds set above, which it replaces with the mark for burning without
	// end.
	if (m_spawnflags & SF_FLARE_INFINITE)
		NetworkSet(m_flTimeBurnOut, -1.0f);
	if (m_spawnflags & SF_FLARE_START_OFF)
		AddEffects(EFFECTF_NODRAW);
	AddFlag(kObjectFlag);
}

void CFlare::Activate()
{
	BaseClass::Activate();
	if (!(m_spawnflags & SF_FLARE_START_OFF))
		StartBurnSound();
}

int CFlare::Restore(IRestore& restore)
{
	const int result = BaseClass::Restore(restore);
	// The flags can only switch light and smoke off, so smoke that was saved as off because of
	// water stays off.
	if (m_spawnflags & SF_FLARE_NO_LIGHT)
		NetworkSet(m_bLight, false);
	if (m_spawnflags & SF_FLARE_NO_SMOKE)
		NetworkSet(m_bSmoke, false);
	return result;
}

void CFlare::StartBurnSound()
{
	// Called both on activation and on burning, so an existing patch is kept and not created
	// twice. The patch is only made here; BeginBurning is what plays it.
	if (m_pBurnSound)
		return;
	CPASAttenuationFilter filter(this, 0.8f);
	m_pBurnSound = CSoundEnvelopeController::GetController().CreatePatch(filter, entindex(), kSoundChannelWeapon,
																		 "Weapon_FlareGun.Burn", 3.0f);
}

void CFlare::BeginBurning(float time)
{
	StartBurnSound();
	if (m_pBurnSound)
	{
		CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
		// Starts silent at pitch 60 and swells to volume 0.8 and pitch 100 over two seconds.
		controller.Play(m_pBurnSound, 0.0f, 60.0f);
		controller.ChangeVolume(m_pBurnSound, 0.8f, 2.0f);
		controller.ChangePitch(m_pBurnSound, 100.0f, 2.0f);
	}
	// Zero and negative times both mean no end, so a Start input without a number lights the flare
	// for good.
	NetworkSet(m_flTimeBurnOut, time > 0.0f ? Now() + time : -1.0f);
	RemoveEffects(EFFECTF_NODRAW);
	SetThink(&CFlare::FlareThink);
	SetNextThink(Now() + 0.1f);
}

void CFlare::BurnOutIn(float time)
{
	// Unlike BeginBurning, zero here means now: the next think finds the time passed and removes
	// the flare.
	NetworkSet(m_flTimeBurnOut, Now() + time);
	SetThink(&CFlare::FlareThink);
	SetNextThink(Now() + 0.1f);
}

void CFlare::LaunchFlare(const Vector& direction, float speed)
{
	// Eight seconds already lie inside the ten-second fade of FlareThink, so a launched flare
	// begins to fade at its first think.
	BeginBurning((m_spawnflags & SF_FLARE_INFINITE) ? -1.0f : 8.0f);
	SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	SetAbsVelocity(direction * speed);
	SetGravity(1.0f);
}

void CFlare::FlareThink()
{
	const float now = Now();
	if (m_flTimeBurnOut != -1.0f)
	{
		const float left = m_flTimeBurnOut - now;
		// Pitch and volume sink over exactly the time that is left, so the sound dies with the
		// flare. m_bFading lets this start only once; later thinks would otherwise restart the
		// ramp.
		if (!m_bFading && left <= 10.0f)
		{
			m_bFading = true;
			if (m_pBurnSound)
			{
				CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
				controller.ChangePitch(m_pBurnSound, 60.0f, left);
				controller.ChangeVolume(m_pBurnSound, 0.0f, left);
			}
		}
		if (m_flTimeBurnOut < now)
		{
			// Return at once, so that a removed flare neither sparks nor asks for another think.
			UTIL_Remove(this);
			return;
		}
	}
	if (GetWaterLevel() < 2)
	{
		// One value in nine gives a spark, which at ten thinks a second is a little more than one
		// a second on average.
		if (enginerandom && enginerandom->RandomInt(0, 8) == 1)
			SparkAt(GetAbsOrigin());
	}
	else
	{
		UTIL_Bubbles(GetAbsOrigin() - Vector(2, 2, 2), GetAbsOrigin() + Vector(2, 2, 2), 1);
		// Nothing in these methods switches the smoke back on, so it stays off after the flare
		// leaves the water.
		NetworkSet(m_bSmoke, false);
	}
	SetNextThink(now + 0.1f);
}

void CFlare::FlareTouch(CBaseEntity* other)
{
	if (!other || !other->IsSolid())
		return;
	if (m_nBounces < 10 && GetWaterLevel() < 1)
		SparkAt(GetAbsOrigin());

	if (other->GetTakeDamage() != DAMAGEABLE_NO)
	{
		// Whatever takes damage stops the flare, but only animating entities can be set alight.
		// The flare drops at a tenth of its speed and goes out half a second after the touch.
		if (auto* animating = dynamic_cast<CBaseAnimating*>(other))
			animating->Ignite(30.0f);
		SetAbsVelocity(GetAbsVelocity() * 0.1f);
		SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
		SetGravity(1.0f);
		BurnOutIn(0.5f);
		return;
	}

	TraceResult trace = GetTouchTrace();
	// Sticking is possible only at the first impact, and only on a surface whose properties are
	// known.
	if (m_nBounces == 0 && physprops && physprops->GetSurfaceData(trace.surface.surfaceProps))
	{
		Vector direction = trace.endpos - trace.startpos;
		NormalizeVector(direction);
		const Vector& normal = trace.plane.normal;
		// The first test rules out ceilings. The second wants a nearly head-on hit, within about
		// 26 degrees of the normal: flying along (1, 0, 0) into a wall with normal (-1, 0, 0)
		// gives -1 and sticks, while a hit at 45 degrees gives about -0.71 and bounces.
		if (normal.z > -0.5f && DotProduct(direction, normal) < -0.9f)
		{
			// As a trigger the flare no longer blocks anyone but still receives touches, which
			// FlareBurnTouch needs. It is set 2 units off the surface, the half width of its box.
			RemoveSolidFlags(SOLIDF_NOT_SOLID);
			AddSolidFlags(SOLIDF_TRIGGER);
			SetAbsOrigin(trace.endpos + normal * 2.0f);
			SetAbsVelocity(vec3_origin);
			SetMoveType(MOVETYPE_NONE);
			SetTouch(&CFlare::FlareBurnTouch);
			UTIL_DecalTrace(&trace, "SmallScorch");
			EmitSound("Flare.Touch");
			return;
		}
	}

	if (GetAbsVelocity().Length() > 250.0f)
		UTIL_DecalTrace(&trace, "FadingScorch");
	SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	// Like the spawn's, guarded: a world without gravity gives none rather than a division by zero.
	SetGravity(GravityFor(640.0f));
	++m_nBounces;
	// Replaces the owner entity only. m_hOwner still names whoever fired the flare, and the burn
	// damage is credited through it.
	SetOwnerEntity(this);
	Vector velocity = GetAbsVelocity();
	// Each bounce takes a fifth of the sideways speed and leaves the vertical part alone. Sliding
	// at 70, the flare drops to 56, below the limit of 64, and comes to rest; at 90 it keeps 72
	// and goes on.
	velocity.x *= 0.8f;
	velocity.y *= 0.8f;
	SetAbsVelocity(velocity);
	if (velocity.Length() < 64.0f)
	{
		SetAbsVelocity(vec3_origin);
		SetMoveType(MOVETYPE_NONE);
		RemoveSolidFlags(SOLIDF_NOT_SOLID);
		AddSolidFlags(SOLIDF_TRIGGER);
		SetTouch(&CFlare::FlareBurnTouch);
	}
}

void CFlare::FlareBurnTouch(CBaseEntity* other)
{
	// The timer belongs to the flare and not to the victim: with two characters standing in it,
	// only one point of damage is dealt each second between them.
	if (!other || other->GetTakeDamage() == DAMAGEABLE_NO || m_flNextDamage >= Now())
		return;
	other->TakeDamage(CTakeDamageInfo(this, m_hOwner.Get(), 1.0f, kBurnDamageType));
	m_flNextDamage = Now() + 1.0f;
}

void CFlare::InputStart(InputData& data) { BeginBurning(InputNumber(data)); }

void CFlare::InputDie(InputData& data) { BurnOutIn(InputNumber(data)); }

void CFlare::InputLaunch(InputData& data)
{
	Vector forward;
	const QAngle& angles = GetAbsAngles();
	// The roll is dropped, as it has no effect on the forward direction.
	AnglesToForward(QAngle(angles.x, angles.y, 0.0f), forward);
	float speed = InputNumber(data);
	// Zero stands for no speed given, which covers empty text, text that is no number and a
	// written 0.
	if (speed == 0.0f)
		speed = 1500.0f;
	LaunchFlare(forward, speed);
}

CFlare* CreateBurningFlare(const Vector& origin, const QAngle& angles, CBaseEntity* owner, float lifetime)
{
	auto* flare = dynamic_cast<CFlare*>(CreateEntityByName("env_flare"));
	if (!flare)
		return nullptr;
	flare->SetAbsOrigin(origin);
	flare->SetLocalAngles(angles);
	// Spawning comes before the rest because it makes the flare motionless and not solid and sets
	// its own burn time, all of which is replaced below.
	DispatchSpawn(flare);
	flare->SetTouch(&CFlare::FlareTouch);
	flare->SetThink(&CFlare::FlareThink);
	flare->BeginBurning(lifetime);
	// Replaces the tenth of a second that BeginBurning asked for, so the first think comes after
	// half a second.
	flare->SetNextThink(Now() + 0.5f);
	// Overwrites the time from BeginBurning, so a lifetime of zero does not burn forever here but
	// ends at the first think.
	flare->NetworkSet(flare->m_flTimeBurnOut, Now() + lifetime);
	flare->RemoveSolidFlags(SOLIDF_NOT_SOLID);
	flare->AddSolidFlags(SOLIDF_NOT_STANDABLE);
	flare->SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	// The owner is kept twice because the first bounce replaces the owner entity, while m_hOwner
	// lasts for the damage. No velocity is given here, so the caller has to set one for the flare
	// to fly.
	flare->SetOwnerEntity(owner);
	flare->m_hOwner = owner;
	return flare;
}
