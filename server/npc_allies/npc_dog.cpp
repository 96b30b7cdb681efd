/*
 * Runs an NPC that fetches, holds, throws and catches physics props. Map inputs set a mode flag
 * and may name a prop; the prop in play is kept in m_hPhysicsEnt, and m_bHasObject says whether it
 * is in the hand. SelectSchedule turns that state into one of three schedules, while NPCThink
 * keeps pulling a held prop and drops the state once the prop is gone. CleanCatchAndThrow is the
 * shared way to let go, and the inputs that start a mode call it before they set their own flag.
 */
#include "server/npc_allies/npc_dog.h"
#include "server/entry/server_clock.h"
#include "server/npc_machines/npc_rollermine.h"

#include <cmath>
#include <cstdlib>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai_navigation/ai_eventnames.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/beam.h"
#include "server/effects/sprite.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/physics/physics_bone_follower.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverestore_utlvector.h"
#include "shared/physics/contents.h"
#include "shared/physics/physics_flags.h"

QV_ENTITY_FACTORY(npc_dog, CNPC_Dog);

ConVar dog_max_wait_time("dog_max_wait_time", "7");
// Any value but 0 makes the prop search draw a box around its choice for three seconds.
ConVar dog_debug("dog_debug", "0");

// The beam and glow handles are not in this table. SetupPullBeams fills whichever slots it finds
// empty.
DATA_BEGIN(CNPC_Dog)
DATA_FIELD(m_flNextSwat, FIELD_TIME)
DATA_FIELD(m_flTimeToCatch, FIELD_TIME)
DATA_FIELD(m_flTimeToPull, FIELD_TIME)
DATA_FIELD(m_hPhysicsEnt, FIELD_EHANDLE)
DATA_FIELD(m_hThrowTarget, FIELD_EHANDLE)
DATA_FIELD(m_iPhysGunAttachment, FIELD_INTEGER)
DATA_FIELD(m_bDoCatchThrowBehavior, FIELD_BOOLEAN)
DATA_FIELD(m_bDoWaitforObjectBehavior, FIELD_BOOLEAN)
DATA_FIELD(m_sObjectName, FIELD_STRING)
DATA_FIELD(m_flThrowArcModifier, FIELD_FLOAT)
DATA_FIELD(m_iContainerMoveType, FIELD_INTEGER)
DATA_FIELD(m_bHasObject, FIELD_BOOLEAN)
DATA_FIELD(m_bBeamEffects, FIELD_BOOLEAN)
DATA_UTLVECTOR(m_hUnreachableObjects, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_STRING, "SetPickupTarget", InputSetPickupTarget)
DATA_INPUTFUNC(FIELD_STRING, "StartCatchThrowBehavior", InputStartCatchThrowBehavior)
DATA_INPUTFUNC(FIELD_VOID, "StopCatchThrowBehavior", InputStopCatchThrowBehavior)
DATA_INPUTFUNC(FIELD_VOID, "PlayerPickupObject", InputPlayerPickupObject)
DATA_INPUTFUNC(FIELD_VOID, "StartWaitAndCatch", InputStartWaitAndCatch)
DATA_INPUTFUNC(FIELD_VOID, "StopWaitAndCatch", InputStopWaitAndCatch)
DATA_INPUTFUNC(FIELD_FLOAT, "SetThrowArcModifier", InputSetThrowArcModifier)
DATA_INPUTFUNC(FIELD_STRING, "SetThrowTarget", InputSetThrowTarget)
DATA_OUTPUT(m_OnThrow, "OnDogThrow")
DATA_OUTPUT(m_OnCatch, "OnDogCatch")
DATA_OUTPUT(m_OnPickup, "OnDogPickup")
DATA_END()

const char* const CNPC_Dog::kHandAttachments[CNPC_Dog::kHandSlots] = {"physgun", "thumb", "pinky", "index"};

// These ids are shared by all dogs and hold -1 until RegisterClassSchedules fills them in.
int CNPC_Dog::ACT_DOG_THROW = -1;
int CNPC_Dog::ACT_DOG_PICKUP = -1;
int CNPC_Dog::ACT_DOG_WAITING = -1;
int CNPC_Dog::ACT_DOG_CATCH = -1;
int CNPC_Dog::AE_DOG_THROW = -1;
int CNPC_Dog::AE_DOG_PICKUP = -1;
int CNPC_Dog::AE_DOG_CATCH = -1;
int CNPC_Dog::AE_DOG_PICKUP_NOEFFECT = -1;

namespace
{
// Walks, runs, turns its head and uses its arms (the NPC base's bits), and moves its body while it acts.
constexpr int DOG_CAPS = 0x801801;
constexpr int DOG_EXTRA_CAPS = 0x2000000;
constexpr int BLOOD_COLOR_MECH = 20;
constexpr int HULL_DOG = 2;
constexpr int CLASS_VITAL_ALLY = 3;
constexpr int COLLISION_GROUP_DEBRIS = 1;
constexpr int COLLISION_GROUP_INTERACTIVE_DEBRIS = 3;
// Starting distance for the prop search. A prop this far away or farther is never chosen, because
// only a smaller distance replaces it.
constexpr float kNoBest = 99999.0f;

const char* const kBoneFollowers[] = {"Dog_Model.Eye", "Dog_Model.Pelvis"};

// The schedule and task names in this text are matched against the ids listed in DogSchedules, so
// a new name has to be added in both places. All three schedules share the steps of facing the
// player, waiting for him to face the dog and launching; SCHED_DOG_WAIT_THROW_OBJECT consists of
// just those.
const char* const kDogSchedules[] = {
	"\n\tSchedule\n\t\tSCHED_DOG_FIND_OBJECT\tTasks\t\tTASK_DOG_DELAY_SWAT\t\t\t\t\t3\t\t"
	"TASK_DOG_GET_PATH_TO_PHYSOBJ\t\t0\t\tTASK_RUN_PATH\t\t\t\t\t\t0\t\tTASK_WAIT_FOR_MOVEMENT\t\t\t\t0\t\t"
	"TASK_DOG_FACE_OBJECT\t\t\t\t0\t\tTASK_FACE_IDEAL\t\t\t\t\t\t0\t\tTASK_DOG_PICKUP_ITEM\t\t\t\t0\t\t"
	"TASK_FACE_PLAYER\t\t\t\t\t0.5\t\tTASK_DOG_WAIT_FOR_PLAYER_TO_FACE\t0\t\tTASK_DOG_LAUNCH_ITEM\t\t\t\t0\t\n",
	"\n\tSchedule\n\t\tSCHED_DOG_WAIT_THROW_OBJECT\tTasks\t\tTASK_FACE_PLAYER\t\t\t\t\t0.5\t\t"
	"TASK_DOG_WAIT_FOR_PLAYER_TO_FACE\t0\t\tTASK_DOG_LAUNCH_ITEM\t\t\t\t0\t\n",
	"\n\tSchedule\n\t\tSCHED_DOG_CATCH_OBJECT\tTasks\t\tTASK_DOG_WAIT_FOR_OBJECT\t\t\t0\t\t"
	"TASK_DOG_CATCH_OBJECT\t\t\t\t0\t\tTASK_FACE_PLAYER\t\t\t\t\t0.5\t\tTASK_DOG_WAIT_FOR_PLAYER_TO_FACE\t0\t\t"
	"TASK_DOG_LAUNCH_ITEM\t\t\t\t0\t\tTASK_SET_FAIL_SCHEDULE\t\t\t\tSCHEDULE:SCHED_IDLE_STAND\t\n",
};

CAI_ClassScheduleIdSpace g_dogSpace;

// Made on first use: its parent is the actor's space.
CAI_ClassSchedules& DogSchedules(CAI_ClassScheduleIdSpace* actorSpace)
{
	using C = CNPC_Dog;
	// The static is built once, so the parent space given in the first call is the one that stays;
	// later arguments are ignored.
	static CAI_ClassSchedules schedules(
		"CNPC_Dog", &g_dogSpace, actorSpace,
		{
			{"SCHED_DOG_FIND_OBJECT", C::SCHED_DOG_FIND_OBJECT},
			{"SCHED_DOG_CATCH_OBJECT", C::SCHED_DOG_CATCH_OBJECT},
			{"SCHED_DOG_WAIT_THROW_OBJECT", C::SCHED_DOG_WAIT_THROW_OBJECT},
		},
		{
			{"TASK_DOG_DELAY_SWAT", C::TASK_DOG_DELAY_SWAT},
			{"TASK_DOG_GET_PATH_TO_PHYSOBJ", C::TASK_DOG_GET_PATH_TO_PHYSOBJ},
			{"TASK_DOG_PICKUP_ITEM", C::TASK_DOG_PICKUP_ITEM},
			{"TASK_DOG_LAUNCH_ITEM", C::TASK_DOG_LAUNCH_ITEM},
			{"TASK_DOG_FACE_OBJECT", C::TASK_DOG_FACE_OBJECT},
			{"TASK_DOG_WAIT_FOR_OBJECT", C::TASK_DOG_WAIT_FOR_OBJECT},
			{"TASK_DOG_CATCH_OBJECT", C::TASK_DOG_CATCH_OBJECT},
			{"TASK_DOG_WAIT_FOR_PLAYER_TO_FACE", C::TASK_DOG_WAIT_FOR_PLAYER_TO_FACE},
		},
		{}, std::vector<const char*>(std::begin(kDogSchedules), std::end(kDogSchedules)));
	return schedules;
}

int RegisterActivity(const char* name) { return AI_DeclarePrivateActivity(name); }

// An object without physics counts as not held, so callers may pass on whatever VPhysicsGetObject
// returned.
bool IsPlayerHeld(IPhysicsObject* physics) { return physics && (physics->GetGameFlags() & PHYSF_PLAYER_HELD) != 0; }

// Whether the entity is a rollermine the dog is friends with (one whose spawn flags mark it so).
bool IsFriendlyRollermine(CBaseEntity* entity)
{
	return IsRollerMine(entity) && (entity->m_spawnflags & CNPC_RollerMine::SF_ROLLERMINE_FRIENDLY) != 0;
}
} // namespace

// --- registration, construction and removal ---------------------------------------------------------------------

bool CNPC_Dog::RegisterClassSchedules()
{
	// Remembers for which load of the schedules the ids were declared. When the load count moves
	// on, the activities and events are declared again; otherwise repeated calls cost little.
	static int generation = -1;
	// Loading comes before the count is read, since it can be what changes the count.
	const bool loaded = DogSchedules(&CAI_BaseActor::AccessClassScheduleIdSpaceDirect()).EnsureLoaded();
	if (generation != g_AI_SchedulesManager.LoadCount())
	{
		generation = g_AI_SchedulesManager.LoadCount();
		ACT_DOG_THROW = RegisterActivity("ACT_DOG_THROW");
		ACT_DOG_PICKUP = RegisterActivity("ACT_DOG_PICKUP");
		ACT_DOG_WAITING = RegisterActivity("ACT_DOG_WAITING");
		ACT_DOG_CATCH = RegisterActivity("ACT_DOG_CATCH");
		AE_DOG_THROW = AI_DeclarePrivateEvent("AE_DOG_THROW");
		AE_DOG_PICKUP = AI_DeclarePrivateEvent("AE_DOG_PICKUP");
		AE_DOG_CATCH = AI_DeclarePrivateEvent("AE_DOG_CATCH");
		AE_DOG_PICKUP_NOEFFECT = AI_DeclarePrivateEvent("AE_DOG_PICKUP_NOEFFECT");
	}
	return loaded;
}

// Every new dog makes sure of the registration, so the activity and event ids are in place before
// it spawns.
CNPC_Dog::CNPC_Dog() { RegisterClassSchedules(); }

CNPC_Dog::~CNPC_Dog() = default;

// If the base schedules are not loaded, the dog's own are not tried, because the second call is
// skipped.
bool CNPC_Dog::AreClassSchedulesLoaded() { return BaseClass::AreClassSchedulesLoaded() && RegisterClassSchedules(); }

CAI_ClassScheduleIdSpace* CNPC_Dog::GetClassScheduleIdSpace()
{
	// Registering first keeps the id space from being handed out before the dog's names are in it.
	RegisterClassSchedules();
	return &g_dogSpace;
}

void CNPC_Dog::Precache()
{
	PrecacheModel(kModel);
	PrecacheScriptSound("Weapon_PhysCannon.Launch");
	PrecacheModel("sprites/orangelight1.vmt");
	PrecacheModel("sprites/physcannon_bluelight2.vmt");
	PrecacheModel("sprites/glow04_noz.vmt");
	BaseClass::Precache();
}

void CNPC_Dog::Spawn()
{
	// The model has to be precached before SetModel uses it.
	Precache();
	// This calls CBaseEntity directly and so passes over the spawn code of the classes in between.
	// What the dog needs from set-up follows here.
	CBaseEntity::Spawn();
	SetBlocksLineOfSight(false);
	SetModel(kModel);
	SetHullType(HULL_DOG);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(BLOOD_COLOR_MECH);
	SetHealth(999);
	m_flFieldOfView = 0.5f;
	SetState(NPC_STATE_NONE);
	m_takedamage = 0;
	CapabilitiesAdd(DOG_CAPS);
	CapabilitiesAdd(DOG_EXTRA_CAPS);
	InitializeNPC();
	// Attachments are looked up by name on the model, so this must come after SetModel.
	m_iPhysGunAttachment = LookupAttachment("physgun");
	m_bDoCatchThrowBehavior = false;
	m_bDoWaitforObjectBehavior = false;
	m_bHasObject = false;
	m_bBeamEffects = true;
	m_flThrowArcModifier = 1.0f;
	// Set to the present, so the wait between swats does not hold up the first search.
	m_flNextSwat = Now();
}

bool CNPC_Dog::CreateVPhysics()
{
	BaseClass::CreateVPhysics();
	// The manager is made only once. A later call keeps it and just sets the followers up again.
	if (!m_BoneFollowerManager)
		m_BoneFollowerManager = std::make_unique<CBoneFollowerManager>();
	m_BoneFollowerManager->InitBoneFollowers(this, static_cast<int>(std::size(kBoneFollowers)),
											 const_cast<const char**>(kBoneFollowers));
	return true;
}

bool CNPC_Dog::CreateBehaviors()
{
	AddBehavior(&m_FollowBehavior);
	return true;
}

void CNPC_Dog::NPCThink()
{
	BaseClass::NPCThink();
	// A handle reads as null once its entity has been removed. Clearing the flag here, before it
	// is tested below, means PullObject is only called while a prop exists. It also finishes a
	// release, since CleanCatchAndThrow empties the handle but leaves the flag.
	if (!m_hPhysicsEnt.Get())
	{
		ClearBeams();
		m_bHasObject = false;
	}
	if (m_bHasObject)
	{
		RelaxAim();
		PullObject(true);
	}
	// The followers are moved last, after the thinking and the pulling of this frame.
	if (m_BoneFollowerManager)
		m_BoneFollowerManager->UpdateBoneFollowers();
}

void CNPC_Dog::UpdateOnRemove()
{
	// The manager is null if CreateVPhysics never ran, hence the test. Followers, beams and
	// sprites are entities of their own and would outlive the dog if they were not removed here.
	if (m_BoneFollowerManager)
		m_BoneFollowerManager->DestroyBoneFollowers();
	ClearBeams();
	// The behaviour host tells each behaviour of the removal before the NPC base's own.
	BaseClass::UpdateOnRemove();
}

void CNPC_Dog::OnKilled(const CTakeDamageInfo& info)
{
	if (m_BoneFollowerManager)
		m_BoneFollowerManager->DestroyBoneFollowers();
	BaseClass::OnKilled(info);
}

// --- senses, damage and relationships ------------------------------------------------------------------------------

int CNPC_Dog::GetRelationshipDisposition(CBaseEntity* target)
{
	// The spawn flag decides before any relationship table is asked, so a friendly rollermine is
	// liked whatever its class says.
	if (IsFriendlyRollermine(target))
		return D_LI;
	return CBaseCombatCharacter::GetRelationshipDisposition(target);
}

void CNPC_Dog::GatherConditions()
{
	// In a script the base class gathers nothing and the old sense conditions are wiped, so
	// nothing seen or heard can interrupt the scene.
	if (IsInAScript())
	{
		ClearSenseConditions();
		return;
	}
	BaseClass::GatherConditions();
}

int CNPC_Dog::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	if (IsInAScript())
		return 0;
	return BaseClass::OnTakeDamage_Alive(info);
}

// --- schedules ---------------------------------------------------------------------------------------------------

int CNPC_Dog::SelectSchedule()
{
	if (GetState() == NPC_STATE_SCRIPT || IsInAScript())
		return BaseClass::SelectSchedule();
	// A behaviour that wants control goes before all prop handling; the base call then returns
	// that behaviour's schedule.
	if (BehaviorSelectSchedule())
		return BaseClass::SelectSchedule();
	// Waiting for an object outranks the throwing game, so with both flags set and a prop known,
	// the dog catches.
	if (m_bDoWaitforObjectBehavior && m_hPhysicsEnt.Get())
		return SCHED_DOG_CATCH_OBJECT;
	if (m_bDoCatchThrowBehavior)
	{
		// A catch time near 0 means that no catch is due. With the time at 50 and the catch time
		// at 52, this test fails and the next one picks the catch. Once 52 has passed,
		// PrescheduleThink resets the time to 0 and the dog may search again.
		if (m_flTimeToCatch < 0.1f && m_flNextSwat <= Now())
			return SCHED_DOG_FIND_OBJECT;
		if (m_flTimeToCatch > Now() && m_hPhysicsEnt.Get())
			return SCHED_DOG_CATCH_OBJECT;
		return BaseClass::SelectSchedule();
	}
	// Reached only with the throwing game off, for instance after SetPickupTarget: a prop already
	// in the hand is kept until it can be thrown.
	if (m_hPhysicsEnt.Get() && m_bHasObject)
		return SCHED_DOG_WAIT_THROW_OBJECT;
	return BaseClass::SelectSchedule();
}

void CNPC_Dog::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	// A prop the player has picked up no longer belongs to the dog, so its owner is cleared.
	if (prop && IsPlayerHeld(prop->VPhysicsGetObject()))
		prop->SetOwnerEntity(nullptr);
	if (m_flTimeToCatch < Now())
		m_flTimeToCatch = 0.0f;
	if (GetIdealActivity() == ACT_IDLE && prop && m_bHasObject)
		SetIdealActivity(ACT_DOG_WAITING);
}

int CNPC_Dog::TurnInPlace()
{
	const int result = BaseClass::TurnInPlace();
	// The base turn may have put the plain idle back, so the swap made in PrescheduleThink is
	// repeated here.
	if (GetIdealActivity() == ACT_IDLE && m_hPhysicsEnt.Get() && m_bHasObject)
		SetIdealActivity(ACT_DOG_WAITING);
	return result;
}

// --- the prop search ----------------------------------------------------------------------------------------------

bool CNPC_Dog::IsUnreachableObject(CBaseEntity* prop) const
{
	// Null is not unreachable. FindPhysicsObject relies on this: a name that matches nothing ends
	// its search with false instead of falling through to any nearby prop.
	if (!prop)
		return false;
	for (int i = 0; i < m_hUnreachableObjects.Count(); ++i)
		if (m_hUnreachableObjects[i].Get() == prop)
			return true;
	return false;
}

void CNPC_Dog::AddUnreachableObject(CBaseEntity* prop)
{
	// The list holds each prop once, however often it is reported.
	if (!prop || IsUnreachableObject(prop))
		return;
	m_hUnreachableObjects.AddToTail(EHANDLE(prop));
}

bool CNPC_Dog::FindPhysicsObject(const char* name, CBaseEntity* exclude)
{
	CBaseEntity* start = nullptr;
	if (name && *name)
	{
		CBaseEntity* named = gEntList.FindEntityByName(nullptr, name, nullptr, this);
		// A named prop is taken without the mass, sight or distance tests below. Only one marked
		// unreachable leads on to the general search, which then starts behind it in the entity
		// list.
		if (!IsUnreachableObject(named))
		{
			m_bHasObject = false;
			m_hPhysicsEnt = named;
			return named != nullptr;
		}
		start = named;
	}

	const Vector origin = GetAbsOrigin();
	const float eyeHeight = EyePosition().z;
	float best = kNoBest;
	CBaseEntity* chosen = nullptr;
	for (CBaseEntity* candidate = gEntList.FindEntityByClassname(start, "prop_physics"); candidate;
		 candidate = gEntList.FindEntityByClassname(candidate, "prop_physics"))
	{
		if (candidate == exclude)
			continue;
		// The cheap tests first: most props lie no nearer than the best one so far.
		const Vector centre = candidate->WorldSpaceCenter();
		// Distance is the sum of the two ground offsets, not the straight line: 30 and 40 units
		// apart count as 70. Height is handled apart, by refusing props whose centre lies above
		// the eyes.
		const float distance = std::fabs(centre.x - origin.x) + std::fabs(centre.y - origin.y);
		if (distance >= best || centre.z > eyeHeight)
			continue;
		IPhysicsObject* physics = candidate->VPhysicsGetObject();
		if (!physics || physics->GetMass() > kMaxPropMass || IsPlayerHeld(physics) || !physics->IsMoveable())
			continue;
		const int group = candidate->GetCollisionGroup();
		if (group == COLLISION_GROUP_DEBRIS || group == COLLISION_GROUP_INTERACTIVE_DEBRIS)
			continue;
		// Without the model interface no prop can pass, and the search ends empty.
		if (!modelinfo || !modelinfo->GetVCollide(candidate->GetModelIndex()) || IsUnreachableObject(candidate))
			continue;
		// The one costly test, made only for a prop that would win.
		if (!FVisible(candidate, HITS_OPAQUE))
			continue;
		best = distance;
		chosen = candidate;
	}
	// The new prop is only a target, not yet in the hand. An empty result also replaces the
	// earlier target.
	m_bHasObject = false;
	m_hPhysicsEnt = chosen;
	if (chosen && dog_debug.GetInt() != 0)
	{
		const CCollisionProperty* collision = chosen->CollisionProp();
		DebugOverlay_Box(chosen->WorldSpaceCenter(), collision->OBBMins(), collision->OBBMaxs(), 255, 0, 255, 1, 3.0f);
	}
	return chosen != nullptr;
}

// --- letting go and the effects --------------------------------------------------------------------------------------

void CNPC_Dog::CleanCatchAndThrow(bool clearModes)
{
	if (CBaseEntity* prop = m_hPhysicsEnt.Get())
	{
		if (m_bHasObject)
		{
			// Asked before the parent is cleared, because unfastening the prop could change the
			// answer needed further down.
			const bool fastened = IsFastened(prop);
			prop->SetParent(nullptr);
			prop->SetOwnerEntity(nullptr);
			IPhysicsObject* physics = prop->VPhysicsGetObject();
			if (physics)
			{
				physics->Wake();
				physics->RemoveShadowController();
				Vector position;
				QAngle angles;
				GetAttachment(m_iPhysGunAttachment, position, angles);
				// The prop is let go where the hand is now, not where its own physics last left
				// it.
				physics->SetPosition(position, angles, true);
			}
			else
			{
				DevWarning("CleanCatchAndThrow:   m_hPhysicsEnt->VPhysicsGetObject == NULL!\n");
			}
			// A fastened prop gets back the move type that was kept in m_iContainerMoveType.
			if (fastened)
				prop->SetMoveType(m_iContainerMoveType);
			// The collision filter is checked again only after the parent, the owner and the move
			// type have their final values.
			if (physics)
				physics->RecheckCollisionFilter();
			ClearBeams();
		}
		m_hPhysicsEnt = nullptr;
		// The running task fails only if there was a prop to give up and the modes are being
		// ended.
		if (clearModes)
			TaskFail("Done with catch and throw!");
	}
	// The modes end even when there was no prop. A caller that wants one of them on has to set it
	// after this call.
	if (clearModes)
	{
		m_bDoCatchThrowBehavior = false;
		m_bDoWaitforObjectBehavior = false;
		m_flTimeToCatch = 0.0f;
		m_flNextSwat = 0.0f;
	}
}

void CNPC_Dog::CreateGlowSprites()
{
	for (int i = 0; i < kHandSlots; ++i)
	{
		// A slot whose sprite still exists is left alone, so calling this again only replaces
		// missing glows.
		if (m_hGlowSprites[i].Get())
			continue;
		CSprite* glow = CSprite::SpriteCreate("sprites/glow04_noz.vmt", GetAbsOrigin(), false);
		if (!glow)
			continue;
		glow->SetAttachment(this, LookupAttachment(kHandAttachments[i]));
		glow->FollowEntity(this);
		glow->SetTransparency(3 /* glow */, 255, 128, 0, 64, 14 /* no dissipation */);
		glow->SetBrightness(255, 0.2f);
		glow->SetScale(0.55f, 0.2f);
		m_hGlowSprites[i] = glow;
	}
}

void CNPC_Dog::SetupPullBeams()
{
	if (!m_bBeamEffects)
	{
		ClearBeams();
		return;
	}
	CreateGlowSprites();
	CBaseEntity* prop = m_hPhysicsEnt.Get();
	for (int i = 0; i < kHandSlots; ++i)
	{
		// A beam that exists is kept as it is, still tied to the prop it was made for. A change of
		// prop needs ClearBeams first.
		if (m_hBeams[i].Get())
			continue;
		CBeam* beam = CBeam::BeamCreate("sprites/physcannon_bluelight2.vmt", 5.0f);
		if (!beam)
			continue;
		beam->EntsInit(prop, this);
		beam->SetEndAttachment(LookupAttachment(kHandAttachments[i]));
		beam->SetBrightness(255);
		beam->SetColor(255, 255, 255);
		beam->SetNoise(5.5f);
		beam->m_nRenderMode = 5; // additive
		// The render mode was written straight into the field, so the change has to be announced
		// for clients to receive it.
		beam->NetworkStateChanged();
		m_hBeams[i] = beam;
	}
}

void CNPC_Dog::ClearSprites()
{
	for (EHANDLE& sprite : m_hGlowSprites)
	{
		if (CBaseEntity* entity = sprite.Get())
			UTIL_Remove(entity);
		sprite = nullptr;
	}
}

void CNPC_Dog::ClearBeams()
{
	// Glows and beams go together, so callers that clear the beams need not think of the sprites.
	ClearSprites();
	for (EHANDLE& beam : m_hBeams)
	{
		if (CBaseEntity* entity = beam.Get())
			UTIL_Remove(entity);
		beam = nullptr;
	}
}

// --- inputs ----------------------------------------------------------------------------------------------------------

void CNPC_Dog::InputSetPickupTarget(InputData& data)
{
	// Passing false lets go of the old prop but leaves the current mode running.
	CleanCatchAndThrow(false);
	FindPhysicsObject(data.value.String());
}

void CNPC_Dog::InputStartCatchThrowBehavior(InputData& data)
{
	CleanCatchAndThrow(true);
	const char* name = data.value.String();
	// The name is pooled because it is needed after the input: InputPlayerPickupObject tests it to
	// see whether the game is about one named object.
	m_sObjectName = name && *name ? AllocPooledString(name) : STRING_NONE;
	m_bDoCatchThrowBehavior = true;
	m_flTimeToCatch = 0.0f;
	m_flNextSwat = 0.0f;
	FindPhysicsObject(name);
}

void CNPC_Dog::InputStopCatchThrowBehavior(InputData&)
{
	m_bDoCatchThrowBehavior = false;
	m_flTimeToCatch = 0.0f;
	m_flNextSwat = 0.0f;
	m_sObjectName = STRING_NONE;
	CleanCatchAndThrow(true);
}

void CNPC_Dog::InputPlayerPickupObject(InputData& data)
{
	// In the throwing game a prop picked up by the player counts only if the game was started with
	// a name. In wait mode any prop does.
	const bool takes = m_bDoWaitforObjectBehavior || (m_bDoCatchThrowBehavior && m_sObjectName != STRING_NONE);
	if (!takes || data.pCaller == m_hPhysicsEnt.Get())
		return;
	const bool waitMode = m_bDoWaitforObjectBehavior;
	if (m_hPhysicsEnt.Get())
		CleanCatchAndThrow(false);
	if (waitMode)
		m_bDoWaitforObjectBehavior = true;
	else
		m_bDoCatchThrowBehavior = true;
	// The player's prop becomes the new target, but m_bHasObject is not set: the dog has yet to
	// catch it.
	m_hPhysicsEnt = data.pCaller;
}

void CNPC_Dog::InputStartWaitAndCatch(InputData&)
{
	// The clean-up comes first, since it would otherwise wipe the flag set on the next line.
	CleanCatchAndThrow(true);
	m_bDoWaitforObjectBehavior = true;
}

void CNPC_Dog::InputStopWaitAndCatch(InputData&) { CleanCatchAndThrow(true); }

void CNPC_Dog::InputSetThrowArcModifier(InputData& data)
{
	// A value that did not arrive as a float counts as 0.
	m_flThrowArcModifier = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
}

void CNPC_Dog::InputSetThrowTarget(InputData& data)
{
	const char* name = data.value.String();
	// An empty name clears the target, and so does a name that matches no entity.
	m_hThrowTarget = name && *name ? gEntList.FindEntityByName(nullptr, name, nullptr, this) : nullptr;
}
