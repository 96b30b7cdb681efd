// The barnacle's body and its think: spawning and the tongue's entities, the
// search in the tongue's column, the grab, the lift of players, NPCs, ragdolls
// and physics objects, the bite, swallowing, spitting, letting go, and dying.
#include "server/npc_creatures/npc_barnacle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_world.h"
#include "server/npc_creatures/creature_names.h"
#include "server/physics/physconstraint.h"
#include "server/physics/physics_hook.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/animation/activities.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/physics/ragdoll_shared.h"

// Spawn truncates this to an integer and uses it for both current and maximum health, so a change
// reaches only barnacles that spawn afterwards.
ConVar sk_barnacle_health("sk_barnacle_health", "0");
ConVar npc_barnacle_swallow("npc_barnacle_swallow", "0", 0, "Use prototype swallow code.");

namespace
{
// Read afresh at each call, so the mode can change while something is held. It governs only the
// ragdoll's blend weight and the blood spray; SwallowPrey itself runs in either mode.
bool SwallowMode() { return npc_barnacle_swallow.GetInt() != 0; }

constexpr const char* kBarnacleModel = "models/barnacle.mdl";
constexpr const char* kGibModels[] = {"models/gibs/hgibs.mdl", "models/gibs/hgibs_scapula.mdl",
									  "models/gibs/hgibs_rib.mdl", "models/gibs/hgibs_spine.mdl"};
constexpr const char* kRibGib = "models/gibs/hgibs_rib.mdl";
constexpr const char* kBarnacleSounds[] = {"NPC_Barnacle.Digest",	  "NPC_Barnacle.Scream",   "NPC_Barnacle.PullPant",
								   "NPC_Barnacle.TongueStretch", "NPC_Barnacle.FinalBite", "NPC_Barnacle.Die",
								   "NPC_Barnacle.BreakNeck"};
constexpr const char* kHeadBones[] = {"Bip01 Head", "BrixelBiped.Bip01_Head1", "BrixelBiped.head",
									  "Gorrask.Head_Bone1"};

// Each of these three masks contains the one before it. The brush mask measures the drop to the
// floor, the vision mask checks the line to held prey, and the NPC mask tests whether a body fits
// under the mouth.
constexpr unsigned int kBrushSolidMask = 0x400b;
constexpr unsigned int kVisionMask = 0x200400b;
constexpr unsigned int kNpcSolidMask = 0x202400b;
constexpr int kEFlagBeingLifted = 0x100000;
constexpr int kClassBarnacle = 5;
constexpr int kClassZombie = 19;
constexpr int kBloodRed = 247;
constexpr int kPlayerOnBarnacle = 0x20;
constexpr int kDamageClub = 0x80;
constexpr int kDamageNoRagdoll = 0x400000;
constexpr int kCollisionGroupNone = 0;
constexpr int kCollisionGroupDebris = 1;
// Half of the column's side: the search box is 16 units square and runs from the barnacle's origin
// down to the tongue's resting length.
constexpr float kSearchHalfWidth = 8.0f;
constexpr int32_t kMaxCandidates = 10;
constexpr float kTongueProbeLength = 2048.0f;
constexpr float kDeathProbeLength = 256.0f;

const CreatureNamedId kBarnacleActivities[] = {
	{"ACT_BARNACLE_SLURP", &CNPC_Barnacle::ACT_BARNACLE_SLURP},
	{"ACT_BARNACLE_BITE_HUMAN", &CNPC_Barnacle::ACT_BARNACLE_BITE_HUMAN},
	{"ACT_BARNACLE_BITE_PLAYER", &CNPC_Barnacle::ACT_BARNACLE_BITE_PLAYER},
	{"ACT_BARNACLE_CHEW_HUMAN", &CNPC_Barnacle::ACT_BARNACLE_CHEW_HUMAN},
	{"ACT_BARNACLE_BARF_HUMAN", &CNPC_Barnacle::ACT_BARNACLE_BARF_HUMAN},
	{"ACT_BARNACLE_TONGUE_WRAP", &CNPC_Barnacle::ACT_BARNACLE_TONGUE_WRAP},
	{"ACT_BARNACLE_TASTE_SPIT", &CNPC_Barnacle::ACT_BARNACLE_TASTE_SPIT},
	{"ACT_BARNACLE_BITE_SMALL_THINGS", &CNPC_Barnacle::ACT_BARNACLE_BITE_SMALL_THINGS},
	{"ACT_BARNACLE_CHEW_SMALL_THINGS", &CNPC_Barnacle::ACT_BARNACLE_CHEW_SMALL_THINGS},
};
const CreatureNamedId kBarnacleEvents[] = {
	{"AE_BARNACLE_PUKEGIB", &CNPC_Barnacle::AE_BARNACLE_PUKEGIB},
	{"AE_BARNACLE_BITE", &CNPC_Barnacle::AE_BARNACLE_BITE},
	{"AE_BARNACLE_SPIT", &CNPC_Barnacle::AE_BARNACLE_SPIT},
};

CAI_ClassScheduleIdSpace g_barnacleSpace;

// The static is built at the first call and not at load, so the NPC base's id space is only asked
// for then. Later calls return the same object.
CAI_ClassSchedules& BarnacleSchedules()
{
	// The barnacle has no schedules, tasks or conditions of its own: an empty space under the NPC base's.
	static CAI_ClassSchedules schedules("CNPC_Barnacle", &g_barnacleSpace,
										&CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {}, {}, {});
	return schedules;
}

// The player follows his physics shadow while something pulls him: the shadow goes with him.
void MovePrey(CBaseEntity* prey, const Vector& position)
{
	if (CBasePlayer* player = prey->IsPlayer() ? ToBasePlayer(prey) : nullptr)
	{
		player->Teleport(&position, nullptr, nullptr);
		player->UpdateVPhysicsPosition(position, vec3_origin, 0.0f);
		return;
	}
	prey->SetAbsOrigin(position);
}

// Takes the height from the entity's own collision bounds. It picks between the small and the
// human bite at 40 units, and tells the swallow how far the body has to travel.
float BoxHeight(CBaseEntity* entity)
{
	return entity->CollisionProp()->OBBMaxs().z - entity->CollisionProp()->OBBMins().z;
}

void ThrowGib(CBaseEntity* from, const char* model, float maxSpeed)
{
	CGib::ThrowModelPieces(from, 1, 1.0f, maxSpeed, model, 25.0f);
}

// Whether the driver's collision box, swept from start to end, crosses the column's box.
bool DriverSweepMeetsColumn(CBaseEntity* driver, const Vector& start, const Vector& end, const Vector& mins,
							const Vector& maxs)
{
	// The ray carries the driver's own extents, so the whole box is swept and a driver who only
	// brushes the column's edge still counts.
	Ray sweep;
	sweep.Init(start, end, driver->CollisionProp()->OBBMins(), driver->CollisionProp()->OBBMaxs());
	return IsBoxHitByRay(mins, maxs, sweep, 0.0f);
}
} // namespace

// The ids stay at -1 until the class is registered. They are run-time variables and not constants,
// so code must compare against them with if chains and cannot use them as switch labels.
int CNPC_Barnacle::ACT_BARNACLE_SLURP = -1, CNPC_Barnacle::ACT_BARNACLE_BITE_HUMAN = -1,
	CNPC_Barnacle::ACT_BARNACLE_BITE_PLAYER = -1, CNPC_Barnacle::ACT_BARNACLE_CHEW_HUMAN = -1,
	CNPC_Barnacle::ACT_BARNACLE_BARF_HUMAN = -1, CNPC_Barnacle::ACT_BARNACLE_TONGUE_WRAP = -1,
	CNPC_Barnacle::ACT_BARNACLE_TASTE_SPIT = -1, CNPC_Barnacle::ACT_BARNACLE_BITE_SMALL_THINGS = -1,
	CNPC_Barnacle::ACT_BARNACLE_CHEW_SMALL_THINGS = -1;
int CNPC_Barnacle::AE_BARNACLE_PUKEGIB = -1, CNPC_Barnacle::AE_BARNACLE_BITE = -1,
	CNPC_Barnacle::AE_BARNACLE_SPIT = -1;

// A held prey has to survive a save, so the lift, swallow and digest state, the tongue's handles
// and the constraint are all listed. A new field that the think relies on between ticks belongs
// here too, and a new think function needs its own entry to be restored.
DATA_BEGIN(CNPC_Barnacle)
DATA_FIELD(m_flAltitude, FIELD_FLOAT)
DATA_FIELD(m_cGibs, FIELD_INTEGER)
DATA_FIELD(m_bLiftingPrey, FIELD_BOOLEAN)
DATA_FIELD(m_bSwallowingPrey, FIELD_BOOLEAN)
DATA_FIELD(m_flDigestFinish, FIELD_TIME)
DATA_FIELD(m_bPlayedPullSound, FIELD_BOOLEAN)
DATA_FIELD(m_bPlayerWasStanding, FIELD_BOOLEAN)
DATA_FIELD(m_flVictimHeight, FIELD_FLOAT)
DATA_FIELD(m_iGrabbedBoneIndex, FIELD_INTEGER)
DATA_FIELD(m_vecRoot, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecTip, FIELD_POSITION_VECTOR)
DATA_FIELD(m_hTongueRoot, FIELD_EHANDLE)
DATA_FIELD(m_hTongueTip, FIELD_EHANDLE)
DATA_FIELD(m_hRagdoll, FIELD_EHANDLE)
DATA_ARRAY(m_pRagdollBones, FIELD_MATRIX3X4_WORLDSPACE, CNPC_Barnacle::kMaxRagdollBones)
DATA_CUSTOM_FIELD(m_pConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_KEYFIELD(m_flRestUnitsAboveGround, FIELD_FLOAT, "RestDist")
DATA_FIELD(m_nSpitAttachment, FIELD_INTEGER)
DATA_FIELD(m_hLastSpitEnemy, FIELD_EHANDLE)
DATA_FIELD(m_nShakeCount, FIELD_INTEGER)
DATA_FIELD(m_flNextBloodTime, FIELD_TIME)
DATA_FIELD(m_nBloodColor, FIELD_INTEGER)
DATA_FIELD(m_vecBloodPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flBarnaclePullSpeed, FIELD_FLOAT)
DATA_FIELD(m_flLocalTimer, FIELD_TIME)
DATA_FIELD(m_vLastEnemyPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flLastPull, FIELD_FLOAT)
DATA_EMBEDDED(m_StuckTimer)
DATA_THINKFUNC(BarnacleThink)
DATA_THINKFUNC(WaitTillDead)
DATA_END()

EXTERN_SEND_TABLE(DT_AI_BaseNPC);

// Beyond the NPC base, clients receive only the altitude and the tongue's two ends. The code that
// writes these fields compares first and calls NetworkStateChanged only on a real change, which
// keeps an idle barnacle quiet on the network.
QV_SERVER_CLASS_IMPL(CNPC_Barnacle, DT_Barnacle)
SEND_TABLE_BEGIN(CNPC_Barnacle, DT_Barnacle)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_AI_BaseNPC)),
	SendPropFloat(SEND_MEMBER(m_flAltitude), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecRoot), 0, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_vecTip), 0, PROPF_COORD),
SEND_TABLE_END()

QV_ENTITY_FACTORY(npc_barnacle, CNPC_Barnacle);

CNPC_Barnacle::CNPC_Barnacle() { EnsureClassRegistered(); }

// The constraint belongs to the physics environment, so it has to be handed back there; dropping
// the pointer would leave it alive.
CNPC_Barnacle::~CNPC_Barnacle() { DestroyConstraint(); }

bool CNPC_Barnacle::EnsureClassRegistered()
{
	// Compared with the schedule manager's load count, so the interaction ids are renewed when the
	// schedules have been loaded again. The constructor and both schedule accessors come through
	// here, so whichever runs first does the registration.
	static int namedAtLoad = -1;
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		// The interactions come first, so that every class that answers them sees fresh ids.
		g_interactionBarnacleDangle = CBaseCombatCharacter::NewInteractionId();
		g_interactionBarnacleRelease = CBaseCombatCharacter::NewInteractionId();
		g_interactionBarnacleGrab = CBaseCombatCharacter::NewInteractionId();
	}
	return EnsureCreatureClassLoaded(namedAtLoad, BarnacleSchedules(), kBarnacleActivities, std::size(kBarnacleActivities), kBarnacleEvents,
									 std::size(kBarnacleEvents));
}

bool CNPC_Barnacle::AreClassSchedulesLoaded() { return EnsureClassRegistered(); }

CAI_ClassScheduleIdSpace* CNPC_Barnacle::GetClassScheduleIdSpace()
{
	EnsureClassRegistered();
	return &g_barnacleSpace;
}

int CNPC_Barnacle::Classify() { return kClassBarnacle; }

CBarnacleTongueTip* CNPC_Barnacle::TongueTip() const
{
	// Gives null both when the handle's entity is gone and when it is of another type. The tongue
	// is removed at the end of dying, so callers have to test the result.
	return dynamic_cast<CBarnacleTongueTip*>(m_hTongueTip.Get());
}

CBarnacleTongueTip* CNPC_Barnacle::TongueRoot() const
{
	return dynamic_cast<CBarnacleTongueTip*>(m_hTongueRoot.Get());
}

CRagdollProp* CNPC_Barnacle::Ragdoll() const { return dynamic_cast<CRagdollProp*>(m_hRagdoll.Get()); }

// The gap between thinks is not constant: 0.1 seconds normally, up to 1.5 when no client is near.
// Movement is therefore scaled by it: at a speed of 80, a 0.1 second think moves the tongue 8
// units.
float CNPC_Barnacle::DeltaTime() { return Now() - GetLastThink(); }

// --- spawning ---------------------------------------------------------------------------------------------------

void CNPC_Barnacle::Precache()
{
	PrecacheModel(kBarnacleModel);
	for (const char* gib : kGibModels)
		PrecacheModel(gib);
	for (const char* sound : kBarnacleSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

void CNPC_Barnacle::Spawn()
{
	Precache();
	SetModel(kBarnacleModel);
	// The box hangs from the origin: its top is at z 0 and it reaches 40 units down. The origin is
	// thus the ceiling end, and all tongue lengths are measured downward from it.
	SetCollisionBounds(Vector(-16, -16, -40), Vector(16, 16, 0));
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	// Makes the engine ask ComputeSurroundingBox for the bounds, because the tongue reaches far
	// below the collision box.
	CollisionProp()->SetSurroundingBoundsType(SURROUND_GAME_CODE);
	SetMoveType(MOVETYPE_NONE);
	SetBloodColor(BLOOD_COLOR_YELLOW);
	SetHealth(static_cast<int>(sk_barnacle_health.GetFloat()));
	SetMaxHealth(GetHealth());
	m_flFieldOfView = 0.5f;
	SetState(NPC_STATE_NONE);
	m_cGibs = 0;
	m_bLiftingPrey = false;
	m_bSwallowingPrey = false;
	m_flDigestFinish = 0.0f;
	SetTakeDamage(DAMAGEABLE_YES);
	m_pConstraint = nullptr;
	m_nShakeCount = 0;
	InitBoneControllers();
	// Needs the model for its attachment and the collision bounds for the search, so it follows
	// both. It also fills in the root and tip positions that Activate uses to create the tongue's
	// entities.
	InitTonguePosition();
	SetDefaultEyeOffset();
	SetActivity(ACT_IDLE);
	SetThink(&CNPC_Barnacle::BarnacleThink);
	SetNextThink(Now() + 0.5f);
	m_flBarnaclePullSpeed = 80.0f;
	AddEffects(EFFECTF_NOSHADOW);
}

void CNPC_Barnacle::InitTonguePosition()
{
	float length = 0.0f;
	// Only the length matters here; whatever the search finds is left for the first think, half a
	// second later.
	FindPreyUnderTongue(&length);
	SetAltitude(length);
	Vector attachment;
	QAngle angles;
	if (!GetAttachmentByName("TongueEnd", attachment, angles))
		attachment = GetAbsOrigin();
	// The tongue hangs under the mouth's attachment, but its height is the barnacle's origin, so
	// that altitude and distance from the origin are on the same scale.
	const Vector root(attachment.x, attachment.y, GetAbsOrigin().z);
	if (root != m_vecRoot)
	{
		m_vecRoot = root;
		NetworkStateChanged();
	}
	const Vector tip = m_vecRoot - Vector(0, 0, m_flAltitude);
	if (tip != m_vecTip)
	{
		m_vecTip = tip;
		NetworkStateChanged();
	}
	CollisionProp()->MarkSurroundingBoundsDirty();
}

void CNPC_Barnacle::Activate()
{
	BaseClass::Activate();
	// The tongue's root exists here only after a restore, because a fresh spawn has just the
	// positions. Without this test a loaded game would create a second tongue.
	if (TongueRoot())
	{
		// Back from a saved game: the tongue came back with it, only a held player's tie is made again.
		CBaseEntity* enemy = GetEnemy();
		if (enemy && enemy->IsPlayer() && !m_pConstraint)
			BuildPlayerConstraint(enemy);
		return;
	}
	// The root comes first because the tip is created against it.
	CBarnacleTongueTip* root = CBarnacleTongueTip::CreateTongueRoot(m_vecRoot, QAngle(90, 0, 0));
	m_hTongueRoot = root;
	m_hTongueTip = CBarnacleTongueTip::CreateTongueTip(this, root, m_vecTip, QAngle(0, 0, 0));
	m_nSpitAttachment = LookupAttachment("StrikeHeadAttach");
}

void CNPC_Barnacle::ComputeSurroundingBox(Vector* worldMins, Vector* worldMaxs)
{
	// The collision box is stretched to take in the tip. The think also uses the result to decide
	// whether a client could see any of the barnacle, so a player who sees only the tongue still
	// keeps it at full rate.
	CollisionProp()->WorldSpaceAABB(worldMins, worldMaxs);
	for (int axis = 0; axis < 3; ++axis)
	{
		(*worldMins)[axis] = std::min((*worldMins)[axis], m_vecTip[axis]);
		(*worldMaxs)[axis] = std::max((*worldMaxs)[axis], m_vecTip[axis]);
	}
}

// --- the tongue ---------------------------------------------------------------------------------------------------

float CNPC_Barnacle::TongueSag(float gravity) { return gravity * 100.0f * 0.0001f + 4.0f; }

void CNPC_Barnacle::SetAltitude(float altitude)
{
	// Changes only the wanted length. The spring follows when UpdateTongue runs, which is at the
	// start of the next think unless the caller does it at once, as GrabPrey does.
	if (altitude == m_flAltitude)
		return;
	m_flAltitude = altitude;
	NetworkStateChanged();
}

void CNPC_Barnacle::UpdateTongue()
{
	// The spring is set shorter than the altitude by the amount the tip sags under its weight.
	// With a gravity of 600 the sag is 600 * 100 * 0.0001 + 4 = 10, so an altitude of 200 gives a
	// spring of 190.
	CBarnacleTongueTip* tip = TongueTip();
	if (tip && tip->GetSpring())
		tip->GetSpring()->SetSpringLength(m_flAltitude - TongueSag(CreatureGravity()));
}

void CNPC_Barnacle::SetTipSpringConstant(float constant)
{
	CBarnacleTongueTip* tip = TongueTip();
	if (tip && tip->GetSpring())
		tip->GetSpring()->SetSpringConstant(constant);
}

void CNPC_Barnacle::OnTongueTipUpdated()
{
	// Copies the tip entity's real position into the networked field. The bite tests read this
	// field and not the altitude, so they go by where the tip has got to. The bounds depend on it
	// as well and must be marked dirty with it.
	CBarnacleTongueTip* tip = TongueTip();
	if (!tip || tip->GetAbsOrigin() == m_vecTip)
		return;
	m_vecTip = tip->GetAbsOrigin();
	NetworkStateChanged();
	CollisionProp()->MarkSurroundingBoundsDirty();
}

// --- the search ---------------------------------------------------------------------------------------------------

CBaseEntity* CNPC_Barnacle::FindPreyUnderTongue(float* dropLength)
{
	const Vector origin = GetAbsOrigin();
	TraceResult trace;
	CBarnacleTongueFilter filter(m_hLastSpitEnemy.Get(), this, kCollisionGroupNone);
	// With nothing below, the trace ends at its full 2048 units and the length is worked out from
	// that point.
	UTIL_TraceLine(origin, origin - Vector(0, 0, kTongueProbeLength), kBrushSolidMask, &filter, &trace);
	// An origin at z 500 over a floor at z 300 with a rest distance of 16 gives 200 - 16 = 184.
	// The floor of 8 keeps the length positive under a very low ceiling or with a large rest
	// distance.
	const float length = std::max(8.0f, std::fabs(origin.z - trace.endpos.z) - m_flRestUnitsAboveGround);
	if (dropLength)
		*dropLength = length;

	const Vector mins(origin.x - kSearchHalfWidth, origin.y - kSearchHalfWidth, origin.z - length);
	const Vector maxs(origin.x + kSearchHalfWidth, origin.y + kSearchHalfWidth, origin.z);
	CBaseEntity* list[kMaxCandidates];
	CTongueEntitiesEnum found(list, kMaxCandidates);
	// Without a partition the list stays empty and the search returns null, but the length has
	// already been delivered to the caller.
	if (partition)
		partition->EnumerateElementsInBox(SPATIAL_SERVER_SOLID_EDICTS, mins, maxs, false, &found);

	// The first acceptable entity in the order of enumeration wins, not the nearest one.
	for (int32_t i = 0; i < found.GetCount(); ++i)
	{
		CBaseEntity* candidate = list[i];
		// Something already on its way up is left alone, so two barnacles do not pull at the same
		// object.
		if (candidate->IsEFlagSet(kEFlagBeingLifted))
			continue;
		if (IServerVehicle* vehicle = candidate->GetServerVehicle())
		{
			// The driver sits in the column when the box he swept in the last tenth of a second meets it.
			if (CBasePlayer* driver = vehicle->GetPassenger(VEHICLE_ROLE_DRIVER))
			{
				const Vector end = driver->GetAbsOrigin();
				// At 400 units a second the sweep starts 40 units behind the driver, so a fast
				// vehicle cannot carry him through the narrow column between two thinks. When the
				// sweep hits, the driver replaces the vehicle and the tests below apply to him.
				const Vector start = end - candidate->GetAbsVelocity() * 0.1f;
				if (DriverSweepMeetsColumn(driver, start, end, mins, maxs))
					candidate = driver;
			}
		}
		IPhysicsObject* physics = candidate->VPhysicsGetObject();
		// Light physics objects are taken without asking about relationship or life. Anything
		// heavier than 70 falls through to the character tests, so a heavy crate is passed over.
		if (candidate->GetMoveType() == MOVETYPE_VPHYSICS && physics && physics->GetMass() <= 70.0f)
		{
			if ((candidate->GetSolidFlags() & SOLIDF_TRIGGER))
			{
				// Items lie about with large pick-up bounds: only one under the very mouth counts.
				const Vector centre = candidate->WorldSpaceCenter();
				// The two axis distances are added: offsets of 10 and 7 make 17 and are refused,
				// while 10 and 6 are accepted.
				if (std::fabs(centre.x - WorldSpaceCenter().x) + std::fabs(centre.y - WorldSpaceCenter().y) > 16.0f)
					continue;
			}
			return candidate;
		}
		CBaseCombatCharacter* character = candidate->GetCombatCharacter();
		if (!character || candidate == this)
			continue;
		if (GetRelationshipDisposition(candidate) != D_HT)
			continue;
		if (candidate->GetLifeState() == LIFESTATE_DYING || candidate->GetLifeState() == LIFESTATE_DEAD)
			continue;
		if (candidate->GetFlags() & FL_NOTARGET)
			continue;
		return candidate;
	}
	return nullptr;
}

bool CNPC_Barnacle::CanPickup(CBaseCombatCharacter* character)
{
	// A plain physics object has no character behind it, and nothing here speaks against lifting
	// it.
	if (!character)
		return true;
	if (std::strcmp(character->GetClassname(), "npc_turret_floor") == 0)
		return false;
	if (character->GetLifeState() != LIFESTATE_ALIVE)
		return false;
	if (character->IsPlayer())
	{
		CBasePlayer* player = ToBasePlayer(character);
		// A player who already hangs from a barnacle is not taken by a second one.
		if (player && (player->m_afPhysicsFlags & kPlayerOnBarnacle))
			return false;
	}
	return true;
}

// --- the think ----------------------------------------------------------------------------------------------------

void CNPC_Barnacle::BarnacleThink()
{
	// Set before anything else, so that the idle branch can replace it with a longer wait.
	// UpdateTongue then applies the altitude that the previous think decided.
	SetNextThink(Now() + 0.1f);
	UpdateTongue();

	if (!(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI))
	{
		// The ragdoll is tested before the enemy because it outlasts it: the bite kills the
		// victim, while its body still has to be swallowed and digested. The three stages follow
		// one another through m_bLiftingPrey, m_bSwallowingPrey and a digest time other than zero.
		if (IsLiftingRagdoll())
		{
			if (m_bLiftingPrey)
				LiftPrey();
			else if (m_bSwallowingPrey)
				SwallowPrey();
			else if (m_flDigestFinish != 0.0f)
			{
				if (Now() < m_flDigestFinish)
				{
					if (IsSequenceFinished())
						SetActivity(ACT_IDLE);
					if (EngineRandomInt(0, 25) == 0)
						EmitSound("NPC_Barnacle.Digest");
				}
				else
				{
					// Digestion is over, so the ragdoll is deleted and not dropped. Clearing the
					// time marks the barnacle as no longer digesting.
					LosePrey(true);
					m_flDigestFinish = 0.0f;
				}
			}
		}
		else if (GetEnemy())
		{
			// After the lift has ended the enemy stays set and nothing happens here: the bite or
			// spit animation is running, and its event carries the work on.
			if (m_bLiftingPrey)
				LiftPrey();
		}
		else
		{
			// The prey's entity vanished in mid-lift. The flags still say that something is held,
			// so the tongue and the constraint are put back in order before the search goes on.
			if (m_bLiftingPrey || m_bSwallowingPrey)
				LosePrey(false);
			Vector mins, maxs;
			ComputeSurroundingBox(&mins, &maxs);
			// With no client in range to see it, the search slows down to once every 1 to 1.5
			// seconds.
			if (!UTIL_FindClientInBoxPVS(mins, maxs))
				SetNextThink(Now() + EngineRandomFloat(1.0f, 1.5f));
			if (IsSequenceFinished() && GetActivity() != ACT_IDLE)
				SetActivity(ACT_IDLE);
			// A bite leaves three gibs to bring up later. At 1 chance in 100 per think, ten thinks
			// a second, one comes up about every ten seconds.
			if (m_cGibs != 0 && EngineRandomInt(0, 99) == 1)
			{
				ThrowGib(this, kRibGib, 50.0f);
				--m_cGibs;
				EmitSound("NPC_Barnacle.Digest");
			}

			float length = 0.0f;
			CBaseEntity* candidate = FindPreyUnderTongue(&length);
			// Still on its way down: nothing is grabbed until the tongue has reached its full
			// length. The last step may overshoot, and the branch below then sets the exact
			// length.
			if (m_flAltitude < length)
			{
				SetAltitude(m_flAltitude + DeltaTime() * m_flBarnaclePullSpeed);
			}
			else
			{
				bool grab = false;
				Vector grabPosition;
				// What was spat out last is not grabbed again. The handle changes only with the
				// next spit, so the refusal lasts until something else has been spat out.
				if (candidate && candidate != m_hLastSpitEnemy.Get())
				{
					CBaseCombatCharacter* character = candidate->GetCombatCharacter();
					if (CanPickup(character))
					{
						grabPosition = candidate->EyePosition();
						// Objects are simply taken, but a character has to accept the grab
						// interaction. It receives a pointer to the grab position, so it can name
						// a better point than its eyes.
						grab = !character ||
							   character->DispatchInteraction(g_interactionBarnacleGrab, &grabPosition, this);
					}
				}
				if (grab)
				{
					EmitSound("NPC_Barnacle.BreakNeck");
					GrabPrey(candidate, grabPosition);
					m_flLocalTimer = 60.0f;
					m_vLastEnemyPos = candidate->GetAbsOrigin();
					// A last pull of zero keeps the stuck test switched off until the first real
					// pull has been made.
					m_flLastPull = 0.0f;
					m_StuckTimer.Set(3.0f);
				}
				else
				{
					SetTipSpringConstant(10000.0f);
					SetAltitude(length);
				}
			}
		}
	}
	StudioFrameAdvance();
	// The events come last, after the frame has advanced. They lead to BitePrey and SpitPrey, so
	// the prey can be killed or let go here, after the lift code has finished with it.
	DispatchAnimEvents(this);
}

// --- the grab -----------------------------------------------------------------------------------------------------

void CNPC_Barnacle::DestroyConstraint()
{
	if (m_pConstraint && physenv)
		physenv->DestroyConstraint(m_pConstraint);
	// Clearing the pointer lets this be called repeatedly and from the destructor without
	// destroying the same constraint twice.
	m_pConstraint = nullptr;
}

bool CNPC_Barnacle::BuildPlayerConstraint(CBaseEntity* prey)
{
	// Overwrites m_pConstraint, so callers must destroy the old one first or know that there is
	// none. Despite the name it also serves physics objects.
	CBarnacleTongueTip* tip = TongueTip();
	IPhysicsObject* tipPhysics = tip ? tip->VPhysicsGetObject() : nullptr;
	IPhysicsObject* preyPhysics = prey ? prey->VPhysicsGetObject() : nullptr;
	if (!tipPhysics || !preyPhysics || !physenv)
		return false;
	constraint_fixedparams_t fixed;
	Matrix3x4 relative;
	// The constraint holds the offset that exists at this moment. The tip and the prey must
	// already be in place, or the wrong offset is kept for the whole lift.
	PhysComputeRelativeTransform(tipPhysics, preyPhysics, relative);
	std::memcpy(fixed.attachedRefXform, relative.m_flMatVal, sizeof(fixed.attachedRefXform));
	fixed.constraint.strength = 1.0f;
	// A limit of zero means that no force breaks the constraint, so it lasts until it is
	// destroyed.
	fixed.constraint.forceLimit = 0.0f;
	fixed.constraint.torqueLimit = 0.0f;
	fixed.constraint.bodyMassScale[0] = 1.0f;
	fixed.constraint.bodyMassScale[1] = 1.0f;
	fixed.constraint.isActive = true;
	m_pConstraint = physenv->CreateFixedConstraint(tipPhysics, preyPhysics, nullptr, fixed);
	return m_pConstraint != nullptr;
}

void CNPC_Barnacle::GrabPrey(CBaseEntity* prey, const Vector& grabPosition)
{
	m_flBarnaclePullSpeed = 80.0f;
	EmitSound(EngineRandomFloat(0.0f, 1.0f) > 0.5f ? "NPC_Barnacle.PullPant" : "NPC_Barnacle.TongueStretch");
	SetActivity(ACT_BARNACLE_SLURP);

	const Vector origin = GetAbsOrigin();
	CBasePlayer* player = prey->IsPlayer() ? ToBasePlayer(prey) : nullptr;
	if (player)
	{
		// A seated player moves with his vehicle, so he has to be out of it before he can be
		// placed and tied.
		if (player->IsInAVehicle())
			player->LeaveVehicle(player->GetAbsOrigin(), player->GetAbsAngles());
		Vector flat = player->GetAbsOrigin() - origin;
		flat.z = 0.0f;
		const float distance = flat.Length();
		if (distance > 20.0f)
		{
			// Pulls the player in to at most 20 units from the axis while keeping the direction.
			// An offset of (30, 40) is 50 long, is scaled by 0.4 and becomes (12, 16).
			flat *= 20.0f / distance;
			MovePrey(player, Vector(origin.x + flat.x, origin.y + flat.y, player->GetAbsOrigin().z));
		}
		m_bPlayerWasStanding = !(player->GetFlags() & FL_DUCKING);
	}
	// Must come before the tests below, because IsPreyPhysicsObject looks at the enemy and not at
	// the argument.
	SetEnemy(prey);

	const bool isNpc = prey->IsNPC();
	if (player || isNpc)
	{
		// Under the mouth, or a little higher when the floor is in the way; where it is when neither fits.
		const Vector mins = prey->CollisionProp()->OBBMins();
		const Vector maxs = prey->CollisionProp()->OBBMaxs();
		Vector place(origin.x, origin.y, prey->GetAbsOrigin().z);
		CTraceFilterSkipTwoEntities filter(this, prey, kCollisionGroupNone);
		for (int attempt = 0; attempt < 2; ++attempt, place.z += 24.0f)
		{
			TraceResult trace;
			// Start and end are the same point, so this only asks whether the body fits there. The
			// second attempt is 24 units higher.
			UTIL_TraceHull(place, place, mins, maxs, kNpcSolidMask, &filter, &trace);
			if (!trace.startsolid)
			{
				MovePrey(prey, place);
				break;
			}
		}
	}

	m_nShakeCount = 6;
	m_bLiftingPrey = true;
	SetAltitude(origin.z - grabPosition.z);
	m_bPlayedPullSound = false;

	CBarnacleTongueTip* tip = TongueTip();
	if (isNpc && !player && !IsPreyPhysicsObject())
	{
		auto* animating = dynamic_cast<CBaseAnimating*>(prey);
		// The NPC itself stays alive but is hidden and not solid, while a ragdoll stands in for it
		// on the tongue. RemoveRagdoll undoes both, so the release has to go through it while the
		// enemy is still set.
		prey->AddSolidFlags(SOLIDF_NOT_SOLID);
		// The bone to hold is sought in three steps: the head hitbox's bone, then the known head
		// bone names, then bone 0, so the index is usable even on a model without a head.
		m_iGrabbedBoneIndex = -1;
		const StudioHdr* header = animating ? animating->GetStudioHeader() : nullptr;
		if (header && StudioHeader_HitboxSetCount(header) > 0)
		{
			const StudioHitboxSet* set = StudioHeader_HitboxSet(header, animating->GetHitboxSet());
			for (int i = 0; set && i < StudioHitboxSet_Count(set); ++i)
			{
				const StudioBBox* hitbox = StudioHitboxSet_Hitbox(set, i);
				if (StudioHitbox_Group(hitbox) == HITZONE_HEAD)
				{
					m_iGrabbedBoneIndex = StudioHitbox_Bone(hitbox);
					break;
				}
			}
		}
		for (const char* bone : kHeadBones)
		{
			if (m_iGrabbedBoneIndex >= 0 || !animating)
				break;
			m_iGrabbedBoneIndex = animating->LookupBone(bone);
		}
		if (m_iGrabbedBoneIndex < 0)
			m_iGrabbedBoneIndex = 0;

		Vector bonePosition = prey->GetAbsOrigin();
		QAngle boneAngles;
		if (animating)
			animating->GetBonePosition(m_iGrabbedBoneIndex, bonePosition, boneAngles);
		// The tip goes to the bone before the ragdoll is created, because the ragdoll is attached
		// to the tip's physics object at that very point.
		if (tip)
			tip->Teleport(&bonePosition, nullptr, nullptr);
		IPhysicsObject* tipPhysics = tip ? tip->VPhysicsGetObject() : nullptr;
		CRagdollPropAttached* ragdoll =
			animating ? CreateAttachedRagdoll(animating, vec3_origin, -1, kCollisionGroupNone, tipPhysics, tip,
											  m_iGrabbedBoneIndex, vec3_origin, -1, bonePosition)
					  : nullptr;
		m_hRagdoll = ragdoll;
		if (ragdoll)
		{
			ragdoll->TurnOffDistanceFade();
			ragdoll->SetThink(nullptr);
			// While the prey is alive, damage to the ragdoll is passed on to it. BitePrey and
			// RemoveRagdoll end this.
			ragdoll->SetDamageTarget(prey);
			ragdollbody_t& body = ragdoll->RagdollBody();
			const Vector velocity = animating->GetGroundMotionVelocity() * 0.5f;
			for (int i = 0; i < body.listCount; ++i)
			{
				if (body.list[i].pObject)
					body.list[i].pObject->AddVelocity(&velocity, nullptr);
			}
			if (body.pGroup)
			{
				constraint_groupparams_t params;
				// The current parameters are read first so that only the tick limit is lowered to
				// 5 and the rest of the group's settings stay as they were.
				body.pGroup->GetErrorParams(&params);
				params.minErrorTicks = std::min(params.minErrorTicks, 5);
				body.pGroup->SetErrorParams(params);
			}
			if (SwallowMode())
			{
				ragdoll->SetOverlayActivity(ACT_GESTURE_BARNACLE_STRANGLE);
				ragdoll->NetworkSet(ragdoll->m_flBlendWeight, 1.0f);
			}
		}
		prey->AddEffects(EFFECTF_NODRAW);
		SetTipSpringConstant(10000.0f);
		UpdateTongue();
		// Stores the pose at the moment of the grab. LiftRagdoll compares the next pose with it to
		// find how far the struggling has moved each bone.
		if (animating)
			animating->SetupBones(m_pRagdollBones, BONE_USED_BY_ANYTHING);
		return;
	}

	if (player || IsPreyPhysicsObject())
	{
		Vector grabPoint = player ? player->EyePosition() : prey->GetAbsOrigin();
		IPhysicsObject* physics = prey->VPhysicsGetObject();
		if (!player && physics && physcollision && physics->GetCollide())
		{
			Vector direction = m_vecTip - prey->GetAbsOrigin();
			NormalizeVector(direction);
			Vector position;
			QAngle angles;
			physics->GetPosition(&position, &angles);
			// Finds the point of the object's collision shape that lies farthest toward the
			// tongue's tip, so the tongue holds its surface and not its centre.
			grabPoint = physcollision->CollideGetExtent(physics->GetCollide(), position, angles, direction);
		}
		if (tip)
			tip->Teleport(&grabPoint, nullptr, nullptr);
		const float distance = (origin - grabPoint).Length();
		// Short lifts are slowed to a nominal three seconds. From 120 units at a speed of 80 it
		// would take 1.5 seconds, so the speed becomes 40; from 240 units upward it stays at 80.
		if (distance / m_flBarnaclePullSpeed < 3.0f)
			m_flBarnaclePullSpeed = distance / 3.0f;
		DestroyConstraint();
		BuildPlayerConstraint(prey);
		SetTipSpringConstant(10000.0f);
		UpdateTongue();
	}
}

// --- the lift -----------------------------------------------------------------------------------------------------

bool CNPC_Barnacle::IsLiftingRagdoll() { return Ragdoll() != nullptr; }

bool CNPC_Barnacle::IsPreyPhysicsObject()
{
	CBaseEntity* enemy = GetEnemy();
	return !IsLiftingRagdoll() && enemy && !enemy->IsPlayer() && !enemy->IsNPC() &&
		   enemy->GetMoveType() == MOVETYPE_VPHYSICS;
}

bool CNPC_Barnacle::IsPreyWholeNPC()
{
	CBaseEntity* enemy = GetEnemy();
	return !IsLiftingRagdoll() && enemy && enemy->IsNPC();
}

void CNPC_Barnacle::LiftPrey()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return;
	TraceResult trace;
	UTIL_TraceLine(WorldSpaceCenter(), enemy->WorldSpaceCenter(), kVisionMask, this, kCollisionGroupNone, &trace);
	IHandleEntity* blocker = trace.m_pEnt;
	CRagdollProp* ragdoll = Ragdoll();
	// The prey and its own ragdoll do not count as obstacles, and neither does a hit that names no
	// entity.
	const bool blocked = trace.fraction < 1.0f && blocker && blocker != static_cast<IHandleEntity*>(enemy) &&
						 (!ragdoll || blocker != static_cast<IHandleEntity*>(ragdoll));
	if (enemy->GetLifeState() != LIFESTATE_ALIVE || blocked)
	{
		LosePrey(false);
		return;
	}
	constexpr float kBiteOffset = 60.0f;
	// Players come first, then prey with a ragdoll. LiftNPC is left with NPCs for which no ragdoll
	// could be made.
	if (enemy->IsPlayer())
		LiftPlayer(kBiteOffset);
	else if (ragdoll)
		LiftRagdoll(kBiteOffset);
	else if (IsPreyWholeNPC())
		LiftNPC(kBiteOffset);
	else
		LiftPhysicsObject(kBiteOffset);

	// Both are fetched again because the lift may have let the prey go.
	ragdoll = Ragdoll();
	enemy = GetEnemy();
	if (ragdoll && enemy)
	{
		// Moves the hidden NPC by the difference between the two centres, so that sight tests and
		// its eventual release use the place where the body hangs. Only the yaw is taken over,
		// which keeps it upright.
		enemy->SetAbsOrigin(enemy->GetAbsOrigin() + (ragdoll->WorldSpaceCenter() - enemy->WorldSpaceCenter()));
		enemy->SetAbsAngles(QAngle(0, ragdoll->GetAbsAngles().y, 0));
	}
}

void CNPC_Barnacle::PlayLiftingScream(float biteOffset)
{
	// Sounds once per grab, when less than 100 units remain before the bite. For an NPC with an
	// offset of 60 that is below an altitude of 160.
	if (!m_bPlayedPullSound && biteOffset + 100.0f > m_flAltitude)
	{
		EmitSound("NPC_Barnacle.Scream");
		m_bPlayedPullSound = true;
	}
}

void CNPC_Barnacle::LiftPlayer(float biteOffset)
{
	// Players are bitten at 60 + 25 = 85 units, measured to the eyes and not to the tongue's tip.
	biteOffset += 25.0f;
	PlayLiftingScream(biteOffset);
	UpdatePlayerConstraint();
	CBaseEntity* enemy = GetEnemy();
	if (GetAbsOrigin().z - enemy->EyePosition().z < biteOffset)
	{
		m_bLiftingPrey = false;
		SetActivity(ACT_BARNACLE_BITE_PLAYER);
	}
	else
	{
		PullPreyUp(true);
	}
}

void CNPC_Barnacle::UpdatePlayerConstraint()
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return;
	const bool standing = !(enemy->GetFlags() & FL_DUCKING);
	// The constraint keeps the offset recorded in the old stance, so ducking or standing up makes
	// it anew. When the stance is unchanged it is left alone.
	if (standing == m_bPlayerWasStanding)
		return;
	DestroyConstraint();
	BuildPlayerConstraint(enemy);
	m_bPlayerWasStanding = standing;
}

void CNPC_Barnacle::LiftNPC(float biteOffset)
{
	CBaseEntity* enemy = GetEnemy();
	enemy->AddEFlags(kEFlagBeingLifted);
	PlayLiftingScream(biteOffset);
	if (GetAbsOrigin().z - m_vecTip.z < biteOffset)
	{
		m_bLiftingPrey = false;
		SetActivity(BoxHeight(enemy) < 40.0f ? ACT_BARNACLE_BITE_SMALL_THINGS : ACT_BARNACLE_BITE_HUMAN);
	}
	else
	{
		PullPreyUp(true);
	}
}

void CNPC_Barnacle::LiftPhysicsObject(float biteOffset)
{
	CBaseEntity* enemy = GetEnemy();
	biteOffset -= 5.0f;
	PlayLiftingScream(biteOffset);
	if (GetAbsOrigin().z - m_vecTip.z < biteOffset)
	{
		// At the mouth: a few shakes to taste it, then it is spat out.
		SetTipSpringConstant(10000.0f);
		--m_nShakeCount;
		// The counter starts at 6 and drops before it is used, so it runs 5, 4, 3, 2, 1, 0. With
		// an offset of 55 the altitude alternates between 70 and 55, and at 0 the object is spat
		// out.
		SetAltitude((m_nShakeCount & 1) ? biteOffset + 15.0f : biteOffset);
		if (m_nShakeCount <= 0)
		{
			enemy->RemoveEFlags(kEFlagBeingLifted);
			m_bLiftingPrey = false;
			SetActivity(ACT_BARNACLE_TASTE_SPIT);
		}
		return;
	}
	enemy->AddEFlags(kEFlagBeingLifted);
	// The object hangs from the constraint, so shortening the tongue is enough to carry it along.
	PullPreyUp(false);
}

void CNPC_Barnacle::LiftRagdoll(float biteOffset)
{
	CBaseEntity* enemy = GetEnemy();
	enemy->AddEFlags(kEFlagBeingLifted);
	PlayLiftingScream(biteOffset);
	if (GetAbsOrigin().z - m_vecTip.z < biteOffset)
	{
		// Reaching the mouth is not enough: the body also has to hang in the right place and be
		// nearly still before the bite starts.
		if (!IsRagdollAtMouth(biteOffset))
			return;
		if (enemy->Classify() == kClassZombie)
		{
			// A zombie is not to a barnacle's taste.
			SpitPrey();
			return;
		}
		m_bLiftingPrey = false;
		SetActivity(BoxHeight(enemy) < 40.0f ? ACT_BARNACLE_BITE_SMALL_THINGS : ACT_BARNACLE_BITE_HUMAN);
		return;
	}
	PullPreyUp(false);
	CRagdollProp* ragdoll = Ragdoll();
	auto* animating = dynamic_cast<CBaseAnimating*>(enemy);
	if (ragdoll && animating && enemy->GetLifeState() == LIFESTATE_ALIVE)
	{
		// The prey still struggles: its animation moves the ragdoll.
		Matrix3x4 current[kMaxRagdollBones];
		animating->SetupBones(current, BONE_USED_BY_ANYTHING);
		// Only a fifth of the difference between the stored and the current pose is fed in. The
		// current pose is then stored for the next think, so each movement is applied once.
		Ragdoll_AddAnimationMotion(ragdoll->RagdollBody(), m_pRagdollBones, current, 0.2f);
		std::memcpy(m_pRagdollBones, current, sizeof(m_pRagdollBones));
	}
}

bool CNPC_Barnacle::IsRagdollAtMouth(float biteOffset)
{
	CRagdollProp* ragdoll = Ragdoll();
	CBaseEntity* enemy = GetEnemy();
	if (!ragdoll || !enemy)
		return false;
	Vector bone = ragdoll->GetAbsOrigin();
	QAngle boneAngles;
	ragdoll->GetBonePosition(m_iGrabbedBoneIndex, bone, boneAngles);
	// This is more than a test: it sets the idle activity and may shorten the tongue or spit the
	// prey out. A caller that gets false must not assume that the prey is still held.
	SetActivity(ACT_IDLE);
	const Vector origin = GetAbsOrigin();
	Vector enemyOrigin = enemy->GetAbsOrigin();
	if (origin.x - bone.x > 4.0f || origin.y - bone.y > 4.0f)
	{
		if (origin.z - biteOffset - enemyOrigin.z < 72.0f)
			SpitPrey();
		return false;
	}
	// With an offset of 60, a bone more than 64 units below the origin is still too low. The
	// tongue is reeled in by one unit per call, and the hidden NPC is raised by the same unit.
	if (origin.z - biteOffset - bone.z > 4.0f)
	{
		SetAltitude(m_flAltitude - 1.0f);
		enemyOrigin.z += 1.0f;
		UTIL_SetOrigin(enemy, enemyOrigin, false);
		return false;
	}
	const ragdollbody_t& body = ragdoll->Ragdoll();
	for (int i = 0; i < body.listCount; ++i)
	{
		if (body.boneIndex[i] != m_iGrabbedBoneIndex || !body.list[i].pObject)
			continue;
		Vector velocity;
		body.list[i].pObject->GetVelocity(&velocity, nullptr);
		// The limit is on the squared speed, so the held bone must move slower than about 4.5
		// units a second. If the bone has no physics body of its own, the prey counts as still.
		return velocity.LengthSqr() < 20.0f;
	}
	return true;
}

void CNPC_Barnacle::PullPreyUp(bool moveEnemy)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return;
	// A player who flies through walls cannot be held, so he is let go.
	if (enemy->IsPlayer() && enemy->GetMoveType() == MOVETYPE_NOCLIP)
	{
		LosePrey(false);
		return;
	}
	const float dt = DeltaTime();
	m_flLocalTimer += dt;
	// The sine makes the pull come in heaves, about one every 0.63 seconds. At a speed of 80 and a
	// 0.1 second think, a step lies between 0 and 8 units.
	const float pull = std::fabs(std::sin(5.0f * m_flLocalTimer)) * m_flBarnaclePullSpeed * dt;
	SetAltitude(m_flAltitude - pull);
	if (!moveEnemy)
		return;

	// After a pull of 6 units the prey must have moved at least 5, compared as squares. Pulls of
	// one unit or less say too little to judge by; the timer is then pushed on by the elapsed
	// time, so the weak part of a heave does not count against the prey.
	if (m_flLastPull > 1.0f)
	{
		const float expected = m_flLastPull - 1.0f;
		if ((enemy->GetAbsOrigin() - m_vLastEnemyPos).LengthSqr() >= expected * expected)
		{
			m_StuckTimer.Set(3.0f);
		}
		else if (Now() - m_StuckTimer.GetNext() > -0.001f)
		{
			// It has not risen for three seconds: something holds it down.
			LosePrey(false);
			return;
		}
	}
	else
	{
		m_StuckTimer.m_next += dt;
	}
	m_vLastEnemyPos = enemy->GetAbsOrigin();
	m_flLastPull = pull;
	MovePrey(enemy, enemy->GetAbsOrigin() + Vector(0, 0, pull));
	if (enemy->GetFlags() & FL_ONGROUND)
	{
		enemy->SetGravity(0.0f);
		// Prey that still counts as standing would be handled as if the floor carried it, so the
		// flag goes as soon as the lift has moved it.
		enemy->RemoveFlag(FL_ONGROUND);
	}
}

// --- bite, swallow, spit ------------------------------------------------------------------------------------------

void CNPC_Barnacle::BitePrey()
{
	CBaseEntity* enemy = GetEnemy();
	CBaseCombatCharacter* victim = enemy ? enemy->GetCombatCharacter() : nullptr;
	if (!victim)
		return;
	EmitSound("NPC_Barnacle.FinalBite");
	// Measured before the damage, while the victim still has its box; SwallowPrey needs the height
	// later.
	m_flVictimHeight = BoxHeight(enemy);

	// A player loses 15 per bite and can survive several. An NPC receives its whole remaining
	// health.
	const float damage = victim->IsPlayer() ? 15.0f : static_cast<float>(victim->GetHealth());
	int damageType = DMG_CRUSH | DMG_SLASH | DMG_ALWAYSGIB;
	CRagdollProp* ragdoll = Ragdoll();
	if (ragdoll)
	{
		// The link is cut before the damage is dealt, and the extra damage bit asks for no second
		// ragdoll, since the body already hangs on the tongue.
		ragdoll->SetDamageTarget(nullptr);
		damageType |= kDamageNoRagdoll;
	}
	victim->TakeDamage(CTakeDamageInfo(this, this, damage, damageType));
	m_cGibs = 3;

	if (ragdoll && !victim->IsPlayer())
	{
		m_bSwallowingPrey = true;
		IPhysicsObject* ragdollPhysics = ragdoll->VPhysicsGetObject();
		// The body has to pass up through the barnacle and into the ceiling, which it could not do
		// while it collided with the world.
		if (ragdollPhysics && g_PhysWorldObject)
			PhysDisableObjectCollisions(ragdollPhysics, g_PhysWorldObject);
		// From here the spring no longer holds the tip. It follows a shadow and rises at a steady
		// 32 units a second without collisions, until SwallowPrey stops it. LosePrey puts the
		// normal physics back.
		SetTipSpringConstant(0.0f);
		if (CBarnacleTongueTip* tip = TongueTip())
		{
			if (IPhysicsObject* tipPhysics = tip->VPhysicsGetObject())
			{
				tipPhysics->SetShadow(10000.0f, 10000.0f, false, false);
				tipPhysics->UpdateShadow(tip->GetAbsOrigin(), tip->GetAbsAngles(), false, 0.0f);
			}
			tip->SetMoveType(MOVETYPE_NOCLIP);
			tip->SetAbsVelocity(Vector(0, 0, 32));
			SetAltitude(GetAbsOrigin().z - tip->GetAbsOrigin().z);
		}
		if (SwallowMode())
		{
			m_flNextBloodTime = 0.0f;
			m_nBloodColor = victim->BloodColor();
			CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.0f), &m_vecBloodPos);
			ragdoll->NetworkSet(ragdoll->m_flBlendWeight, 0.0f);
			SprayBlood();
		}
		return;
	}
	// A surviving player stays on the tongue with the enemy still set, so the next bite event
	// bites him again.
	if (victim->IsPlayer() && victim->GetHealth() > 0)
		return;
	LosePrey(false);
}

void CNPC_Barnacle::SwallowPrey()
{
	if (IsSequenceFinished())
		SetActivity(GetActivity() == ACT_BARNACLE_BITE_HUMAN ? ACT_BARNACLE_CHEW_HUMAN
															  : ACT_BARNACLE_CHEW_SMALL_THINGS);
	if (EngineRandomInt(0, 25) == 0)
		EmitSound("NPC_Barnacle.Digest");
	CBarnacleTongueTip* tip = TongueTip();
	const float tipZ = tip ? tip->GetAbsOrigin().z : m_vecTip.z;
	// The body is inside once the tip is a whole victim's height above the origin. For a victim of
	// 72 units and a tip that starts 60 below, that is 132 units, or about 4 seconds at 32 units a
	// second. Ten seconds of digestion follow.
	if (GetAbsOrigin().z - (tipZ - m_flVictimHeight) <= 0.0f)
	{
		m_bSwallowingPrey = false;
		if (tip)
			tip->SetAbsVelocity(vec3_origin);
		m_flDigestFinish = Now() + 10.0f;
	}
	if (SwallowMode())
		SprayBlood();
}

void CNPC_Barnacle::SprayBlood()
{
	// Limits the spray to one burst every 0.2 seconds. BitePrey sets the time to zero so that the
	// first burst comes at once.
	if (Now() < m_flNextBloodTime)
		return;
	m_flNextBloodTime = Now() + 0.2f;
	const float x = EngineRandomFloat(-8, 8);
	const float y = EngineRandomFloat(-8, 8);
	const Vector position = m_vecBloodPos + Vector(x, y, 0);
	const int amount = EngineRandomInt(4, 8);
	const int flags = EngineRandomInt(0, 2) != 0 ? 4 : 255;
	UTIL_BloodSpray(position, Vector(0, 0, -1), m_nBloodColor, amount, flags);
}

void CNPC_Barnacle::SpitPrey()
{
	CBaseEntity* enemy = GetEnemy();
	IPhysicsObject* physics = enemy ? enemy->VPhysicsGetObject() : nullptr;
	if (physics)
	{
		Vector attachment;
		QAngle angles;
		GetAttachment(m_nSpitAttachment, attachment, angles);
		Vector forward;
		AnglesToVectors(angles, &forward, nullptr, nullptr);
		// The push grows with the mass, so light and heavy objects leave at a similar speed.
		physics->ApplyForceOffset(forward * (physics->GetMass() * 50.0f), vec3_origin);
	}
	// Remembered so that the search does not take the same thing straight back. It is read from
	// the local copy, because LosePrey clears the enemy.
	m_hLastSpitEnemy = enemy;
	LosePrey(false);
}

void CNPC_Barnacle::LosePrey(bool removeRagdoll)
{
	CBaseEntity* enemy = GetEnemy();
	if (CBaseCombatCharacter* character = enemy ? enemy->GetCombatCharacter() : nullptr)
	{
		if (g_interactionBarnacleRelease > 0)
			character->DispatchInteraction(g_interactionBarnacleRelease, nullptr, this);
		if (CRagdollProp* ragdoll = Ragdoll())
		{
			// The NPC is put where its ragdoll hangs while the ragdoll still exists, so that it
			// reappears there.
			enemy->SetAbsOrigin(enemy->GetAbsOrigin() + (ragdoll->WorldSpaceCenter() - enemy->WorldSpaceCenter()));
			enemy->SetAbsAngles(QAngle(0, ragdoll->GetAbsAngles().y, 0));
		}
		enemy->SetGroundEntity(nullptr);
	}
	// Must run before the enemy is cleared, because it makes that enemy visible and solid again.
	RemoveRagdoll(removeRagdoll);
	m_bLiftingPrey = false;
	m_bSwallowingPrey = false;
	SetEnemy(nullptr);

	CBarnacleTongueTip* tip = TongueTip();
	IPhysicsObject* tipPhysics = tip ? tip->VPhysicsGetObject() : nullptr;
	// A shadow on the tip means that a swallow had begun. The tip goes back to the barnacle's
	// centre at rest, loses the shadow and becomes an ordinary hanging physics object again.
	if (tipPhysics && tipPhysics->GetShadowPosition(nullptr, nullptr))
	{
		const Vector centre = WorldSpaceCenter();
		tip->Teleport(&centre, nullptr, &vec3_origin);
		SetTipSpringConstant(7000.0f);
		tipPhysics->RemoveShadowController();
		tip->SetMoveType(MOVETYPE_VPHYSICS);
		tipPhysics->EnableMotion(true);
		tipPhysics->EnableGravity(true);
		tipPhysics->RecheckCollisionFilter();
	}
}

void CNPC_Barnacle::RemoveRagdoll(bool destroy)
{
	DestroyConstraint();
	if (CRagdollProp* ragdoll = Ragdoll())
	{
		ragdoll->SetDamageTarget(nullptr);
		if (SwallowMode())
		{
			ragdoll->SetThink(nullptr);
			ragdoll->NetworkSet(ragdoll->m_flBlendWeight, 1.0f);
		}
		RequestRagdollDetach(ragdoll);
		// True deletes the body, as after digestion; false only detaches it and lets it fall.
		if (destroy)
			UTIL_Remove(ragdoll);
	}
	// An empty handle is what makes IsLiftingRagdoll false, so the next think returns to the
	// search.
	m_hRagdoll = nullptr;
	SetTipSpringConstant(7000.0f);
	if (CBaseEntity* enemy = GetEnemy())
	{
		enemy->RemoveEffects(EFFECTF_NODRAW);
		enemy->UpdateTransmitState();
		enemy->RemoveSolidFlags(SOLIDF_NOT_SOLID);
	}
}

// --- damage and death ---------------------------------------------------------------------------------------------

int CNPC_Barnacle::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CTakeDamageInfo adjusted = info;
	// A club blow is set to exactly the remaining health, whatever damage it came with.
	if (adjusted.GetDamageType() & kDamageClub)
		adjusted.SetDamage(static_cast<float>(GetHealth()));
	// Only an idle barnacle flinches. Breaking off a bite or spit animation would lose the event
	// that carries out the bite or the spit.
	if (GetActivity() == ACT_IDLE)
		SetActivity(ACT_SMALL_FLINCH);
	return BaseClass::OnTakeDamage_Alive(adjusted);
}

void CNPC_Barnacle::HandleAnimEvent(animevent_t* event)
{
	if (event->event == AE_BARNACLE_PUKEGIB)
		ThrowGib(this, kRibGib, 50.0f);
	else if (event->event == AE_BARNACLE_BITE)
		BitePrey();
	else if (event->event == AE_BARNACLE_SPIT)
		SpitPrey();
	else
		BaseClass::HandleAnimEvent(event);
}

void CNPC_Barnacle::SpawnDeathGibs()
{
	bool any = false;
	for (const char* model : kGibModels)
	{
		if (EngineRandomInt(0, 1) != 0)
		{
			ThrowGib(this, model, 32.0f);
			any = true;
		}
	}
	// Each of the four models has an even chance, so 1 time in 16 none is picked; the first one is
	// then thrown, and there is always at least one gib.
	if (!any)
		ThrowGib(this, kGibModels[0], 32.0f);
}

void CNPC_Barnacle::OnKilled(const CTakeDamageInfo& info)
{
	m_OnDeath.FireOutput(info.GetAttacker(), this);
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetTakeDamage(DAMAGEABLE_NO);
	SetLifeState(LIFESTATE_DYING);

	CRagdollProp* ragdoll = Ragdoll();
	// Living prey is released and its ragdoll only detached. A half-swallowed body is left
	// hanging, and in the remaining case any body still being digested is deleted with the rest.
	if (GetEnemy())
	{
		LosePrey(false);
	}
	else if (m_bSwallowingPrey && ragdoll)
	{
		// Half swallowed: the body becomes loose debris, still tied to the tongue's tip while the tip lasts.
		if (CBarnacleTongueTip* tip = TongueTip())
			tip->SetAbsVelocity(vec3_origin);
		ragdoll->StopFollowingEntity();
		ragdoll->SetMoveType(MOVETYPE_VPHYSICS);
		if (CBarnacleTongueTip* tip = TongueTip())
			ragdoll->SetAbsOrigin(tip->GetAbsOrigin());
		ragdoll->RemoveSolidFlags(SOLIDF_NOT_SOLID);
		ragdoll->SetCollisionGroup(kCollisionGroupDebris);
		const ragdollbody_t& body = ragdoll->Ragdoll();
		for (int i = 0; i < body.listCount; ++i)
		{
			// The bodies' collision settings have just changed, so each physics object has to look
			// at them again.
			if (body.list[i].pObject)
				body.list[i].pObject->RecheckCollisionFilter();
		}
		if (SwallowMode())
		{
			ragdoll->SetThink(nullptr);
			ragdoll->NetworkSet(ragdoll->m_flBlendWeight, 1.0f);
		}
	}
	else
	{
		DestroyConstraint();
		LosePrey(true);
	}

	// Without the ambush flag the gibs always fly; with it they come half of the time.
	if (!(m_spawnflags & SF_BARNACLE_AMBUSH) || EngineRandomInt(0, 1) == 1)
		SpawnDeathGibs();

	const Vector origin = GetAbsOrigin();
	UTIL_BloodSpray(origin, Vector(0, 0, -1), kBloodRed, 8, 255);
	TraceResult trace;
	UTIL_TraceLine(origin, origin - Vector(0, 0, kDeathProbeLength), kBrushSolidMask, this, kCollisionGroupNone,
				   &trace);
	if (trace.fraction < 1.0f)
		UTIL_BloodImpact(trace.endpos, Vector(0, 0, 1), kBloodRed, 1);

	EmitSound("NPC_Barnacle.Die");
	SetActivity(ACT_DIESIMPLE);
	StudioFrameAdvance();
	// The barnacle does not vanish here. It stays in the dying state while WaitTillDead plays the
	// animation out and lets the tongue come to rest.
	SetThink(&CNPC_Barnacle::WaitTillDead);
	SetNextThink(Now() + 0.1f);
}

float CNPC_Barnacle::DeathRestHeight(float traceLength, bool hit)
{
	constexpr float kRest = 164.0f;
	// Keeps the dead tongue off the floor. A floor at 200 gives max(122, 100) = 122, one at 150
	// gives max(72, 75) = 75, and one at 250 leaves the full 164, as does no floor at all.
	if (hit && traceLength - kRest < 78.0f)
		return std::max(traceLength - 78.0f, traceLength * 0.5f);
	return kRest;
}

void CNPC_Barnacle::WaitTillDead()
{
	const float dt = DeltaTime();
	SetNextThink(Now() + 0.1f);
	StudioFrameAdvance();
	DispatchAnimEvents(this);
	const bool finished = IsSequenceFinished();
	if (finished)
		SetPlaybackRate(0.0f);

	TraceResult trace;
	UTIL_TraceLine(m_vecRoot, m_vecRoot - Vector(0, 0, kDeathProbeLength), kVisionMask, this, kCollisionGroupNone,
				   &trace);
	const float rest = DeathRestHeight(trace.fraction * kDeathProbeLength, trace.fraction < 1.0f);

	CBarnacleTongueTip* tip = TongueTip();
	const float tipZ = tip ? tip->GetAbsOrigin().z : m_vecTip.z;
	const float length = m_vecRoot.z - tipZ;
	const float diff = std::fabs(length - rest);
	bool settled = false;
	if (diff > 20.0f)
	{
		const float step = dt * m_flBarnaclePullSpeed;
		// Far from the resting length the tongue moves at the speed left over from the last pull,
		// clamped so that it does not run past the target.
		if (m_flAltitude < rest)
			SetAltitude(std::min(m_flAltitude + step, rest));
		else
			SetAltitude(std::max(m_flAltitude - step, rest));
	}
	else
	{
		Vector velocity;
		if (tip)
			velocity = tip->GetAbsVelocity();
		// Near the target it first waits for the tip to stop swinging, then corrects the length by
		// one unit per think. It counts as settled within one unit and at a speed below 0.1.
		if (velocity.LengthSqr() < 1.0f)
		{
			SetTipSpringConstant(10000.0f);
			if (diff > 1.0f)
				SetAltitude(m_flAltitude + (length > rest ? -1.0f : 1.0f));
			else if (velocity.LengthSqr() < 0.01f)
				settled = true;
		}
	}

	// Both the animation and the tongue must have finished. The tongue's entities are then
	// removed, the handles emptied and the think ended; the early return skips the tongue update,
	// which has nothing left to move.
	if (finished && settled)
	{
		if (CBarnacleTongueTip* root = TongueRoot())
			UTIL_Remove(root);
		if (tip)
			UTIL_Remove(tip);
		m_hTongueRoot = nullptr;
		m_hTongueTip = nullptr;
		SetThink(nullptr);
		SetLifeState(LIFESTATE_DEAD);
		return;
	}
	UpdateTongue();
}
