// The dropship: its data, spawn and the cargo it makes at spawn, the troop
// templates it reads at activation, damage routed to its cargo, its hunt step,
// and the cargo inputs (set down a strider or an APC, pick cargo up, the crate
// breaking in the air).
#include "server/npc_machines/npc_combinedropship.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/effects/soundent.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/world/templates.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/soundenvelope.h"

// Non-zero prints how many troops were still aboard when the container is destroyed before the
// drop-off.
ConVar g_debug_dropship("g_debug_dropship", "0");
ConVar sk_dropship_container_health("sk_dropship_container_health", "750");
ConVar sk_npc_dmg_dropship("sk_npc_dmg_dropship", "5", 0, "Dropship container cannon damage.");

QV_ENTITY_FACTORY(npc_combinedropship, CNPC_CombineDropship);

// Activity ids are shared by all dropships and stay at -1 until the first Precache registers them.
int CNPC_CombineDropship::ACT_DROPSHIP_FLY_IDLE = -1;
int CNPC_CombineDropship::ACT_DROPSHIP_FLY_IDLE_EXAGG = -1;
int CNPC_CombineDropship::ACT_DROPSHIP_DESCEND_IDLE = -1;
int CNPC_CombineDropship::ACT_DROPSHIP_DEPLOY_IDLE = -1;
int CNPC_CombineDropship::ACT_DROPSHIP_LIFTOFF = -1;
int CNPC_CombineDropship::ACT_DROPSHIP_FLY_IDLE_CARGO = -1;

namespace
{
CSoundEnvelopeController& Sounds() { return CSoundEnvelopeController::GetController(); }

int RegisterDropshipActivity(const char* name) { return AI_DeclarePrivateActivity(name); }

// Takes the pointer by reference and nulls it, so StopLoopingSounds can run more than once without
// destroying a patch twice.
void DestroyPatch(CSoundPatch*& patch)
{
	if (patch)
		Sounds().DestroyPatch(patch);
	patch = nullptr;
}

// Gives the warnings below a printable string even when an entity or key has no name.
const char* Name(string_t name) { return name != STRING_NONE ? STRING(name) : ""; }

// AI sound type 8 (danger) heard only as a reaction to its source.
constexpr int kImpactWarning = 8 | 0x1000000;

CAI_ClassScheduleIdSpace g_dropshipSpace;

// The dropship has no schedules of its own, only its id space under the NPC base's.
CAI_ClassSchedules& DropshipSchedules()
{
	// Built on the first call rather than during static initialisation, so it does not depend on
	// the order in which globals in other source files are constructed.
	static CAI_ClassSchedules schedules("CNPC_CombineDropship", &g_dropshipSpace,
										&CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {}, {}, {});
	return schedules;
}

// The physics object of held cargo follows the dropship as a shadow.
void MakeShadow(IPhysicsObject* physics, const Vector& origin, const QAngle& angles)
{
	if (!physics)
		return;
	physics->SetShadow(10000.0f, 10000.0f, false, false);
	physics->UpdateShadow(origin, angles, false, 0.0f);
}
} // namespace

// The m_sNPCTemplate names come from map keys, while m_sNPCTemplateData holds the text that
// Activate looked up for them. Both the looked-up data and the cargo handles are saved, and
// Activate leaves any slot that already holds data alone.
DATA_BEGIN(CNPC_CombineDropship)
DATA_FIELD(m_flTimeTakeOff, FIELD_TIME)
DATA_FIELD(m_flNextTroopSpawnAttempt, FIELD_TIME)
DATA_FIELD(m_flDropDelay, FIELD_TIME)
DATA_FIELD(m_flTimeNextAttack, FIELD_TIME)
DATA_FIELD(m_flLastTime, FIELD_TIME)
DATA_FIELD(m_iMineCount, FIELD_INTEGER)
DATA_FIELD(m_totalMinesToDrop, FIELD_INTEGER)
DATA_FIELD(m_soldiersToDrop, FIELD_INTEGER)
DATA_FIELD(m_iDropState, FIELD_INTEGER)
DATA_FIELD(m_iLandState, FIELD_INTEGER)
DATA_FIELD(m_engineThrust, FIELD_FLOAT)
DATA_FIELD(m_existPitch, FIELD_FLOAT)
DATA_FIELD(m_existRoll, FIELD_FLOAT)
DATA_FIELD(m_bDropMines, FIELD_BOOLEAN)
DATA_FIELD(m_bIsFiring, FIELD_BOOLEAN)
DATA_FIELD(m_iBurstRounds, FIELD_INTEGER)
DATA_FIELD(m_leaveCrate, FIELD_BOOLEAN)
DATA_FIELD(m_bHasDroppedOff, FIELD_BOOLEAN)
DATA_KEYFIELD(m_iCrateType, FIELD_INTEGER, "CrateType")
DATA_FIELD(m_flLandingSpeed, FIELD_FLOAT)
DATA_KEYFIELD(m_flGunRange, FIELD_FLOAT, "GunRange")
DATA_KEYFIELD(m_bInvulnerable, FIELD_BOOLEAN, "Invulnerable")
DATA_FIELD(m_vecAngAcceleration, FIELD_VECTOR)
DATA_FIELD(m_hContainer, FIELD_EHANDLE)
DATA_FIELD(m_hPickupTarget, FIELD_EHANDLE)
DATA_FIELD(m_iContainerMoveType, FIELD_INTEGER)
DATA_FIELD(m_bWaitForDropoffInput, FIELD_BOOLEAN)
DATA_FIELD(m_hLandTarget, FIELD_EHANDLE)
DATA_KEYFIELD(m_iszLandTarget, FIELD_STRING, "LandTarget")
DATA_KEYFIELD(m_iszAPCVehicleName, FIELD_STRING, "APCVehicleName")
DATA_ARRAY(m_sNPCTemplateData, FIELD_STRING, CNPC_CombineDropship::kMaxTroops)
DATA_KEYFIELD(m_sNPCTemplate[0], FIELD_STRING, "NPCTemplate")
DATA_KEYFIELD(m_sNPCTemplate[1], FIELD_STRING, "NPCTemplate2")
DATA_KEYFIELD(m_sNPCTemplate[2], FIELD_STRING, "NPCTemplate3")
DATA_KEYFIELD(m_sNPCTemplate[3], FIELD_STRING, "NPCTemplate4")
DATA_KEYFIELD(m_sNPCTemplate[4], FIELD_STRING, "NPCTemplate5")
DATA_KEYFIELD(m_sNPCTemplate[5], FIELD_STRING, "NPCTemplate6")
DATA_KEYFIELD(m_sDustoffPoints[0], FIELD_STRING, "Dustoff1")
DATA_KEYFIELD(m_sDustoffPoints[1], FIELD_STRING, "Dustoff2")
DATA_KEYFIELD(m_sDustoffPoints[2], FIELD_STRING, "Dustoff3")
DATA_KEYFIELD(m_sDustoffPoints[3], FIELD_STRING, "Dustoff4")
DATA_KEYFIELD(m_sDustoffPoints[4], FIELD_STRING, "Dustoff5")
DATA_KEYFIELD(m_sDustoffPoints[5], FIELD_STRING, "Dustoff6")
DATA_FIELD(m_iCurrentTroopExiting, FIELD_INTEGER)
DATA_FIELD(m_hLastTroopToLeave, FIELD_EHANDLE)
DATA_FIELD(m_iMuzzleAttachment, FIELD_INTEGER)
DATA_FIELD(m_iMachineGunBaseAttachment, FIELD_INTEGER)
DATA_FIELD(m_iMachineGunRefAttachment, FIELD_INTEGER)
DATA_FIELD(m_iAttachmentTroopDeploy, FIELD_INTEGER)
DATA_FIELD(m_iAttachmentDeployStart, FIELD_INTEGER)
DATA_CUSTOM_FIELD(m_pCannonSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pRotorOnGroundSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pDescendingWarningSound, GetSoundSaveRestoreOps())
DATA_CUSTOM_FIELD(m_pNearRotorSound, GetSoundSaveRestoreOps())
DATA_OUTPUT(m_OnFinishedDropoff, "OnFinishedDropoff")
DATA_OUTPUT(m_OnFinishedPickup, "OnFinishedPickup")
DATA_OUTPUT(m_OnContainerShotDownBeforeDropoff, "OnCrateShotDownBeforeDropoff")
DATA_OUTPUT(m_OnContainerShotDownAfterDropoff, "OnCrateShotDownAfterDropoff")
DATA_INPUTFUNC(FIELD_INTEGER, "LandLeaveCrate", InputLandLeave)
DATA_INPUTFUNC(FIELD_INTEGER, "LandTakeCrate", InputLandTake)
DATA_INPUTFUNC(FIELD_STRING, "SetLandTarget", InputSetLandTarget)
DATA_INPUTFUNC(FIELD_INTEGER, "DropMines", InputDropMines)
DATA_INPUTFUNC(FIELD_VOID, "DropStrider", InputDropStrider)
DATA_INPUTFUNC(FIELD_VOID, "DropAPC", InputDropAPC)
DATA_INPUTFUNC(FIELD_STRING, "Pickup", InputPickup)
DATA_INPUTFUNC(FIELD_FLOAT, "SetGunRange", InputSetGunRange)
DATA_INPUTFUNC(FIELD_VOID, "StopWaitingForDropoff", InputStopWaitingForDropoff)
DATA_INPUTFUNC(FIELD_STRING, "NPCFinishDustoff", InputNPCFinishDustoff)
DATA_END()

CNPC_CombineDropship::CNPC_CombineDropship()
{
	// Activate and GetTemplateData compare these slots with STRING_NONE, so each must start there.
	for (int i = 0; i < kMaxTroops; ++i)
		m_sNPCTemplateData[i] = m_sNPCTemplate[i] = m_sDustoffPoints[i] = STRING_NONE;
}

// The sound patches belong to this object, so they are destroyed while its members still exist.
// Inside a destructor the call resolves to this class's StopLoopingSounds, which then runs the
// base version.
CNPC_CombineDropship::~CNPC_CombineDropship() { StopLoopingSounds(); }

bool CNPC_CombineDropship::AreClassSchedulesLoaded() { return DropshipSchedules().EnsureLoaded(); }

CAI_ClassScheduleIdSpace* CNPC_CombineDropship::GetClassScheduleIdSpace()
{
	// The id space is handed out only after loading has been attempted, so a caller that asks for
	// it first does not depend on AreClassSchedulesLoaded having run.
	DropshipSchedules().EnsureLoaded();
	return &g_dropshipSpace;
}

void CNPC_CombineDropship::MakeTracer(const Vector& source, const TraceResult& trace, int tracerType)
{
	// Only tracer type 1 is replaced with the gunship's; other types keep the base look.
	if (tracerType == 1)
	{
		UTIL_Tracer(source, trace.endpos, 0, -1, 16000.0f, true, "GunshipTracer");
		return;
	}
	BaseClass::MakeTracer(source, trace, tracerType);
}

void CNPC_CombineDropship::DoImpactEffect(TraceResult& trace, int damageType)
{
	// Puts a short danger sound where the shot lands, with the dropship as its owner, so NPCs near
	// the impact can react to the gunfire.
	CSoundEnt::InsertSound(kImpactWarning, trace.endpos, 120, 0.3f, this);
	BaseClass::DoImpactEffect(trace, damageType);
}

void CNPC_CombineDropship::GatherEnemyConditions(CBaseEntity* enemy)
{
	// The base gathers its conditions first, so the eluded check works on this pass's result
	// rather than the previous one.
	BaseClass::GatherEnemyConditions(enemy);
	MarkEnemyEludedWhenUnseen(enemy, 3.0f);
}

void CNPC_CombineDropship::UpdateOnRemove()
{
	// The cargo goes with the dropship.
	if (CBaseEntity* cargo = m_hContainer.Get())
		UTIL_Remove(cargo);
	m_hContainer = nullptr;
	BaseClass::UpdateOnRemove();
}

// What gets precached depends on m_iCrateType, so the crate type key must be set before this runs.
// Spawn calls it first, ahead of SetModel and the creation of cargo.
void CNPC_CombineDropship::Precache()
{
	PrecacheModel("models/combine_dropship.mdl");
	if (m_iCrateType == CRATE_JEEP)
		PrecacheModel("models/buggy.mdl");
	else if (m_iCrateType == CRATE_SOLDIER)
	{
		UTIL_PrecacheOther("prop_dropship_container");
		UTIL_PrecacheOther("npc_metropolice");
		UTIL_PrecacheOther("npc_combine_s");
	}
	for (const char* sound : {"NPC_CombineDropship.RotorLoop", "NPC_CombineDropship.FireLoop",
							  "NPC_CombineDropship.NearRotorLoop", "NPC_CombineDropship.OnGroundRotorLoop",
							  "NPC_CombineDropship.DescendingWarningLoop"})
		PrecacheScriptSound(sound);
	// The first id stands for all six: once it is registered, later dropships skip the block. An
	// activity added here must also start at -1 and be registered inside this block.
	if (ACT_DROPSHIP_FLY_IDLE < 0)
	{
		ACT_DROPSHIP_FLY_IDLE = RegisterDropshipActivity("ACT_DROPSHIP_FLY_IDLE");
		ACT_DROPSHIP_FLY_IDLE_EXAGG = RegisterDropshipActivity("ACT_DROPSHIP_FLY_IDLE_EXAGG");
		ACT_DROPSHIP_DESCEND_IDLE = RegisterDropshipActivity("ACT_DROPSHIP_DESCEND_IDLE");
		ACT_DROPSHIP_DEPLOY_IDLE = RegisterDropshipActivity("ACT_DROPSHIP_DEPLOY_IDLE");
		ACT_DROPSHIP_LIFTOFF = RegisterDropshipActivity("ACT_DROPSHIP_LIFTOFF");
		ACT_DROPSHIP_FLY_IDLE_CARGO = RegisterDropshipActivity("ACT_DROPSHIP_FLY_IDLE_CARGO");
	}
	BaseClass::Precache();
}

// Puts cargo under the dropship's control: its physics object, if it has one, becomes a shadow at
// the given pose, and the entity moves as a pusher with no ground under it. ReleaseCargo undoes
// the move type.
void CNPC_CombineDropship::HoldCargo(CBaseEntity* cargo, const Vector& targetOrigin, const QAngle& targetAngles)
{
	MakeShadow(cargo->VPhysicsGetObject(), targetOrigin, targetAngles);
	cargo->SetMoveType(MOVETYPE_PUSH);
	cargo->SetGroundEntity(nullptr);
}

// Builds the cargo before the bounds, activity and damage settings, because all three depend on
// whether m_hContainer was filled. A crate that cannot be created, or an APC that is not found,
// leaves the handle empty and the dropship spawns as one without cargo.
void CNPC_CombineDropship::Spawn()
{
	Precache();
	SetModel("models/combine_dropship.mdl");
	SetupTrackPathing(128.0f, 128.0f, 256.0f);
	m_iContainerMoveType = 0;
	m_iCurrentTroopExiting = 0;
	m_bHasDroppedOff = false;
	// These stay at -1 unless a soldier crate is created below, since the attachments are looked
	// up on the crate's model and not on the dropship's.
	m_iMuzzleAttachment = m_iMachineGunBaseAttachment = m_iMachineGunRefAttachment = -1;
	m_iAttachmentTroopDeploy = m_iAttachmentDeployStart = -1;

	const Vector origin = GetAbsOrigin();
	// The jeep and the APC ride a quarter turn from the dropship's heading. With the dropship at
	// yaw 30 they sit at yaw -60, with pitch and roll unchanged.
	const QAngle turned(GetAbsAngles().x, GetAbsAngles().y - 90.0f, GetAbsAngles().z);
	switch (m_iCrateType)
	{
	case CRATE_SOLDIER:
		if (CBaseEntity* crate = CreateEntityByName("prop_dropship_container"))
		{
			crate->SetName(AllocPooledString("dropship_container"));
			crate->SetAbsOrigin(origin);
			crate->SetAbsAngles(GetAbsAngles());
			crate->SetParent(this);
			crate->SetOwnerEntity(this);
			DispatchSpawn(crate);
			// Comes after DispatchSpawn so that a physics object created during the spawn is there
			// to be turned into a shadow; MakeShadow does nothing when there is none.
			HoldCargo(crate, crate->GetAbsOrigin(), crate->GetAbsAngles());
			m_hContainer = crate;
			if (auto* animating = dynamic_cast<CBaseAnimating*>(crate))
			{
				m_iAttachmentTroopDeploy = animating->LookupAttachment("deploy_landpoint");
				m_iAttachmentDeployStart = animating->LookupAttachment("Deploy_Start");
				m_iMuzzleAttachment = animating->LookupAttachment("muzzle");
				m_iMachineGunBaseAttachment = animating->LookupAttachment("gun_base");
				m_iMachineGunRefAttachment = animating->LookupAttachment("gun_ref");
			}
		}
		break;
	case CRATE_JEEP:
		if (CBaseEntity* jeep = CreateEntityByName("prop_dynamic_override"))
		{
			jeep->KeyValue("model", "models/buggy.mdl");
			jeep->SetName(AllocPooledString("dropship_jeep"));
			jeep->SetAbsOrigin(origin);
			jeep->SetAbsAngles(turned);
			jeep->SetParent(this);
			jeep->SetOwnerEntity(this);
			jeep->SetSolid(SHAPE_VPHYSICS);
			DispatchSpawn(jeep);
			m_hContainer = jeep;
		}
		break;
	case CRATE_APC:
	{
		// Unlike the other cargo, the APC is not created here but found by the name in the map
		// key, so it must already exist when the dropship spawns. It carries no soldiers to
		// unload.
		m_soldiersToDrop = 0;
		CBaseEntity* apc = gEntList.FindEntityByName(nullptr, m_iszAPCVehicleName);
		if (!apc)
		{
			Warning("Unable to find APC %s\n", Name(m_iszAPCVehicleName));
			break;
		}
		apc->SetAbsOrigin(origin - Vector(0, 0, 25));
		apc->SetAbsAngles(turned);
		// Has to be read before HoldCargo switches the APC to MOVETYPE_PUSH. InputDropAPC hands
		// this value back when the APC is set down.
		m_iContainerMoveType = apc->GetMoveType();
		apc->SetParent(this);
		apc->SetOwnerEntity(this);
		HoldCargo(apc, apc->GetAbsOrigin(), turned);
		m_hContainer = apc;
		break;
	}
	case CRATE_STRIDER:
		if (CBaseEntity* strider = CreateEntityByName("npc_strider"))
		{
			// Parented and owned before it spawns, so it knows from its first think that it is carried.
			strider->SetAbsOrigin(origin - Vector(0, 0, 100));
			strider->SetAbsAngles(GetAbsAngles());
			strider->SetParent(this);
			strider->SetOwnerEntity(this);
			DispatchSpawn(strider);
			// Placed again so the strider hangs 100 units below the dropship whatever its own
			// spawn did to its position.
			strider->SetAbsOrigin(origin - Vector(0, 0, 100));
			m_hContainer = strider;
		}
		break;
	default:
		break;
	}

	// Cargo extends the box 60 units below the origin; without it the box starts at the origin.
	// SetEmptyBounds goes back to the smaller box when cargo is released, so the two sets of
	// numbers must agree.
	if (HasCargo())
		SetCollisionBounds(Vector(-40, -40, -60), Vector(40, 40, 40));
	else
		SetCollisionBounds(Vector(-40, -40, 0), Vector(40, 40, 40));
	// Derived from the bounds just set, so it must follow them. With cargo the box runs from -340
	// to 340 sideways and from -260 to 240 in height; without cargo the lower edge is -200.
	m_cullBoxMins = CollisionProp()->OBBMins() - Vector(300, 300, 200);
	m_cullBoxMaxs = CollisionProp()->OBBMaxs() + Vector(300, 300, 200);

	BaseClass::Spawn();
	// This and the settings below follow BaseClass::Spawn, so they stand over anything the base
	// assigned.
	SetIdealActivity(HasCargo() ? ACT_DROPSHIP_FLY_IDLE_CARGO : ACT_DROPSHIP_FLY_IDLE_EXAGG);

	SetTakeDamage(m_bInvulnerable ? DAMAGEABLE_NO : DAMAGEABLE_YES);
	if (m_bInvulnerable)
	{
		// An invulnerable dropship makes its cargo undamageable too, because the cargo could
		// otherwise be hit directly without passing through OnTakeDamage_Alive.
		if (CBaseEntity* cargo = m_hContainer.Get())
			cargo->SetTakeDamage(DAMAGEABLE_NO);
	}

	SetHealth(100);
	m_flFieldOfView = 0.5f;
	m_iBurstRounds = 15;
	InitBoneControllers();

	m_flMaxSpeed = 1056.0f;
	m_flMaxSpeedFiring = 250.0f;
	m_hPickupTarget = nullptr;
	m_hLandTarget = nullptr;
	SetSchedule(SCHED_IDLE_STAND);
	// Goes through SetLandState rather than writing the field, so the state and the warning sound
	// start in agreement.
	SetLandState(LANDING_NO);
	m_bWaitForDropoffInput = (m_spawnflags & SF_DROPSHIP_WAIT_FOR_DROPOFF_INPUT) != 0;
}

void CNPC_CombineDropship::Activate()
{
	BaseClass::Activate();
	// A soldier crate with no first template has nothing to fall back on, so no slot is looked up
	// and GetTemplateData returns an empty string for each slot not already filled.
	if (m_iCrateType == CRATE_SOLDIER && m_sNPCTemplate[0] == STRING_NONE)
		return;
	for (int i = 0; i < kMaxTroops; ++i)
	{
		// A filled slot is kept, so a second activation neither repeats the lookup nor warns
		// again.
		if (m_sNPCTemplateData[i] != STRING_NONE)
			continue;
		if (m_sNPCTemplate[i] != STRING_NONE && *STRING(m_sNPCTemplate[i]))
		{
			m_sNPCTemplateData[i] = TemplateStore_FindMapDataByName(STRING(m_sNPCTemplate[i]));
			if (m_sNPCTemplateData[i] == STRING_NONE)
			{
				Warning("npc_combinedropship %s: Template NPC %s not found!\n", Name(GetEntityName()),
						Name(m_sNPCTemplate[i]));
				// A name that is not found borrows the first slot's data: if only NPCTemplate3 is
				// misspelt, the third troop is a copy of the first. Slot 0 is handled first in the
				// loop, so its data is ready by then. If slot 0 itself fails, it stays
				// STRING_NONE.
				m_sNPCTemplateData[i] = m_sNPCTemplateData[0];
			}
		}
		// A missing dustoff point only produces a warning; the template data found above is kept.
		if (m_sDustoffPoints[i] == STRING_NONE || !*STRING(m_sDustoffPoints[i]))
			Warning("npc_combinedropship %s: Has no dustoff point for NPC %d!\n", Name(GetEntityName()), i);
	}
}

// Out-of-range indexes and unfilled slots both give an empty string, never null, so callers test
// for empty text rather than a null pointer.
const char* CNPC_CombineDropship::GetTemplateData(int troop) const
{
	if (troop < 0 || troop >= kMaxTroops || m_sNPCTemplateData[troop] == STRING_NONE)
		return "";
	return STRING(m_sNPCTemplateData[troop]);
}

// Destroys the four patches this class adds and leaves the rest to the base. Each pointer ends up
// null, which UpdateGroundRotorSound and SetLandState check before using theirs.
void CNPC_CombineDropship::StopLoopingSounds()
{
	DestroyPatch(m_pCannonSound);
	DestroyPatch(m_pRotorOnGroundSound);
	DestroyPatch(m_pDescendingWarningSound);
	DestroyPatch(m_pNearRotorSound);
	BaseClass::StopLoopingSounds();
}

int CNPC_CombineDropship::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// The dropship's own health never changes; the cargo takes what reaches it.
	CBaseEntity* cargo = m_hContainer.Get();
	// A soldier crate takes any kind of damage that hits the dropship. A strider, jeep or APC
	// takes only hits carrying the airboat gun's damage bit, so ordinary bullets on the hull do
	// nothing to them. Invulnerable dropships pass nothing on.
	if (cargo && !m_bInvulnerable && ((info.GetDamageType() & kAirboatGunDamage) || m_iCrateType == CRATE_SOLDIER))
		cargo->TakeDamage(info);
	return 0;
}

// The one place that ties the descent warning to the landing state: four states silence it at once
// and three turn it on. Any other state leaves the volume as it was, so a new state needs a place
// in one of the lists.
void CNPC_CombineDropship::SetLandState(int state)
{
	m_iLandState = state;
	if (state == LANDING_NO || state == LANDING_LEVEL_OUT || state == LANDING_LIFTOFF || state == LANDING_SWOOPING)
	{
		// The patch is null until InitializeRotorSound has run, and again after StopLoopingSounds,
		// while the state can still change.
		if (m_pDescendingWarningSound)
			Sounds().ChangeVolume(m_pDescendingWarningSound, 0.0f, 0.0f);
	}
	else if (state == LANDING_DESCEND || state == LANDING_TOUCHDOWN || state == LANDING_UNLOADING)
	{
		SetWarningVolume(true);
	}
}

void CNPC_CombineDropship::InitializeRotorSound()
{
	CSoundEnvelopeController& controller = Sounds();
	CPASAttenuationFilter filter(this, 0.8f);
	m_pRotorSound = controller.CreatePatch(filter, entindex(), 0, "NPC_CombineDropship.RotorLoop", 0.8f);
	m_pNearRotorSound = controller.CreatePatch(filter, entindex(), 0, "NPC_CombineDropship.NearRotorLoop", 0.8f);
	m_pRotorOnGroundSound =
		controller.CreatePatch(filter, entindex(), 0, "NPC_CombineDropship.OnGroundRotorLoop", 0.8f);
	m_pDescendingWarningSound =
		controller.CreatePatch(filter, entindex(), 0, "NPC_CombineDropship.DescendingWarningLoop", 0.8f);
	m_pCannonSound = controller.CreatePatch(filter, entindex(), 0, "NPC_CombineDropship.FireLoop", 0.8f);
	// Started silent at normal pitch and left playing, so later code only has to change volumes.
	// The main rotor patch is not in this list; it is created before the base version is called at
	// the end.
	for (CSoundPatch* patch : {m_pCannonSound, m_pDescendingWarningSound, m_pRotorOnGroundSound, m_pNearRotorSound})
	{
		if (patch)
			controller.Play(patch, 0.0f, 100);
	}
	m_engineThrust = 1.0f;
	BaseClass::InitializeRotorSound();
}

void CNPC_CombineDropship::UpdateGroundRotorSound(float altitude)
{
	if (!m_pRotorOnGroundSound)
		return;
	// Despite the name, this grows with height: 0 at 100 units or lower, 1 at 750 or higher. At
	// 425 it is 325 / 650 = 0.5, so the ground loop plays at half the rotor volume, and it fades
	// out completely at 750.
	const float closeness = std::clamp((altitude - 100.0f) / 650.0f, 0.0f, 1.0f);
	const float volume = GetRotorVolume() * (1.0f - closeness);
	const float change = std::fabs(volume - Sounds().GetVolume(m_pRotorOnGroundSound));
	// The fade time is half the size of the change, so bigger jumps take longer. Going from 0.2 to
	// 0.8 takes 0.3 seconds.
	Sounds().ChangeVolume(m_pRotorOnGroundSound, volume, change * 0.5f);
}

void CNPC_CombineDropship::UpdatePickupNavigation()
{
	CBaseEntity* target = m_hPickupTarget.Get();
	if (!target)
		return;
	const Vector centre = target->WorldSpaceCenter();
	// Half the height of the target's box above its centre, which is the top of an upright target.
	// A box 80 units tall with its centre at z = 40 gives a desired height of 80.
	SetDesiredPosition(centre + Vector(0, 0, (target->CollisionProp()->OBBMaxs().z - target->CollisionProp()->OBBMins().z) * 0.5f));
}

void CNPC_CombineDropship::UpdateLandTargetNavigation()
{
	if (CBaseEntity* target = m_hLandTarget.Get())
		SetDesiredPosition(target->WorldSpaceCenter() + Vector(0, 0, 256));
}

// One step of flight. The desired position is settled first, then the facing derived from it, and
// only then does Flight run, so it works from this step's values.
void CNPC_CombineDropship::Hunt()
{
	// A pickup target wins over a land target, and the track is followed only when neither exists
	// and no landing is under way. Landing without a target therefore keeps the last desired
	// position instead of being pulled along the path.
	if (m_hPickupTarget.Get())
		UpdatePickupNavigation();
	else if (m_hLandTarget.Get())
		UpdateLandTargetNavigation();
	else if (m_iLandState == LANDING_NO)
		UpdateTrackFollowing();

	const Vector toDesired = GetDesiredPosition() - GetAbsOrigin();
	Vector facing = toDesired;
	NormalizeVector(facing);
	// While levelling out or descending, the dropship lines up with the way the land target
	// points, not with the direction towards it, so the target's yaw in the map decides how it
	// sits on the ground.
	if (m_iLandState == LANDING_LEVEL_OUT || m_iLandState == LANDING_DESCEND)
	{
		if (CBaseEntity* target = m_hLandTarget.Get())
			AnglesToVectors(target->GetAbsAngles(), &facing, nullptr, nullptr);
		else
			facing = toDesired;
	}
	m_vecDesiredFaceDir = facing;

	UpdateEnemy();
	Flight();
	UpdatePlayerDopplerShift();
}

// With an enemy seen in the last five seconds the dropship faces the target position. If the enemy
// has been out of sight longer, or the dropship is crashing, the previous facing is kept. Without
// an enemy it faces where it is going.
void CNPC_CombineDropship::UpdateDesiredFacing()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		const Vector toDesired = GetDesiredPosition() - GetAbsOrigin();
		// Within one unit of the goal the direction is too short to mean anything, so the current
		// heading is used instead.
		if (toDesired.Length() > 1.0f)
			m_vecDesiredFaceDir = toDesired;
		else
			AnglesToVectors(GetAbsAngles(), &m_vecDesiredFaceDir, nullptr, nullptr);
	}
	else if (!IsCrashing() && m_flLastSeen + 5.0f > Now())
	{
		m_vecDesiredFaceDir = m_vecTargetPosition - GetAbsOrigin();
	}
	NormalizeVector(m_vecDesiredFaceDir);
}

// --- landing inputs ---

void CNPC_CombineDropship::InputLandLeave(InputData& data)
{
	const int count = data.value.Int();
	// A negative crate type means no troops at all. Otherwise the count is held between 0 and
	// kMaxTroops, so -2 becomes 0 and the troop number stays within the template slots.
	m_soldiersToDrop = m_iCrateType < 0 ? 0 : std::clamp(count, 0, kMaxTroops);
	m_leaveCrate = true;
	LandCommon();
}

void CNPC_CombineDropship::InputLandTake(InputData& data)
{
	const int count = data.value.Int();
	m_soldiersToDrop = m_iCrateType < 0 ? 0 : std::clamp(count, 0, kMaxTroops);
	// The only difference from InputLandLeave: the crate is to stay with the dropship.
	m_leaveCrate = false;
	LandCommon();
}

void CNPC_CombineDropship::LandCommon()
{
	// Without cargo there is nothing to land for, so the state is unchanged, although the calling
	// input has already stored its troop count and crate choice.
	if (!HasCargo())
		return;
	SetLandState(LANDING_LEVEL_OUT);
	SetLocalAngularVelocity(QAngle(0, 0, 0));
	if (m_iszLandTarget != STRING_NONE)
	{
		m_hLandTarget = gEntList.FindEntityByName(nullptr, m_iszLandTarget);
		// Only a warning: the state is already LANDING_LEVEL_OUT, so the landing goes on without a
		// target and Hunt faces the desired position instead.
		if (!m_hLandTarget.Get())
			Warning("npc_combinedropship %s couldn't find land target named %s\n", Name(GetEntityName()),
					Name(m_iszLandTarget));
	}
}

void CNPC_CombineDropship::InputSetLandTarget(InputData& data)
{
	// Anything but a string clears the name. The entity is looked up in LandCommon, so a change
	// made during a landing does not redirect it until the next landing input.
	m_iszLandTarget = data.value.FieldType() == FIELD_STRING ? data.value.StringID() : STRING_NONE;
}

void CNPC_CombineDropship::InputDropMines(InputData& data)
{
	m_totalMinesToDrop = data.value.Int();
	// A count below 1 starts nothing. A count of 5 stores 4 in m_iMineCount and restarts the drop
	// state from 0.
	if (m_totalMinesToDrop >= 1)
	{
		m_iMineCount = m_totalMinesToDrop - 1;
		m_iDropState = 0;
		m_bDropMines = true;
	}
}

void CNPC_CombineDropship::InputSetGunRange(InputData& data) { m_flGunRange = data.value.Float(); }

// --- cargo ---

void CNPC_CombineDropship::SetEmptyBounds() { SetCollisionBounds(Vector(-40, -40, 0), Vector(40, 40, 40)); }

// Keeps the sideways motion but never an upward one, so released cargo does not rise. (200, 0, 90)
// becomes (200, 0, 0), while a z of -50 is kept.
Vector CNPC_CombineDropship::DownwardVelocity() const
{
	Vector velocity = GetAbsVelocity();
	velocity.z = std::min(velocity.z, 0.0f);
	return velocity;
}

// Frees the cargo with the given motion. It is unparented first, so the velocity is applied to an
// entity that no longer moves with the dropship. The handle is cleared last, after which
// HasCargo-style checks see an empty dropship.
void CNPC_CombineDropship::ReleaseCargo(const Vector& velocity, int moveType)
{
	CBaseEntity* cargo = m_hContainer.Get();
	if (!cargo)
		return;
	cargo->SetParent(nullptr);
	cargo->SetMoveType(moveType);
	cargo->SetAbsVelocity(velocity);
	// The physics object keeps its own velocity, so it is woken and given the same one, with no
	// spin.
	if (IPhysicsObject* physics = cargo->VPhysicsGetObject())
	{
		const Vector noSpin(0, 0, 0);
		physics->Wake();
		physics->SetVelocity(&velocity, &noSpin);
	}
	SetEmptyBounds();
	m_hContainer = nullptr;
}

void CNPC_CombineDropship::InputDropStrider(InputData&)
{
	CBaseEntity* cargo = m_hContainer.Get();
	if (!cargo || !cargo->ClassMatches("npc_strider"))
	{
		Warning("npc_combinedropship %s was told to drop Strider, but isn't carrying one!\n", Name(GetEntityName()));
		return;
	}
	// The strider is set down by hand rather than through ReleaseCargo: its owner is cleared along
	// with its parent, because both mark it as carried, and its move type is left alone. Only yaw
	// is copied, so it stands upright even if the dropship is banking.
	cargo->SetParent(nullptr);
	cargo->SetOwnerEntity(nullptr);
	cargo->SetAbsAngles(QAngle(0, GetAbsAngles().y, 0));
	cargo->SetAbsVelocity(Vector(0, 0, 0));
	SetEmptyBounds();
	m_hContainer = nullptr;
}

void CNPC_CombineDropship::InputDropAPC(InputData&)
{
	CBaseEntity* cargo = m_hContainer.Get();
	if (!cargo || !cargo->ClassMatches("prop_vehicle_apc"))
	{
		Warning("npc_combinedropship %s was told to drop APC, but isn't carrying one!\n", Name(GetEntityName()));
		return;
	}
	// A wrecked APC falls with the dropship; a live one is set down at rest.
	const Vector velocity = cargo->GetHealth() > 0 ? Vector(0, 0, 0) : DownwardVelocity();
	// Gives back the move type the APC had before Spawn took hold of it.
	ReleaseCargo(velocity, m_iContainerMoveType);
	m_OnFinishedDropoff.FireOutput(this, this);
	SetLandState(LANDING_NO);
	m_hLandTarget = nullptr;
}

void CNPC_CombineDropship::InputPickup(InputData& data)
{
	// Every refusal returns before anything is changed, so a rejected pickup leaves the current
	// flight and landing state intact.
	if (HasCargo())
	{
		Warning("npc_combinedropship %s was told to pickup, but is already carrying something.\n",
				Name(GetEntityName()));
		return;
	}
	const string_t name = data.value.StringID();
	if (name == STRING_NONE || !*STRING(name))
	{
		Warning("npc_combinedropship %s tried to pickup with no specified pickup target.\n", Name(GetEntityName()));
		return;
	}
	CBaseEntity* target = gEntList.FindEntityByName(nullptr, name);
	if (!target)
	{
		Warning("npc_combinedropship %s couldn't find pickup target named %s\n", Name(GetEntityName()), STRING(name));
		return;
	}
	m_hPickupTarget = target;
	m_bHasDroppedOff = false;
	target->SetOwnerEntity(this);
	if (GetState() == NPC_STATE_IDLE)
		SetState(NPC_STATE_ALERT);
	SetLandState(LANDING_SWOOPING);
	m_flLandingSpeed = GetAbsVelocity().Length();
	// Aims at the target straight away, so the desired position is right before the next Hunt step
	// refreshes it.
	UpdatePickupNavigation();
}

void CNPC_CombineDropship::NotifyContainerDestroyed()
{
	CBaseEntity* cargo = m_hContainer.Get();
	if (!cargo)
		return;
	// Taken before the release and passed on to it, so the wreck carries on with the dropship's
	// sideways and downward motion.
	const Vector velocity = DownwardVelocity();
	if (CBaseEntity* troop = m_hLastTroopToLeave.Get())
	{
		// The damage equals the troop's full maximum health, so the last troop to leave goes down
		// with the container. The hit is placed at the cargo's origin, which is why this comes
		// before ReleaseCargo clears the handle.
		CTakeDamageInfo kill(this, this, static_cast<float>(troop->GetMaxHealth()), 0);
		kill.SetDamagePosition(cargo->GetAbsOrigin());
		troop->TakeDamage(kill);
	}
	ReleaseCargo(velocity, MOVETYPE_VPHYSICS);
	SetLandState(LANDING_NO);
	m_hLandTarget = nullptr;

	// Exactly one of the two outputs fires. InputPickup resets this flag, so newly collected cargo
	// counts as not yet dropped off.
	if (m_bHasDroppedOff)
	{
		m_OnContainerShotDownAfterDropoff.FireOutput(this, this);
		return;
	}
	// Troops still aboard, sent as the output's value: with 6 to drop and 2 already out, the map
	// receives 4.
	const int left = m_soldiersToDrop - m_iCurrentTroopExiting;
	if (g_debug_dropship.GetInt() != 0)
		Msg("Dropship died, troops not unloaded: %d\n", left);
	m_OnContainerShotDownBeforeDropoff.Set(static_cast<float>(left), this, this);
}
