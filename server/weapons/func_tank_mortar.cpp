/*
 * A mounted gun picks a landing point and drops an explosive shell on it after a fixed delay.
 * Firing settles the place at once: the gun chooses its aim, traces up and back down to see what
 * blocks the path, and passes the result to the shell's factory. The shell then waits at the
 * landing place while its think functions drive separate beam entities that make the flight
 * visible. Its times are fixed at creation, and after the impact a one-second fade ends with its
 * removal.
 */
#include "server/weapons/func_tank_mortar.h"

#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/combat_damage.h"
#include "server/effects/beam.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entity/sendprop.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "shared/effects/effect_data.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/emitsound.h"

namespace
{
ConVar mortar_visualize("mortar_visualize", "0", 0, "Draws the path of each mortar shell for 5 s");
// Registered with the mounted guns; nothing reads it.
ConVar curve_bias("curve_bias", "0.5", 0, "");

constexpr unsigned int kPathMask = 0x400B;
constexpr unsigned int kSettleMask = 0x46004003;
constexpr int kChanWeapon = 1;
constexpr int kClassBullseye = 6;
constexpr int kSurfaceSky = 0x4;
constexpr int kSoundMortar = 0x400000 | SOUND_DANGER;
constexpr int kDamageMortar = 0x4000040;

// Beams start at brightness 0 and stay unseen until SetBeamLook raises them. If none can be made,
// the shell's slot stays empty and later updates skip it.
CBeam* MakeShellBeam(const Vector& start, const Vector& end, int r, int g, int b, float width)
{
	CBeam* beam = CBeam::BeamCreate("sprites/laserbeam.vmt", 1.0f);
	if (!beam)
		return nullptr;
	beam->PointsInit(start, end);
	beam->SetColor(r, g, b);
	beam->SetBrightness(0);
	beam->SetNoise(0.0f);
	beam->AddBeamFlags(0x80);
	beam->SetWidth(width);
	beam->SetEndWidth(width);
	return beam;
}

// Brightness and width scale together: an amount of 0.5 on a beam 64 wide gives brightness 127 and
// width 32.
void SetBeamLook(CBeam* beam, float amount, float width)
{
	if (!beam)
		return;
	beam->SetBrightness(static_cast<int>(amount * 255.0f));
	beam->SetWidth(amount * width);
	beam->SetEndWidth(amount * width);
}
} // namespace

// --- the gun -------------------------------------------------------------------------------------

DATA_BEGIN(CFuncTankMortar)
DATA_KEYFIELD(m_Magnitude, FIELD_INTEGER, "iMagnitude")
DATA_KEYFIELD(m_fireDelay, FIELD_FLOAT, "firedelay")
DATA_KEYFIELD(m_fireStartSound, FIELD_STRING, "firestartsound")
DATA_KEYFIELD(m_incomingSound, FIELD_STRING, "incomingsound")
DATA_KEYFIELD(m_flWarningTime, FIELD_TIME, "warningtime")
DATA_KEYFIELD(m_flFireVariance, FIELD_TIME, "firevariance")
DATA_FIELD(m_fLastShotMissed, FIELD_BOOLEAN)
DATA_FIELD(m_pAttacker, FIELD_CLASSPTR)
DATA_INPUTFUNC(FIELD_VOID, "ShootGun", InputShootGun)
DATA_INPUTFUNC(FIELD_VOID, "FireAtWill", InputFireAtWill)
DATA_END()

QV_ENTITY_FACTORY(func_tankmortar, CFuncTankMortar);

void CFuncTankMortar::Precache()
{
	if (m_fireStartSound != STRING_NONE)
		PrecacheScriptSound(STRING(m_fireStartSound));
	if (m_incomingSound != STRING_NONE)
		PrecacheScriptSound(STRING(m_incomingSound));
	// The shells' own resources, before the level runs.
	PrecacheModel("sprites/physbeam.vmt");
	PrecacheModel("sprites/laserbeam.vmt");
	PrecacheScriptSound("Weapon_Mortar.Impact");
	BaseClass::Precache();
}

void CFuncTankMortar::Spawn()
{
	BaseClass::Spawn();
	SetTakeDamage(0);
}

// A variance above 0.09 s moves the shot either way, so time 10 with variance 0.5 gives something
// from 9.5 to 10.5. Smaller values leave the time exact.
void CFuncTankMortar::SetNextAttack(float time)
{
	m_flNextAttack = m_flFireVariance > 0.09f
						 ? time + enginerandom->RandomFloat(-m_flFireVariance, m_flFireVariance)
						 : time;
}

// Fires at most one shell a call, however long the gap, and takes its own aim instead of the
// arguments. The clock moves on even when Fire finds nothing to aim at.
void CFuncTankMortar::TryFire(const Vector&, const Vector&, CBaseEntity*)
{
	const float now = Now();
	if (now > m_flNextAttack)
	{
		ShootGun();
		m_fireLast = now;
		SetNextAttack(now + 1.0f / m_fireRate);
	}
	else
	{
		m_fireLast = now;
	}
}

// Goes around the rate clock: the shot is immediate and m_flNextAttack stays as it was.
void CFuncTankMortar::ShootGun() { Fire(1, GetBarrelWorldPosition(), AimForward(), nullptr); }

void CFuncTankMortar::InputShootGun(InputData&) { ShootGun(); }

// Only makes the gun due; the shot itself waits for a later TryFire, and the variance can still
// delay it.
void CFuncTankMortar::InputFireAtWill(InputData&) { SetNextAttack(Now()); }

bool CFuncTankMortar::MortarAimPoint(Vector* point)
{
	if (CBaseEntity* target = m_hTarget.Get())
	{
		// Seconds of the target's present velocity to add. With a 2 s fire delay, a target that is
		// no NPC and moves at 100 units a second is aimed at 220 units ahead.
		const float lead = target->IsNPC() ? 1.25f : m_fireDelay * 1.1f;
		*point = target->GetSmoothedVelocity() * lead + target->WorldSpaceCenter();
		// Only a mark placed for the purpose is hit dead on; everyone else gets some luck.
		if (target->Classify() != kClassBullseye)
		{
			// Maps the random integer to an offset from -72 to 72 units on each horizontal axis;
			// the height is left alone.
			point->x += enginerandom->RandomInt(0, 32767) / 32767.0f * 144.0f - 72.0f;
			point->y += enginerandom->RandomInt(0, 32767) / 32767.0f * 144.0f - 72.0f;
		}
		return true;
	}
	if (IsPlayerControlled())
	{
		*point = PlayerAimPoint();
		return true;
	}
	if (IsNpcControlled())
	{
		*point = NpcAimPoint();
		return true;
	}
	return false;
}

void CFuncTankMortar::Fire(int shots, const Vector& barrelEnd, const Vector& forward, CBaseEntity* attacker)
{
	Vector aim;
	if (!MortarAimPoint(&aim))
		return;
	const Vector origin = GetAbsOrigin();
	// The arc is reduced to its peak: halfway to the aim, then up 1024 units or to the first
	// obstacle. A gun at (0, 0, 100) aiming at (1000, 0, 0) gets a peak no higher than (500, 0,
	// 1124). Whatever blocks the line from there to the aim becomes the landing place.
	const Vector middle((origin.x + aim.x) * 0.5f, (origin.y + aim.y) * 0.5f, origin.z);
	TraceResult up;
	UTIL_TraceLine(middle, Vector(middle.x, middle.y, origin.z + 1024.0f), kPathMask, nullptr, 0, &up);
	TraceResult down;
	UTIL_TraceLine(up.endpos, aim, kPathMask, nullptr, 0, &down);
	if (mortar_visualize.GetFloat() != 0.0f)
		DebugOverlay_Line(down.startpos, down.endpos, 255, 0, 0, false, 5.0f);

	if (m_fireStartSound != STRING_NONE)
		EmitOnChannel(STRING(m_fireStartSound), kChanWeapon, 1.0f, 0, 0.8f);
	Vector descent = down.endpos - down.startpos;
	NormalizeVector(descent);
	CMortarShell::Create(barrelEnd, down.endpos, descent, m_fireDelay, m_flWarningTime, m_incomingSound);
	CFuncTank::Fire(shots, barrelEnd, forward, attacker);
}

// --- the shell --------------------------------------------------------------------------------------

DATA_BEGIN(CMortarShell)
DATA_FIELD(m_flImpactTime, FIELD_TIME)
DATA_FIELD(m_flFadeTime, FIELD_TIME)
DATA_FIELD(m_flWarnTime, FIELD_TIME)
DATA_FIELD(m_flNPCWarnTime, FIELD_TIME)
DATA_FIELD(m_warnSound, FIELD_STRING)
DATA_FIELD(m_iSpriteTexture, FIELD_MODELINDEX)
DATA_FIELD(m_bHasWarned, FIELD_BOOLEAN)
DATA_FIELD(m_flLifespan, FIELD_FLOAT)
DATA_FIELD(m_vecFiredFrom, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecFlyDir, FIELD_VECTOR)
DATA_FIELD(m_flSpawnedTime, FIELD_TIME)
DATA_ARRAY(m_pBeamEffect, FIELD_EHANDLE, 4)
DATA_FIELD(m_flRadius, FIELD_FLOAT)
DATA_FIELD(m_vecSurfaceNormal, FIELD_VECTOR)
DATA_THINKFUNC(FlyThink)
DATA_THINKFUNC(FadeThink)
DATA_END()

EXTERN_SEND_TABLE(DT_BaseEntity);

QV_SERVER_CLASS_IMPL(CMortarShell, DT_MortarShell)
SEND_TABLE_BEGIN(CMortarShell, DT_MortarShell)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropFloat(SEND_MEMBER(m_flLifespan), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flRadius), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecSurfaceNormal), 0, PROPF_NORMAL), SEND_TABLE_END()

QV_ENTITY_FACTORY(mortarshell, CMortarShell);

CMortarShell* CMortarShell::Create(const Vector& barrel, const Vector& landing, const Vector& descent,
								   float flightTime, float warningTime, string_t warnSound)
{
	auto* shell = static_cast<CMortarShell*>(CreateEntityByName("mortarshell"));
	if (!shell)
		return nullptr;
	TraceResult hit;
	// The landing point may hang in the air at a target's centre, so the path is carried on for up
	// to 128 units to look for a surface.
	UTIL_TraceLine(landing, landing + descent * 128.0f, kPathMask, shell, 0, &hit);
	Vector position = hit.endpos;
	Vector normal = hit.plane.normal;
	TraceResult settle;
	// Starts one unit off the surface so as not to begin inside it, then looks for a floor below.
	// A shell that meets a wall can so settle at its foot.
	UTIL_TraceLine(hit.endpos + hit.plane.normal, hit.endpos + hit.plane.normal - Vector(0, 0, 256), kSettleMask,
				   shell, 0, &settle);
	if (settle.fraction < 1.0f)
	{
		// The lift uses the first surface's normal, so it has to come before the floor's normal
		// replaces it. On flat ground at height 0 the shell ends at height 16; at a wall it stands
		// 16 units out.
		position = settle.endpos + normal * 16.0f;
		normal = settle.plane.normal;
	}
	UTIL_SetOrigin(shell, position);

	Vector flat(position.x - barrel.x, position.y - barrel.y, 0.0f);
	const float length = flat.Length();
	NormalizeVector(flat);
	// With a landing 2000 units away, the rising beams end 200 units out from the gun, and the
	// falling ones begin 500 units short of the landing, each 7500 above its own foot.
	const Vector top = barrel + flat * (0.1f * length) + Vector(0, 0, 7500);
	shell->m_pBeamEffect[0] = MakeShellBeam(barrel, top, 16, 16, 8, 64.0f);
	shell->m_pBeamEffect[1] = MakeShellBeam(barrel, top, 255, 255, 255, 8.0f);
	const Vector sky = position - flat * (0.25f * length) + Vector(0, 0, 7500);
	TraceResult above;
	UTIL_TraceLine(position, sky, kPathMask, shell, 0, &above);
	// Under a roof the shell comes down unseen.
	if (above.fraction < 1.0f && (above.surface.flags & kSurfaceSky))
	{
		shell->m_pBeamEffect[2] = MakeShellBeam(position, sky, 16, 16, 8, 32.0f);
		shell->m_pBeamEffect[3] = MakeShellBeam(position, sky, 255, 255, 255, 4.0f);
	}

	const float now = Now();
	// Spawn and Precache read the origin, m_vecFiredFrom and m_warnSound, so these must be set
	// before DispatchSpawn. A shell made at time 10 with a 2 s flight and a 1 s warning lands at
	// 12, warns players at 11 and NPCs at 10.5.
	shell->m_vecFiredFrom = barrel;
	shell->m_flLifespan = flightTime;
	shell->m_flImpactTime = now + flightTime;
	shell->m_warnSound = warnSound;
	shell->m_flWarnTime = shell->m_flImpactTime - warningTime;
	shell->m_flNPCWarnTime = shell->m_flWarnTime - 0.5f;
	DispatchSpawn(shell);
	shell->m_vecSurfaceNormal = normal;
	shell->m_flRadius = 350.0f;
	shell->NetworkStateChanged();
	return shell;
}

void CMortarShell::Precache()
{
	m_iSpriteTexture = PrecacheModel("sprites/physbeam.vmt");
	PrecacheModel("sprites/laserbeam.vmt");
	PrecacheScriptSound("Weapon_Mortar.Impact");
	if (m_warnSound != STRING_NONE)
		PrecacheScriptSound(STRING(m_warnSound));
}

void CMortarShell::Spawn()
{
	Precache();
	AddEffects(EFFECTF_NODRAW);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	// The 350 is repeated in Create's m_flRadius and in Impact's damage radius; changing one does
	// not change the others.
	SetCollisionBounds(Vector(-350, -350, -350), Vector(350, 350, 350));
	m_vecFlyDir = GetAbsOrigin() - m_vecFiredFrom;
	NormalizeVector(m_vecFlyDir);
	m_flSpawnedTime = Now();
	SetThink(&CMortarShell::FlyThink);
	SetNextThink(Now());
	AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	UpdateTransmitState();
}

int CMortarShell::UpdateTransmitState() { return SetTransmitState(FL_EDICT_PVSCHECK); }

// The beams are entities of their own and would otherwise outlive the shell. A handle whose beam
// is already gone gives null and is passed over.
void CMortarShell::UpdateOnRemove()
{
	for (EHANDLE& beam : m_pBeamEffect)
	{
		if (CBaseEntity* entity = beam.Get())
			UTIL_Remove(entity);
		beam = nullptr;
	}
	BaseClass::UpdateOnRemove();
}

CBeam* CMortarShell::Beam(int index) const { return static_cast<CBeam*>(m_pBeamEffect[index].Get()); }

// A bias curve returns its bias at the halfway point: there the rising beams stand at 0.75 and the
// falling ones at 0.1, so the light leaves the gun early and arrives late.
void CMortarShell::ShowFlight(float f)
{
	const float a = BiasCurve(f, 0.75f);
	SetBeamLook(Beam(0), a, 64.0f);
	SetBeamLook(Beam(1), a, 8.0f);
	const float b = BiasCurve(f, 0.1f);
	SetBeamLook(Beam(2), b, 32.0f);
	SetBeamLook(Beam(3), b, 8.0f);
}

// Both curves begin at 1, where the flight left the beams. Halfway through the fade the rising
// pair is at 0.1 and the falling pair at 0.25, so the falling pair lingers.
void CMortarShell::ShowFade(float a)
{
	const float p = BiasCurve(a, 0.1f);
	SetBeamLook(Beam(0), p, 64.0f);
	SetBeamLook(Beam(1), p, 8.0f);
	const float q = BiasCurve(a, 0.25f);
	SetBeamLook(Beam(2), q, 32.0f);
	SetBeamLook(Beam(3), q, 8.0f);
}

void CMortarShell::FlyThink()
{
	const float now = Now();
	// Scheduled first so that Impact, called below, can replace it with the fade's schedule.
	SetNextThink(now + 0.05f);
	if (now > m_flNPCWarnTime)
	{
		// Placed once, to last just past the impact: a warning due 1.5 s ahead gets a duration of
		// 1.65 s. The duration must be worked out before FLT_MAX, which marks the warning as
		// given, overwrites the time.
		CSoundEnt::InsertSound(kSoundMortar, GetAbsOrigin(), 437, (m_flImpactTime - m_flNPCWarnTime) + 0.15f, this);
		m_flNPCWarnTime = FLT_MAX;
	}
	// A shell that lands as it is made has no flight to be part of: it is all the way down.
	const float span = m_flImpactTime - m_flSpawnedTime;
	// Spawned at 10 and due at 12, a shell at 10.5 gets 0.25. The clamp matters on the last think,
	// which runs after the impact time.
	float f = span > 0.0f ? 1.0f - (m_flImpactTime - now) / span : 1.0f;
	f = std::fmin(std::fmax(f, 0.0f), 1.0f);
	ShowFlight(f);
	if (!m_bHasWarned && now > m_flWarnTime)
	{
		if (m_warnSound != STRING_NONE)
		{
			CPASAttenuationFilter filter(this, 0.8f);
			EmitSoundParams params;
			params.m_nChannel = kChanWeapon;
			params.m_pSoundName = STRING(m_warnSound);
			EmitSound(filter, entindex(), params);
		}
		m_bHasWarned = true;
	}
	if (now > m_flImpactTime)
		Impact();
}

void CMortarShell::Impact()
{
	const Vector origin = GetAbsOrigin();
	TraceResult ground;
	UTIL_TraceLine(origin, origin - Vector(0, 0, 128), kPathMask, this, 0, &ground);
	UTIL_DecalTrace(&ground, "Scorch");
	// The explosion effect needs world geometry within 128 units below; the rings, damage, sound
	// and shake happen regardless.
	if (ground.fraction < 1.0f && ground.DidHitWorld())
	{
		CEffectData data;
		data.m_vOrigin = ground.endpos;
		data.m_vNormal = ground.plane.normal;
		data.m_flRadius = 175.0f;
		DispatchEffect("AR2Explosion", data);
	}
	CBroadcastRecipientFilter everyone;
	g_pTempEntsSystem->BeamRingPoint(everyone, 0.0f, origin, 8.0f, 700.0f, m_iSpriteTexture, 0, 0, 2, 0.2f, 32.0f, 0.0f,
									 0.0f, 255, 255, 225, 32, 0, 8);
	g_pTempEntsSystem->BeamRingPoint(everyone, 0.0f, origin, 8.0f, 350.0f, m_iSpriteTexture, 0, 0, 2, 0.2f, 64.0f, 0.0f,
									 0.0f, 255, 255, 225, 64, 0, 8);
	RadiusDamage(CTakeDamageInfo(this, m_hOwnerEntity.Get(), 50.0f, kDamageMortar), origin, 350.0f, 0, nullptr);
	EmitSound("Weapon_Mortar.Impact");
	UTIL_ScreenShake(origin, 10.0f, 60.0f, 1.0f, 550.0f, SHAKE_START, false);
	m_flFadeTime = Now();
	// The shell stays alive through the fade, since removing it now would take the beams away at
	// once.
	SetThink(&CMortarShell::FadeThink);
	SetNextThink(Now() + 0.05f);
}

void CMortarShell::FadeThink()
{
	const float now = Now();
	SetNextThink(now + 0.05f);
	ShowFade(std::fmin(std::fmax(1.0f - (now - m_flFadeTime), 0.0f), 1.0f));
	if (now > m_flFadeTime + 1.0f)
	{
		SetThink(nullptr);
		UTIL_Remove(this);
	}
}
