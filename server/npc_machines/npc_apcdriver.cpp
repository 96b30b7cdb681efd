// The armoured car's driver: finding its car, the car's guns, what it sees.
#include "server/npc_machines/npc_apcdriver.h"

#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/animation/relationships.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/kr2_classes.h"
#include "server/vehicles/vehicle_apc.h"

namespace
{
// How far ahead of now a gun may still be reloading and count as ready.
constexpr float kFireLead = 0.1f;

CAI_ClassScheduleIdSpace g_apcDriverSpace;

CAI_ClassSchedules& APCDriverSchedules()
{
	// Built on the first call, so the parent's id space is asked for only when it is needed. The
	// four empty lists mean this class adds nothing to what it inherits.
	static CAI_ClassSchedules schedules("CNPC_APCDriver", &g_apcDriverSpace,
										&CNPC_VehicleDriver::AccessVehicleDriverIdSpace(), {}, {}, {}, {});
	return schedules;
}
} // namespace

DATA_BEGIN(CNPC_APCDriver)
DATA_FIELD(m_bFiringDisabled, FIELD_BOOLEAN)
DATA_FIELD(m_flTimeLastSeenEnemy, FIELD_TIME)
DATA_INPUTFUNC(FIELD_VOID, "EnableFiring", InputEnableFiring)
DATA_INPUTFUNC(FIELD_VOID, "DisableFiring", InputDisableFiring)
DATA_END()

QV_ENTITY_FACTORY(npc_apcdriver, CNPC_APCDriver);

bool CNPC_APCDriver::AreClassSchedulesLoaded()
{
	return CNPC_VehicleDriver::AreClassSchedulesLoaded() && APCDriverSchedules().EnsureLoaded();
}

CAI_ClassScheduleIdSpace* CNPC_APCDriver::GetClassScheduleIdSpace()
{
	// Called for its loading alone, its result being dropped: the parent's ids have to be in place
	// before this class's space is loaded on top of them.
	CNPC_VehicleDriver::GetClassScheduleIdSpace();
	APCDriverSchedules().EnsureLoaded();
	return &g_apcDriverSpace;
}

void CNPC_APCDriver::Spawn()
{
	BaseClass::Spawn();
	// Minus kRememberSightTime, so even at time 0 the gap is 4 - 0, which is not below 4, and
	// nothing counts as just seen.
	m_flTimeLastSeenEnemy = -4.0f;
	// Clearing after the base's Spawn drops whatever capabilities it gave, leaving just the two
	// innate attacks.
	CapabilitiesClear();
	CapabilitiesAdd(bits_CAP_INNATE_RANGE_ATTACK1 | bits_CAP_INNATE_RANGE_ATTACK2);
	m_bFiringDisabled = false;
}

void CNPC_APCDriver::Activate()
{
	BaseClass::Activate();
	CBaseEntity* vehicle = GetVehicleEntity();
	// A missing vehicle and one of another kind both give null here, and both end in the warning
	// and removal below.
	auto* apc = dynamic_cast<CPropAPC*>(vehicle);
	m_hAPC = apc;
	if (!apc)
	{
		Warning("npc_apcdriver %s couldn't find his apc named %s.\n",
				GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "",
				m_iszVehicleName != STRING_NONE ? STRING(m_iszVehicleName) : "");
		UTIL_Remove(this);
		return;
	}
	SetParent(apc);
	SetAbsOrigin(apc->WorldSpaceCenter());
	// Local angles are relative to the parent, so they are zeroed after SetParent to make the
	// driver face and turn with the car.
	SetLocalAngles(QAngle(0, 0, 0));
	// Sight and pursuit both reach as far as the car's longest weapon, so an enemy in range is not
	// lost to a shorter sense distance.
	m_flDistTooFar = apc->MaxAttackRange();
	SetSensesDistance(apc->MaxAttackRange());
}

int CNPC_APCDriver::Classify() { return CLASS_COMBINE; }

// The unchecked cast holds because Activate stores only the result of a dynamic_cast. It gives
// null once the car is gone, so callers test it.
CPropAPC* CNPC_APCDriver::GetAPC() const { return static_cast<CPropAPC*>(m_hAPC.Get()); }

bool CNPC_APCDriver::IsAPCCarried() const
{
	CPropAPC* apc = GetAPC();
	if (!apc)
		return false;
	if (apc->GetMoveParent())
		return true;
	// The physics body's velocity, where there is one, replaces the entity's own. With a limit of
	// 15, a rise of 14.9 is not carried, while 15 and -40 are.
	Vector velocity = apc->GetAbsVelocity();
	if (IPhysicsObject* body = apc->VPhysicsGetObject())
		body->GetVelocity(&velocity, nullptr);
	// A crane lowering the car carries it as much as one lifting it.
	return std::fabs(velocity.z) >= kCarriedRiseSpeed;
}

bool CNPC_APCDriver::CanAPCFight() const
{
	CPropAPC* apc = GetAPC();
	return apc && apc->GetLifeState() == LIFESTATE_ALIVE && !IsAPCCarried();
}

bool CNPC_APCDriver::FVisible(CBaseEntity* entity, int traceMask, CBaseEntity** blocker)
{
	CPropAPC* apc = GetAPC();
	// CanAPCFight is false without a car, so apc can be used below. Leaving here also skips the
	// grace period: a carried or silenced driver does not even remember a player.
	if (!entity || !CanAPCFight() || m_bFiringDisabled)
		return false;
	if ((entity->GetAbsOrigin() - GetAbsOrigin()).Length() > apc->MaxAttackRange())
		return false;
	const bool seen = apc->FVisible(entity, traceMask, blocker);
	// Only sight of the current enemy renews the time. Seen last at 10.0, a ducking player passes
	// the test below until just before 14.0.
	if (seen && entity == GetEnemy())
		m_flTimeLastSeenEnemy = Now();
	if (seen)
		return true;
	// A player or a bullseye ducking out of sight is still there for a moment.
	const int kind = entity->Classify();
	if ((entity->IsPlayer() || kind == CLASS_BULLSEYE) && Now() - m_flTimeLastSeenEnemy < kRememberSightTime)
		return true;
	return false;
}

int CNPC_APCDriver::GetRelationshipDisposition(CBaseEntity* target)
{
	CPropAPC* apc = GetAPC();
	// Tested before the base's relationships, so none of those can turn the driver against its car
	// or the rockets the car owns.
	if (apc && target && (target == apc || target->GetOwnerEntity() == apc))
		return D_LI;
	return BaseClass::GetRelationshipDisposition(target);
}

void CNPC_APCDriver::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	CPropAPC* apc = GetAPC();
	if (!apc)
		return;
	if (apc->GetLifeState() != LIFESTATE_ALIVE)
	{
		// While the car is dying but not yet dead the driver stays and leaves the guns alone.
		if (apc->GetLifeState() == LIFESTATE_DEAD)
			UTIL_Remove(this);
		return;
	}
	CBaseEntity* enemy = GetEnemy();
	if (enemy)
		apc->AimPrimaryWeapon(enemy->BodyTarget(GetAbsOrigin(), false));
	// Passed on even when null, unlike the gun's aim, so the rockets are also told when there is
	// no enemy.
	apc->AimSecondaryWeaponAt(enemy);
}

int CNPC_APCDriver::RangeAttack1Conditions(float, float distance)
{
	CPropAPC* apc = GetAPC();
	IServerVehicle* vehicle = GetVehicleInterface();
	// A gun is accepted slightly early: at 20.0 one ready at 20.05 passes, one ready at 20.2 does
	// not.
	if ((m_spawnflags & SF_APCDRIVER_NO_GUN_ATTACK) || !apc || !vehicle || !CanAPCFight() || m_bFiringDisabled ||
		!HasCondition(COND_SEE_ENEMY) || !apc->IsInFiringCone() || vehicle->Weapon_PrimaryCanFireAt() > Now() + kFireLead)
		return 0;
	float minRange = 0.0f, maxRange = 0.0f;
	vehicle->Weapon_PrimaryRanges(&minRange, &maxRange);
	return distance >= minRange && distance <= maxRange ? COND_CAN_RANGE_ATTACK1 : 0;
}

int CNPC_APCDriver::RangeAttack2Conditions(float, float distance)
{
	IServerVehicle* vehicle = GetVehicleInterface();
	// Unlike the gun, the rockets need no firing cone. Their range has its own minimum, so an
	// enemy near enough for the gun may be too near for them.
	if ((m_spawnflags & SF_APCDRIVER_NO_ROCKET_ATTACK) || !vehicle || !CanAPCFight() || m_bFiringDisabled ||
		!HasCondition(COND_SEE_ENEMY) || vehicle->Weapon_SecondaryCanFireAt() > Now() + kFireLead)
		return 0;
	float minRange = 0.0f, maxRange = 0.0f;
	vehicle->Weapon_SecondaryRanges(&minRange, &maxRange);
	return distance >= minRange && distance <= maxRange ? COND_CAN_RANGE_ATTACK2 : 0;
}

bool CNPC_APCDriver::WeaponLOSCondition(const Vector& own, const Vector& target, bool)
{
	CPropAPC* apc = GetAPC();
	if (!apc || !CanAPCFight() || m_bFiringDisabled)
		return false;
	// Distance alone decides here. Walls are left to FVisible, which traces from the car.
	return (target - own).Length() <= apc->MaxAttackRange();
}

void CNPC_APCDriver::InputEnableFiring(InputData&) { m_bFiringDisabled = false; }
// The flag stops sight and both attacks, but PrescheduleThink still aims the guns at an enemy the
// driver already has.
void CNPC_APCDriver::InputDisableFiring(InputData&) { m_bFiringDisabled = true; }
