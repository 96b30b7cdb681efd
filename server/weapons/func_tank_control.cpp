// Who holds a mounted gun: the player standing in its control volume with the
// use key, or an NPC the gun recruits that walks to the man point; their aim
// points, the player's firing and ammunition, and the NPC gunner's bursts.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "brodel1/math/collision.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/weapons/func_tank.h"
#include "server/world/triggers.h"
#include "shared/entry/usercmd.h"
#include "shared/physics/contents.h"

namespace
{
constexpr unsigned int kAimMask = 0x02004081;
constexpr unsigned int kManPointMask = 0x0202400B;
constexpr int kAimTarget = 0x10000; // m_fFlags
constexpr int kHideWeaponSelection = 0x1;
// Squared, because the search compares it with LengthSqr and so needs no square root for each NPC.
constexpr float kSearchRadius2 = 1200.0f * 1200.0f;
// A plain distance, unlike the radius above: it is compared with Length().
constexpr float kEnemyTooClose = 180.0f;

CAI_BaseNPC* AsNPC(CBaseEntity* entity) { return entity && entity->IsNPC() ? static_cast<CAI_BaseNPC*>(entity) : nullptr; }
} // namespace

// Both the handle and the state flag must agree. The flag is set in BeginControl and removed in
// EndControl, so a bare handle is not enough to count as control.
bool CFuncTank::IsPlayerControlled()
{
	CBaseEntity* controller = m_hController.Get();
	return controller && controller->IsPlayer() && (m_spawnflags & SF_TANK_PLAYER);
}

// False for an NPC that is still walking to the gun: m_hController already names it, but
// SF_TANK_NPC is added only when BeginControl runs.
bool CFuncTank::IsNpcControlled()
{
	CBaseEntity* controller = m_hController.Get();
	return controller && controller->IsNPC() && (m_spawnflags & SF_TANK_NPC);
}

CBaseCombatCharacter* CFuncTank::GetController()
{
	CBaseEntity* controller = m_hController.Get();
	return controller ? controller->GetCombatCharacter() : nullptr;
}

// --- aim points ------------------------------------------------------------------------

Vector CFuncTank::PlayerAimPoint()
{
	// The cast is unchecked and the pointer is used at once, so call this only while a player
	// holds the gun.
	auto* player = static_cast<CBasePlayer*>(m_hController.Get());
	Vector forward;
	player->EyeVectors(&forward);
	const Vector eye = player->EyePosition();
	TraceResult trace;
	// Starts 24 units in front of the eye and ignores the gun itself, so that the gun the player
	// stands behind does not become the aim point. With nothing in the way the result is the far
	// end, 8192 units out.
	UTIL_TraceLine(eye + forward * 24.0f, eye + forward * 8192.0f, kAimMask, this, 0, &trace);
	return trace.endpos;
}

Vector CFuncTank::NpcAimPoint()
{
	CAI_BaseNPC* npc = AsNPC(m_hController.Get());
	if (CBaseEntity* enemy = npc ? npc->GetEnemy() : nullptr)
	{
		// The point is remembered as well as returned, so when the enemy is gone the gun keeps
		// aiming where it last was instead of swinging back.
		m_vecNPCIdleTarget = enemy->BodyTarget(GetAbsOrigin(), false);
		return m_vecNPCIdleTarget;
	}
	// The zero vector means that no idle target has been stored yet. The gun then looks along its
	// world yaw centre, level, to whatever the trace meets.
	if (m_vecNPCIdleTarget == Vector(0, 0, 0))
	{
		Vector forward;
		AnglesToForward(QAngle(0, m_yawCenterWorld, 0), forward);
		const Vector start = GetAbsOrigin() + m_barrelPos;
		TraceResult trace;
		UTIL_TraceLine(start, start + forward * 8192.0f, HITS_SHOT, this, 0, &trace);
		return trace.endpos;
	}
	return m_vecNPCIdleTarget;
}

// --- the player's gun -------------------------------------------------------------------

void CFuncTank::PlayerFireFrame()
{
	const float now = Now();
	if (now < m_flNextAttack || !IsPlayerControlled())
		return;
	auto* player = static_cast<CBasePlayer*>(m_hController.Get());
	if (!(player->m_nButtons & BUTTON_ATTACK))
		return;

	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	// A rate of 0 has no interval to count shots in (1/0): one shot, and the last time stays.
	int shots = 1;
	if (m_fireRate != 0.0f)
	{
		// The last shot is placed one interval plus 0.01 s back, so the count comes to 1 + 0.01 *
		// rate, cut to a whole number: 1 at 10 shots a second, 2 at 150.
		m_fireLast = now - 1.0f / m_fireRate - 0.01f;
		shots = std::max(1, static_cast<int>((now - m_fireLast) * m_fireRate));
	}
	const Vector barrel = GetBarrelWorldPosition();

	if (m_spawnflags & SF_TANK_AIM_ASSISTANCE)
	{
		TraceResult trace;
		// A box 16 units wide is swept instead of a line, so a near miss still finds a target. The
		// shot is bent only toward something that takes damage and carries the aim-target flag;
		// otherwise it follows the gun's own direction.
		UTIL_TraceHull(barrel, barrel + forward * 8192.0f, Vector(-8, -8, -8), Vector(8, 8, 8), HITS_SHOT, this, 0,
					   &trace);
		CBaseEntity* hit = TraceHitEntity(trace);
		if (hit && hit->GetTakeDamage() != 0 && (hit->GetFlags() & kAimTarget))
		{
			forward = hit->WorldSpaceCenter() - barrel;
			NormalizeVector(forward);
		}
	}

	Fire(shots, barrel, forward, player);
	CSoundEnt::InsertSound(SOUND_COMBAT, WorldSpaceCenter(), 1000, 0.2f);

	// A negative count is never lowered, which gives the gun unlimited ammunition.
	if (m_iAmmoCount >= 0)
	{
		// Reported before the count drops: with 20 left the message says 20, and this shot leaves
		// 19.
		if (m_iAmmoCount % 10 == 0)
			Msg("Ammo Remaining: %d\n", m_iAmmoCount);
		if (--m_iAmmoCount == 0)
		{
			// The flag goes first because EndControl reads it to decide whether to schedule
			// another think. Without it Use and OnControls also refuse, so no player can take the
			// empty gun.
			RemoveSpawnFlags(SF_TANK_CANCONTROL);
			EndControl();
			return;
		}
	}
	SetNextAttack(now + 1.0f / m_fireRate);
}

// The volume is looked up by name on first need and kept in a handle; if that entity goes away,
// the next call looks again. Callers must expect null.
CBaseEntity* CFuncTank::ResolveControlVolume()
{
	if (!m_hControlVolume.Get() && m_iszControlVolume != STRING_NONE)
	{
		CBaseEntity* volume = gEntList.FindEntityByName(nullptr, m_iszControlVolume);
		// Only a trigger is accepted, since IsInControlVolume has to ask it who is touching it. An
		// entity of another kind with the right name counts as missing.
		if (dynamic_cast<CBaseTrigger*>(volume))
			m_hControlVolume = volume;
	}
	if (!m_hControlVolume.Get() && (m_spawnflags & SF_TANK_CANCONTROL))
	{
		Msg("ERROR: Couldn't find control volume for player-controllable func_tank %s.\n", NameOrEmpty());
		return nullptr;
	}
	return m_hControlVolume.Get();
}

bool CFuncTank::IsInControlVolume(CBaseEntity* character)
{
	auto* trigger = dynamic_cast<CBaseTrigger*>(ResolveControlVolume());
	return trigger && trigger->IsTouching(character);
}

bool CFuncTank::OnControls(CBaseEntity* tested)
{
	if (!(m_spawnflags & SF_TANK_CANCONTROL))
		return false;
	return IsInControlVolume(tested);
}

// One entry point for three requests: a set with value 2 is a firing frame, a use by someone other
// than the holder tries to take the gun, and what remains, such as the holder pressing use again,
// lets go of it.
void CFuncTank::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value)
{
	if (!(m_spawnflags & SF_TANK_CANCONTROL) || !activator || !activator->IsPlayer())
		return;
	if (useType == USEMODE_SET && value == 2.0f)
	{
		PlayerFireFrame();
		return;
	}
	if (activator != m_hController.Get() && useType != USEMODE_OFF)
	{
		if (!IsInControlVolume(activator))
			return;
		// A gunner still on the way is released first. This empties m_hController, which
		// BeginControl would otherwise see as held by another and refuse.
		if (m_bNPCInRoute)
			CancelNpcRoute();
		auto* player = static_cast<CBasePlayer*>(activator);
		if ((m_spawnflags & SF_TANK_NPC_CONTROLLABLE) && m_hController.Get() && m_hController.Get()->IsNPC())
		{
			if (!DisplaceNpcController(player))
				return;
		}
		player->m_hUseEntity = this;
		BeginControl(player);
		return;
	}
	EndControl();
}

// --- taking and leaving the gun ----------------------------------------------------------------

bool CFuncTank::BeginControl(CBaseCombatCharacter* controller)
{
	CBaseEntity* held = m_hController.Get();
	// The same controller may pass again: a recruited NPC is written into m_hController when it is
	// chosen, long before it arrives and takes control here.
	if (!controller || (held && held != controller))
		return false;
	if (m_iszMaster != STRING_NONE && !UTIL_IsMasterTriggered(m_iszMaster, controller))
		return false;
	m_hController = controller;
	if (controller->IsPlayer())
	{
		AddSpawnFlags(SF_TANK_PLAYER);
		auto* player = static_cast<CBasePlayer*>(static_cast<CBaseEntity*>(controller));
		// Only this one bit is added, so other hidden HUD parts stay as they were; EndControl
		// clears the same bit.
		player->SetLocal(player->m_Local.m_iHideHUD, player->m_Local.m_iHideHUD | kHideWeaponSelection);
	}
	else
	{
		AddSpawnFlags(SF_TANK_NPC);
		m_bNPCInRoute = false;
	}
	if (CBaseCombatWeapon* weapon = controller->GetActiveWeapon())
		weapon->Holster();
	m_vecControllerUsePos = controller->GetLocalOrigin();
	EmitSound("Func_Tank.BeginUse");
	SetNextThink(Now() + 0.1f);
	if (controller->IsPlayer())
		m_OnGotPlayerController.FireOutput(this, this);
	else
		m_OnGotController.FireOutput(this, this);
	// Called last, so a gun that replaces this hook finds the handle, the state flag and the
	// holstered weapon already settled.
	OnControlGained();
	return true;
}

void CFuncTank::EndControl()
{
	CBaseEntity* held = m_hController.Get();
	if (!held)
		return;
	// Runs while m_hController is still set, so the hook can still reach the one who is leaving.
	OnControlLost();
	CBaseCombatCharacter* controller = held->GetCombatCharacter();
	if (CBaseCombatWeapon* weapon = controller ? controller->GetActiveWeapon() : nullptr)
		weapon->Deploy();
	if (held->IsPlayer())
	{
		auto* player = static_cast<CBasePlayer*>(held);
		player->SetLocal(player->m_Local.m_iHideHUD, player->m_Local.m_iHideHUD & ~kHideWeaponSelection);
		m_OnLostPlayerController.FireOutput(this, this);
		RemoveSpawnFlags(SF_TANK_PLAYER);
	}
	else
	{
		m_OnLostController.FireOutput(this, this);
		RemoveSpawnFlags(SF_TANK_NPC);
	}
	// Thinking is switched off first and resumed below only for a gun that is active or can be
	// controlled, after a pause of 5 seconds.
	SetNextThink(-1.0f);
	m_hController = nullptr;
	if (m_spawnflags & (SF_TANK_ACTIVE | SF_TANK_CANCONTROL))
	{
		m_flNextControllerSearch = Now() + 5.0f;
		SetNextThink(m_flNextControllerSearch);
	}
	// Without this the gun would go on turning at the speed it had when it was released.
	SetLocalAngularVelocity(QAngle(0, 0, 0));
}

// --- NPC gunners ---------------------------------------------------------------------------------

bool CFuncTank::FindManPointPosition(Vector* position)
{
	if (m_iszNPCManPoint == STRING_NONE)
		return false;
	CBaseEntity* point = gEntList.FindEntityByName(nullptr, m_iszNPCManPoint);
	if (!point)
		return false;
	*position = point->GetAbsOrigin();
	return true;
}

bool CFuncTank::ControllerHasEnemy()
{
	CAI_BaseNPC* npc = IsNpcControlled() ? AsNPC(m_hController.Get()) : nullptr;
	return npc && npc->GetEnemy();
}

// Picks the nearest fit NPC to the man point and reserves it. It does not look at who holds the
// gun and overwrites m_hController when it finds someone, so the caller must check that the gun is
// free.
void CFuncTank::SearchForNpcController()
{
	if (!(m_spawnflags & SF_TANK_NPC_CONTROLLABLE) || (m_spawnflags & SF_TANK_NPC_SET_CONTROLLER))
		return;
	// Without a man point nobody can be sent anywhere, so nobody is chosen.
	Vector manPoint;
	if (!FindManPointPosition(&manPoint))
		return;
	// Starting at the radius makes it the limit too: an NPC exactly 1200 units away is not taken,
	// and of two equally near the earlier in the list wins.
	float best = kSearchRadius2;
	CAI_BaseNPC* chosen = nullptr;
	for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
	{
		CAI_FuncTankBehavior* crew = npc ? FindFuncTankBehavior(npc) : nullptr;
		if (!crew || npc->m_lifeState != 0 || npc->GetState() == NPC_STATE_SCRIPT)
			continue;
		// An NPC in a fight is sent only if the gun could bear on its enemy, that enemy is at
		// least 180 units from both the NPC and the man point, and the NPC can see the man point.
		// One without an enemy skips these tests.
		if (CBaseEntity* enemy = npc->GetEnemy())
		{
			const Vector at = enemy->GetAbsOrigin();
			if (!IsInAimCone(enemy) || (at - npc->GetAbsOrigin()).Length() < kEnemyTooClose ||
				(at - manPoint).Length() < kEnemyTooClose || !npc->FVisiblePoint(manPoint + npc->GetViewOffset()))
				continue;
		}
		TraceResult trace;
		// Start and end are the same point: this tests whether the NPC's body fits at the man
		// point, with the gun itself ignored.
		UTIL_TraceEntityIgnoreOther(npc, manPoint, manPoint, kManPointMask, this, npc->GetCollisionGroup(), &trace);
		if (trace.startsolid || trace.fraction < 1.0f)
			continue;
		if (crew->HasFuncTank() || crew->IsBusy())
			continue;
		const float d2 = (npc->GetAbsOrigin() - manPoint).LengthSqr();
		if (d2 < best)
		{
			best = d2;
			chosen = npc;
		}
	}
	if (chosen)
	{
		// This is a reservation, not control. The handle keeps others out while the NPC walks, and
		// BeginControl later sets the state flag and clears m_bNPCInRoute.
		m_hController = chosen;
		FindFuncTankBehavior(chosen)->SetFuncTank(this);
		m_bNPCInRoute = true;
	}
}

void CFuncTank::InputFindNPCToManTank(InputData& data)
{
	if (!(m_spawnflags & (SF_TANK_NPC_CONTROLLABLE | SF_TANK_NPC_SET_CONTROLLER)) || HasController())
		return;
	CAI_BaseNPC* npc = AsNPC(gEntList.FindEntityByName(nullptr, data.value.String(), data.pActivator));
	// A named NPC is taken without the distance, fit and enemy tests of the search.
	if (CAI_FuncTankBehavior* crew = FindFuncTankBehavior(npc))
	{
		m_hController = npc;
		crew->SetFuncTank(this);
		m_bNPCInRoute = true;
		return;
	}
	// With SF_TANK_NPC_SET_CONTROLLER set this returns at once, so a name that finds no suitable
	// NPC leaves the gun unmanned.
	SearchForNpcController();
}

void CFuncTank::CancelNpcRoute()
{
	// The behaviour must be told before the handle is cleared, since the handle is the only way to
	// reach the NPC here.
	if (CAI_FuncTankBehavior* crew = m_bNPCInRoute ? FindFuncTankBehavior(AsNPC(m_hController.Get())) : nullptr)
		crew->SetFuncTank(nullptr);
	m_hController = nullptr;
	m_bNPCInRoute = false;
	m_flNextControllerSearch = Now() + 5.0f;
	SetNextThink(m_flNextControllerSearch);
}

void CFuncTank::InputForceNPCOff(InputData&)
{
	// After a cancelled route the handle is empty, so the second branch applies only to an NPC
	// that already mans the gun.
	if (m_bNPCInRoute)
		CancelNpcRoute();
	if (CAI_BaseNPC* npc = IsNpcControlled() ? AsNPC(m_hController.Get()) : nullptr)
	{
		if (CAI_FuncTankBehavior* crew = FindFuncTankBehavior(npc))
			crew->Dismount();
		m_hController = nullptr;
	}
}

// True means the gun is free for the player, also when nobody held it. A holder that is not an
// NPC, or not an ally of this player, keeps it.
bool CFuncTank::DisplaceNpcController(CBasePlayer* player)
{
	CBaseEntity* held = m_hController.Get();
	if (!held)
		return true;
	CAI_BaseNPC* npc = AsNPC(held);
	if (!npc || !npc->IsPlayerAlly(player))
		return false;
	if (CAI_FuncTankBehavior* crew = FindFuncTankBehavior(npc))
		crew->Dismount();
	m_hController = nullptr;
	return true;
}

// Each call starts the wait afresh, counted from now, and replaces whatever next attack time was
// set.
void CFuncTank::NoteEnemyIsPlayer() { m_flNextAttack = Now() + m_flPlayerLockTimeBeforeFire; }

// Not a pure test: a non-player that passes stamps m_flLastSawNonPlayer, which can make a later
// call refuse a player.
bool CFuncTank::IsInAimCone(CBaseEntity* entity)
{
	const float now = Now();
	const Vector barrel = GetBarrelWorldPosition();
	const float d2 = (entity->GetAbsOrigin() - barrel).LengthSqr();
	// Distances are compared as squares, and a maximum of 0 means no upper limit.
	if (!(m_spawnflags & SF_TANK_IGNORE_RANGE_IN_VIEWCONE) &&
		(d2 < m_flMinRange2 || (m_flMaxRange2 > 0.0f && d2 > m_flMaxRange2)))
		return false;
	// With a grace period of 2 s and a non-player accepted at time 10, a player is refused until
	// 12 unless close enough. The closeness limit is compared with a squared distance.
	if (m_flPlayerGracePeriod != 0.0f && entity->IsPlayer() && now - m_flLastSawNonPlayer < m_flPlayerGracePeriod &&
		d2 > m_flIgnoreGraceUpto)
		return false;
	Vector local;
	// The position is taken into the parent's space because the yaw and pitch centres are kept
	// there, so the limits move with whatever carries the gun.
	MatrixInverseTransformPoint(entity->GetAbsOrigin(), m_mParentTransform, local);
	const QAngle angles = ComputeAimAngles(local);
	// AngleDelta takes the short way round, so 350 against a centre of 10 counts as 20 degrees.
	// With a range of 60 and a tolerance of 15, up to 75 either side passes.
	if (std::fabs(AngleDelta(angles.y, m_yawCenter)) > m_yawRange + m_yawTolerance ||
		std::fabs(AngleDelta(angles.x, m_pitchCenter)) > m_pitchRange + m_pitchTolerance)
		return false;
	if (!entity->IsPlayer())
		m_flLastSawNonPlayer = now;
	return true;
}

bool CFuncTank::HasClearShotTo(CBaseEntity* entity)
{
	// The gun and its parent are skipped, or the mount could block its own line of fire.
	CTraceFilterSkipTwoEntities filter(this, GetParent(), 0);
	TraceResult trace;
	UTIL_TraceLine(GetBarrelWorldPosition(), entity->BodyTarget(GetBarrelWorldPosition(), false), kAimMask, &filter,
				   &trace);
	CBaseEntity* hit = TraceHitEntity(trace);
	if (entity->IsPlayer())
	{
		auto* player = static_cast<CBasePlayer*>(entity);
		CBaseEntity* vehicle = player->IsInAVehicle() ? player->GetVehicleEntity() : nullptr;
		// A player in a vehicle is covered by it, so hitting the vehicle or something it owns
		// counts as reaching the player.
		if (vehicle && hit && (hit == vehicle || hit->m_hOwnerEntity.Get() == vehicle))
			return true;
	}
	return trace.fraction == 1.0f || hit == entity;
}

void CFuncTank::NpcFire()
{
	const float now = Now();
	if (now < m_flNextAttack || !IsNpcControlled())
		return;
	CAI_BaseNPC* npc = AsNPC(m_hController.Get());
	// A new burst: at a rate of 10 it has 8 to 12 shots. m_fireTime starts as one second, and the
	// gaps between shots are taken out of it.
	if (m_nBulletCount == 0)
	{
		m_nBulletCount = enginerandom->RandomInt(static_cast<int>(m_fireRate - 2.0f), static_cast<int>(m_fireRate + 2.0f));
		m_fireTime = 1.0f;
	}
	const Vector barrel = GetBarrelWorldPosition();
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	const Vector reach = barrel + forward * 2048.0f;
	const float cone = SpreadVector().x;
	// Never through a squad mate, nor through a player the gunner does not hate.
	if ((npc->CapabilitiesGet() & 0x40000000) && npc->GetSquad() &&
		npc->SquadMemberInSpread(barrel, reach, cone, 96.0f))
		return;
	if (!(m_spawnflags & SF_TANK_ALLOW_PLAYER_HITS) && (npc->CapabilitiesGet() & 0x10000000) &&
		npc->PlayerInSpread(barrel, reach, cone, 96.0f, true))
		return;
	// Reached only when the line is clear. The returns above leave the burst count and the next
	// attack time alone, so a held burst resumes on a later call.
	Fire(1, barrel, forward, npc);
	--m_nBulletCount;
	if (m_iAmmoCount >= 0 && --m_iAmmoCount == 0)
	{
		RemoveSpawnFlags(SF_TANK_CANCONTROL);
		EndControl();
		return;
	}
	// At a rate of 10 each gap is 0.025 to 0.05 s, so the shots of a burst come faster than the
	// rate itself suggests.
	const float d = enginerandom->RandomFloat(0.25f / m_fireRate, 0.5f / m_fireRate);
	if (m_nBulletCount > 0)
	{
		m_fireTime -= d;
		m_flNextAttack = now + d;
	}
	else
	{
		// The pause after the last shot is what is left of the second. Ten shots have nine gaps,
		// 0.225 to 0.45 s in all, so the pause is 0.55 to 0.775 s and the average stays near the
		// set rate.
		m_flNextAttack = now + m_fireTime;
	}
}
