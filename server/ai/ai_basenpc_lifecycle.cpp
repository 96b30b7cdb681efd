// How an NPC comes to life, sleeps until the player comes near, and is
// cleaned up when it dies or is removed.
#include <cfloat>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/engine/studio.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_squad.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/scenes/scenemanager.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/entity/entity_consts.h"

namespace
{
constexpr unsigned int HITS_NPCSOLID = 0x0202400B;
constexpr int EFLAG_FLAGS_AT_START = 0x12000;

// The squad the player leads; named once per process.
string_t g_PlayerSquadName;

// Both an unset string and the text "0" mean no weapon, so a map value of "0" never reaches the
// precache or Weapon_Create as a class name.
bool HasEquipment(string_t equipment)
{
	return equipment != STRING_NONE && std::strcmp(STRING(equipment), "0") != 0;
}
} // namespace

// --- construction and components -----------------------------------------------------------------

void CAI_BaseNPC::PostConstructor(const char* className)
{
	// The base class goes first; the component factories then receive a pointer to an NPC whose
	// base part has been through its own setup.
	BaseClass::PostConstructor(className);
	if (!CreateComponents())
	{
		// Left half-built, the NPC would crash at its first think.
		Warning("%s could not create its AI components; removed\n", className ? className : GetClassname());
		UTIL_Remove(this);
	}
}

// Creates the parts first and connects them afterwards, since the connections hand one part to
// another. The first factory that returns null ends the work with false, leaving the parts made so
// far unconnected, and PostConstructor removes the NPC.
bool CAI_BaseNPC::CreateComponents()
{
	if (!(m_pSenses = CreateSenses()))
		return false;
	m_pEnemies = new CAI_Enemies;
	if (!(m_pMotor = CreateMotor()))
		return false;
	if (!(m_pLocalNavigator = CreateLocalNavigator()))
		return false;
	if (!(m_pMoveProbe = CreateMoveProbe()))
		return false;
	if (!(m_pNavigator = CreateNavigator()))
		return false;
	if (!(m_pPathfinder = CreatePathfinder()))
		return false;
	if (!(m_pTacticalServices = CreateTacticalServices()))
		return false;

	// Movement is chained here: the motor reports to the local navigator, which in turn delegates
	// to the navigator.
	m_pMotor->ConnectMovementSink(m_pLocalNavigator);
	m_pLocalNavigator->SetDelegate(m_pNavigator);
	// The navigator has two different Init calls. The qualified one binds its movement sink base
	// to this NPC, the plain one below gives it the node network.
	m_pNavigator->CAI_ProxyMovementSink::Init(this);
	// The navigator, the pathfinder and the tactical services share one global network; the NPC
	// doesn't own it, and DestroyComponents leaves it alone.
	m_pNavigator->Init(g_pBigAINet);
	m_pPathfinder->Init(g_pBigAINet);
	m_pTacticalServices->AttachNetwork(g_pBigAINet);
	return true;
}

// Each factory returns a new part bound to this NPC. DestroyComponents later frees it with delete,
// so a replacement must also come from new and belong to this NPC alone.
CAI_Senses* CAI_BaseNPC::CreateSenses() { return new CAI_Senses(this); }
CAI_MoveProbe* CAI_BaseNPC::CreateMoveProbe() { return new CAI_MoveProbe(this); }
CAI_Motor* CAI_BaseNPC::CreateMotor() { return new CAI_Motor(this); }
CAI_LocalNavigator* CAI_BaseNPC::CreateLocalNavigator() { return new CAI_LocalNavigator(this); }
CAI_Navigator* CAI_BaseNPC::CreateNavigator() { return new CAI_Navigator(this); }
CAI_Pathfinder* CAI_BaseNPC::CreatePathfinder() { return new CAI_Pathfinder(this); }
CAI_TacticalServices* CAI_BaseNPC::CreateTacticalServices() { return new CAI_TacticalServices(this); }

// Deleting null does nothing, and the seven pointers are cleared afterwards, so a repeated call
// doesn't free these parts twice. The enemy memory has its own method.
void CAI_BaseNPC::DestroyComponents()
{
	delete m_pPathfinder;
	delete m_pNavigator;
	delete m_pMotor;
	delete m_pLocalNavigator;
	delete m_pMoveProbe;
	delete m_pSenses;
	delete m_pTacticalServices;
	DestroyEnemies();
	m_pPathfinder = nullptr;
	m_pNavigator = nullptr;
	m_pMotor = nullptr;
	m_pLocalNavigator = nullptr;
	m_pMoveProbe = nullptr;
	m_pSenses = nullptr;
	m_pTacticalServices = nullptr;
}

bool CAI_BaseNPC::KeyValue(const char* keyName, const char* value)
{
	if (BaseClass::KeyValue(keyName, value))
		return true;
	// What the NPC does not take its behaviors are offered, in order; the first that takes it ends the search.
	CAI_BehaviorBase** behaviors = AccessBehaviors();
	// An NPC without behaviors may return a null list; the count is then 0 and the key is reported
	// as not taken.
	const int count = behaviors ? NumBehaviors() : 0;
	for (int i = 0; i < count; ++i)
	{
		if (behaviors[i] && behaviors[i]->KeyValue(keyName, value))
			return true;
	}
	return false;
}

// --- precache and initialisation ------------------------------------------------------------------

void CAI_BaseNPC::Precache()
{
	g_PlayerSquadName = AllocPooledString("player_squad");
	// The weapon's assets are loaded together with the NPC's, ahead of InitializeNPC creating that
	// weapon.
	if (HasEquipment(m_spawnEquipment))
		UTIL_PrecacheOther(STRING(m_spawnEquipment));
	// An NPC whose schedules failed to load is removed here, before its sounds and the base class
	// are precached.
	if (!AreClassSchedulesLoaded())
	{
		DevMsg("ERROR: Rejecting spawn of %s as error in NPC's schedules.\n", GetDebugName());
		UTIL_Remove(this);
		return;
	}
	PrecacheScriptSound("AI_BaseNPC.SwishSound");
	PrecacheScriptSound("AI_BaseNPC.BodyDrop_Heavy");
	PrecacheScriptSound("AI_BaseNPC.BodyDrop_Light");
	PrecacheScriptSound("AI_BaseNPC.SentenceStop");
	BaseClass::Precache();
}

void CAI_BaseNPC::InitializeNPC()
{
	// Leaves before any think is set, so an NPC the rules don't allow never starts up.
	if (g_gameRules && !g_gameRules->AllowNPCs())
	{
		UTIL_Remove(this);
		return;
	}
	// One hanging on a rope flies until it lands, as the rappel lets it go on touchdown.
	if (ShouldStartFlying() || IsWaitingToRappel())
		AddFlag(FL_FLY);
	AddFlag(EFLAG_FLAGS_AT_START);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	m_flOriginalYaw = GetAbsAngles().y;
	SetBlocksLineOfSight(false);

	SetGravity(1.0f);
	SetTakeDamage(DAMAGEABLE_YES);
	// The ideal yaw starts as the present one, so the motor has no turn to make at the start.
	m_pMotor->SetIdealYaw(GetLocalAngles().y);
	// Whatever health the NPC has at this moment becomes its maximum, so health has to be set
	// before this call. A map value of 8 gives a maximum of 8.
	SetMaxHealth(GetHealth());
	SetLifeState(LIFESTATE_ALIVE);

	m_IdealNPCState = NPC_STATE_IDLE;
	SetIdealActivity(ACT_IDLE);
	SetActivity(ACT_IDLE);

	ClearCommandGoal();
	ClearSchedule();
	m_pNavigator->ClearGoal();
	InitBoneControllers();
	if (GetStudioHeader())
	{
		// Activities and events registered since the model was last indexed are resolved on next use.
		ResetActivityIndexes();
		ResetEventIndexes();
	}

	m_pHintNode = nullptr;
	m_afMemory = 0;
	SetEnemy(nullptr, true);

	// The long range flag changes both limits: 6000 instead of 2048 units of sight, and a "too
	// far" distance of 1e9, in effect none, instead of 1024.
	const bool longRange = (m_spawnflags & SF_NPC_LONG_RANGE) != 0;
	m_flDistTooFar = longRange ? 1e9f : 1024.0f;
	m_pSenses->SetDistLook(longRange ? 6000.0f : 2048.0f);

	m_Conditions.ClearAll();
	SetDefaultEyeOffset();

	// Needs both the capability and a weapon name; an NPC that can't use weapons ignores the
	// equipment the map gave it.
	if ((CapabilitiesGet() & bits_CAP_USE_WEAPONS) && HasEquipment(m_spawnEquipment))
	{
		// The map can name any class, so the cast yields null for something that is not a weapon
		// and the NPC goes without.
		if (auto* weapon = dynamic_cast<CBaseCombatWeapon*>(Weapon_Create(STRING(m_spawnEquipment))))
		{
			if (GetEntityName() != STRING_NONE)
			{
				char name[256];
				// Lets map logic address the weapon: an NPC named "guard" gets "guard_weapon". An
				// unnamed NPC leaves its weapon unnamed.
				snprintf(name, sizeof(name), "%s_weapon", STRING(GetEntityName()));
				weapon->SetName(AllocPooledString(name));
			}
			Weapon_Equip(weapon);
		}
	}

	SetUse(&CAI_BaseNPC::NPCUse);
	// The rest of the start-up waits for the first think, because StartNPC looks up its target
	// among the level's other entities by name.
	SetThink(&CAI_BaseNPC::NPCInitThink);
	SetNextThink(Now() + 0.01f);
	m_bForceConditionsGather = true;
	m_Efficiency = AIE_NORMAL;

	if (m_spawnflags & SF_NPC_WAIT_FOR_SCRIPT)
	{
		const string_t idle = CAI_ScriptedSequence::FindScriptedSequenceIdle(this);
		if (idle != STRING_NONE)
		{
			// A negative result means the model lacks the script's idle sequence; the NPC then
			// stays in the one it has.
			const int sequence = LookupSequence(STRING(idle));
			if (sequence >= 0)
				ResetSequence(sequence);
		}
	}

	// CreateVPhysics builds a shadow for a living NPC only, so the life state set above has to
	// come first.
	CreateVPhysics();
	if (m_spawnflags & SF_NPC_START_EFFICIENT)
		m_Efficiency = AIE_EFFICIENT;
	const bool fade = ShouldFadeOnDeath();
	// The network is told only when the value really changes; the death pose below is handled the
	// same way.
	if (fade != m_bFadeCorpse)
	{
		m_bFadeCorpse = fade;
		NetworkStateChanged();
	}
	m_GiveUpOnDeadEnemyTimer.SetInterval(0.75f, 2.0f);
	m_flTimeLastMovement = FLT_MAX;
	m_flIgnoreDangerSoundsUntil = 0.0f;
	if (m_iDeathPose != -1 || m_iDeathFrame != 0)
	{
		m_iDeathPose = -1;
		m_iDeathFrame = 0;
		NetworkStateChanged();
	}
	m_EnemiesSerialNumber = -1;
}

// Runs once: StartNPC replaces it with CallNPCThink. Relationships are applied first, so they are
// in place before the squad is joined and the first regular think runs.
void CAI_BaseNPC::NPCInitThink()
{
	ApplyRelationshipString();
	StartNPC();
	PostInitializeNPC();
	// States above AISS_AWAKE are the sleeping ones. The NPC stays hidden until Wake takes this
	// effect off.
	if (m_SleepState > AISS_AWAKE)
		AddEffects(EFFECTF_NODRAW);
	m_flLastRealThinkTime = Now();
}

void CAI_BaseNPC::StartNPC()
{
	// Any one of these reasons leaves the NPC where the map put it; otherwise it is dropped to the
	// floor. A parented NPC counts among them, so below, the local origin is also the world
	// origin.
	const bool noFloor = GetMoveType() == MOVETYPE_FLY || GetMoveType() == MOVETYPE_FLYGRAVITY ||
						 (CapabilitiesGet() & bits_CAP_MOVE_FLY) || (m_spawnflags & SF_NPC_NO_FALL_TO_GROUND) ||
						 ShouldStartFlying() || GetMoveParent() || IsWaitingToRappel();
	if (noFloor)
	{
		SetGroundEntity(nullptr);
	}
	else
	{
		Vector floor;
		// Starts 0.1 units up, so that an NPC placed exactly on the floor doesn't begin its search
		// inside it. The search goes down as far as 2048 units.
		const Vector start = GetLocalOrigin() + Vector(0.0f, 0.0f, 0.1f);
		if (!m_pMoveProbe->FloorPoint(start, HITS_NPCSOLID, 0.0f, -2048.0f, &floor))
		{
			const Vector& at = GetAbsOrigin();
			Warning("NPC %s stuck in wall--level design error at (%.2f %.2f %.2f)\n", GetClassname(), at.x, at.y,
					at.z);
			if (GetDeveloperLevel() > 1)
				m_debugOverlays |= OVERLAY_NPC_BBOX_BIT;
		}
		SetLocalOrigin(floor);
	}

	if (m_target != STRING_NONE)
	{
		CBaseEntity* goal = gEntList.FindEntityByName(nullptr, m_target);
		SetGoalEnt(goal);
		// CreateRouteToEntity reads the target's position without a check, so a name that was not
		// found must not get that far.
		if (goal)
			CreateRouteToEntity(goal);
		else
			Warning("ReadyNPC()--%s couldn't find target %s\n", GetClassname(), STRING(m_target));
	}

	InitSquad();

	SetThink(&CAI_BaseNPC::CallNPCThink);
	SetNextThink(AI_StaggeredFirstThink(Now()));

	m_ScriptArrivalActivity = -1;
	m_strScriptArrivalSequence = STRING_NONE;

	// Comes after the target's route on purpose: an NPC with both a target and this flag ends in
	// SCHED_WAIT_FOR_SCRIPT, not in the walk.
	if (m_spawnflags & SF_NPC_WAIT_FOR_SCRIPT)
	{
		if (m_NPCState != NPC_STATE_IDLE)
			m_flLastStateChangeTime = Now();
		if (GetEnemy())
			DevMsg(2, "Stripped\n");
		SetEnemy(nullptr, true);
		// Remembered so that OnStateChange is told of a real change only, and after both state
		// fields agree.
		const NPC_STATE old = m_NPCState;
		m_NPCState = NPC_STATE_IDLE;
		m_IdealNPCState = NPC_STATE_IDLE;
		if (old != NPC_STATE_IDLE)
			OnStateChange(old, NPC_STATE_IDLE);
		// Marks the ideal activity as already reached and the present sequence as the wanted one,
		// so the idle that InitializeNPC took from the script stays on.
		m_Activity = m_IdealActivity;
		m_nIdealSequence = GetSequence();
		SetSchedule(SCHED_WAIT_FOR_SCRIPT);
	}
}

void CAI_BaseNPC::SetDefaultEyeOffset()
{
	if (GetStudioHeader())
	{
		GetEyePosition(GetStudioHeader(), m_vDefaultEyeOffset);
		if (m_vDefaultEyeOffset == Vector(0, 0, 0))
		{
			if (Classify() != 0)
				Warning("WARNING: %s(%s) has no eye offset in .qc!\n", GetClassname(), STRING(GetModelName()));
			// Stands in for a missing eye position. For a box from (-16, -16, 0) to (16, 16, 72)
			// it gives (0, 0, 54), three quarters of the way up.
			m_vDefaultEyeOffset = (CollisionProp()->OBBMins() + CollisionProp()->OBBMaxs()) * 0.75f;
		}
	}
	else
	{
		m_vDefaultEyeOffset.Init(0, 0, 0);
	}
	SetViewOffset(m_vDefaultEyeOffset);
}

// --- physics hull ----------------------------------------------------------------------------------

bool CAI_BaseNPC::CreateVPhysics()
{
	// Leaves an existing shadow as it is; changing its size is the job of the hull methods, which
	// call SetupVPhysicsHull directly.
	if (GetLifeState() == LIFESTATE_ALIVE && !VPhysicsGetObject())
		SetupVPhysicsHull();
	return true;
}

void CAI_BaseNPC::SetupVPhysicsHull()
{
	if (GetMoveType() == MOVETYPE_VPHYSICS || GetMoveType() == MOVETYPE_NONE)
		return;
	// This method also serves as the rebuild after a hull change, so an old shadow is destroyed
	// before the new one is made.
	if (VPhysicsGetObject())
		VPhysicsDestroyObject();
	IPhysicsObject* physics = VPhysicsInitShadow(true, false);
	if (!physics)
		return;
	if (const StudioHdr* header = GetStudioHeader())
	{
		const float mass = studio::ReadFloat(header, studio::kHdrMass);
		// A model without a positive mass keeps the mass the new physics object came with.
		if (mass > 0.0f)
			physics->SetMass(mass);
	}
	const Vector size = CollisionProp()->OBBMaxs() - CollisionProp()->OBBMins();
	// A quarter of width plus depth is half the average width: a 32 by 32 hull may lag 16 units
	// behind.
	physics->SetShadowCatchUpDistance(0.25f * (size.x + size.y));
	m_bCheckContacts = true;
}

void CAI_BaseNPC::SetHullSizeNormal(bool force)
{
	if (!m_bUsingSmallHull && !force)
		return;
	// The bounds change before the shadow is rebuilt, because SetupVPhysicsHull measures them. An
	// NPC that has no shadow doesn't get one here.
	SetCollisionBounds(AI_HullMins(m_eHull), AI_HullMaxs(m_eHull));
	m_bUsingSmallHull = false;
	if (VPhysicsGetObject())
		SetupVPhysicsHull();
}

bool CAI_BaseNPC::SetHullSizeSmall(bool force)
{
	// Already small counts as success. Pass force to apply the bounds again, for instance after
	// m_eHull has changed.
	if (m_bUsingSmallHull && !force)
		return true;
	SetCollisionBounds(AI_HullSmallMins(m_eHull), AI_HullSmallMaxs(m_eHull));
	m_bUsingSmallHull = true;
	if (VPhysicsGetObject())
		SetupVPhysicsHull();
	return true;
}

bool CAI_BaseNPC::IsHullInsideHullBounds() const
{
	// Starts out equal to the hull, so a solid type other than the two below is reported as
	// fitting.
	Vector mins = AI_HullMins(m_eHull);
	Vector maxs = AI_HullMaxs(m_eHull);
	const Vector& hullMins = AI_HullMins(m_eHull);
	const Vector& hullMaxs = AI_HullMaxs(m_eHull);
	if (GetSolid() == SHAPE_BBOX)
	{
		mins = CollisionProp()->OBBMins();
		maxs = CollisionProp()->OBBMaxs();
	}
	else if (GetSolid() == SHAPE_VPHYSICS)
	{
		Vector worldMins, worldMaxs;
		CollisionProp()->WorldSpaceAABB(&worldMins, &worldMaxs);
		// The box is in world space, so the origin is taken off to compare it with the hull, which
		// is relative to the NPC.
		mins = worldMins - GetAbsOrigin();
		maxs = worldMaxs - GetAbsOrigin();
	}
	// Touching counts as inside: sides at 16 fit a hull of 16, sides at 17 don't.
	return hullMins.x <= mins.x && hullMins.y <= mins.y && hullMins.z <= mins.z && hullMaxs.x >= maxs.x &&
		   hullMaxs.y >= maxs.y && hullMaxs.z >= maxs.z;
}

// --- sleep -------------------------------------------------------------------------------------------

bool CAI_BaseNPC::IsPlayingScene() const
{
	return m_flSceneTime > Now() || IsRunningScriptedScene(const_cast<CAI_BaseNPC*>(this), false);
}

bool CAI_BaseNPC::IsInScriptOrScene() const
{
	// Wider than IsPlayingScene: the script state, the flag the StartScripting input sets and a
	// spawn flag each suffice, even when no scene is running.
	return m_NPCState == NPC_STATE_SCRIPT || m_bInAScript || m_flSceneTime > Now() ||
		   (m_spawnflags & SF_NPC_IN_SCRIPT_OR_SCENE) != 0;
}

void CAI_BaseNPC::UpdateSleepState(bool inPVS)
{
	if (m_SleepState <= AISS_AWAKE)
		return;
	// With more than one client slot there is no single player to wait for, so a sleeper wakes at
	// once. Everything below can count on one player.
	if (g_engineGlobals->maxClients > 1)
	{
		Wake();
		return;
	}
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	if (!player)
	{
		Warning("CAI_BaseNPC::UpdateSleepState called with NULL pLocalPlayer\n");
		return;
	}
	// The radius works for all sleeping states, and 0.1 or less turns it off. Squared distances
	// are compared: a radius of 256 wakes at 65536 or below.
	if (m_flWakeRadius > 0.1f && !(player->GetFlags() & FL_NOTARGET) &&
		(player->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() <= m_flWakeRadius * m_flWakeRadius)
	{
		Wake();
		return;
	}

	if (m_SleepState == AISS_WAITING_FOR_PVS)
	{
		if (inPVS)
			Wake();
		return;
	}
	// The remaining sleeping states wake by the radius above or by an outside call such as the
	// Wake input.
	if (m_SleepState != AISS_WAITING_FOR_THREAT)
		return;
	if (HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
	{
		Wake();
		return;
	}
	if (inPVS)
	{
		// No return follows a sighting; should a sound then match as well, the second Wake finds
		// the NPC awake and does nothing.
		for (int i = 1; i <= g_engineGlobals->maxClients; ++i)
		{
			CBaseEntity* looker = UTIL_PlayerByIndex(i);
			if (looker && !(looker->GetFlags() & FL_NOTARGET) && looker->FVisible(this, 0x4081))
				Wake();
		}
	}
	if (!(GetSoundInterests() & SOUND_DANGER) || (m_spawnflags & SF_NPC_WAIT_TILL_SEEN))
		return;
	// A sleeper senses nothing of its own: the level's sounds are walked for a danger it would hear and see.
	for (int index = CSoundEnt::ActiveList(); index != SOUNDLIST_EMPTY;)
	{
		CSound* sound = CSoundEnt::SoundPointerForIndex(index);
		if (!sound)
			break;
		if ((sound->SoundType() & SOUND_DANGER) && m_pSenses->CanHear(sound) && SoundIsVisible(sound))
		{
			Wake();
			return;
		}
		index = sound->NextSound();
	}
}

void CAI_BaseNPC::Wake(bool fireOutput)
{
	if (m_SleepState == AISS_AWAKE)
		return;
	// Set before the output and the squad walk, so a Wake that comes back to this NPC through
	// either of them stops at the check above.
	m_SleepState = AISS_AWAKE;
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
	if (fireOutput)
		m_OnWake.FireOutput(this, this);
	if (m_bWakeSquad && m_pSquad)
	{
		int it = 0;
		for (CAI_BaseNPC* member = m_pSquad->GetFirstMember(&it); member; member = m_pSquad->GetNextMember(&it))
		{
			// The dead are passed over, so their wake output doesn't fire.
			if (member == this || member->GetLifeState() != LIFESTATE_ALIVE)
				continue;
			// Cleared first, so the member's own wake does not walk the squad again.
			member->m_bWakeSquad = false;
			member->Wake(true);
		}
	}
}

void CAI_BaseNPC::InputWake(InputData&) { Wake(true); }

// --- death and removal -----------------------------------------------------------------------------

void CAI_BaseNPC::CleanupOnDeath(CBaseEntity* culprit, bool fireDeathOutput)
{
	if (m_bDidDeathCleanup)
	{
		DevMsg("Unexpected double-death-cleanup\n");
		return;
	}
	// Set before the rest, so a call that comes back here during the cleanup is turned away, and a
	// later removal doesn't repeat it.
	m_bDidDeathCleanup = true;
	if (m_NPCState == NPC_STATE_SCRIPT)
	{
		if (CAI_ScriptedSequence* cine = GetCine())
			cine->CancelScript();
	}
	ClearHintNode(0.0f);
	if (fireDeathOutput)
		m_OnDeath.FireOutput(culprit, this);
	VacateSquadSlot();
	if (m_pSquad)
	{
		// Killed before it noticed anyone: the squad learns where the culprit was.
		if (m_NPCState == NPC_STATE_IDLE && culprit && m_pEnemies && !m_pEnemies->FindDangerRecord())
			UpdateEnemyMemory(culprit, GetAbsOrigin());
		m_pSquad->RemoveMember(this, true);
		// Dropped once the squad has let go of this NPC, so nothing later reaches the squad
		// through it.
		m_pSquad = nullptr;
	}
	RemoveActorFromScriptedScenes(this, false);
}

void CAI_BaseNPC::UpdateOnRemove()
{
	if (!m_bDidDeathCleanup)
	{
		if (m_NPCState == NPC_STATE_DEAD)
			DevMsg("May not have cleaned up on NPC death\n");
		// An NPC removed without dying still leaves its script, hint node and squad, but there is
		// no culprit and the death output stays silent.
		CleanupOnDeath(nullptr, false);
	}
	BaseClass::UpdateOnRemove();
}

// Gives null when no script is attached or the handle's entity is of another class, so callers
// must check the result.
CAI_ScriptedSequence* CAI_BaseNPC::GetCine() const { return dynamic_cast<CAI_ScriptedSequence*>(m_hCine.Get()); }

// The target must not be null. A route that can't be built leaves the NPC in the idle walk
// schedule with no goal from here, and just a developer warning tells of it.
void CAI_BaseNPC::CreateRouteToEntity(CBaseEntity* target)
{
	const bool flying = GetMoveType() == MOVETYPE_FLY || GetMoveType() == MOVETYPE_FLYGRAVITY;
	AI_NavGoal_t goal(GOALTYPE_PATHCORNER, target->GetAbsOrigin(), flying ? ACT_FLY : ACT_WALK, -1.0f,
					  AIN_CLEAR_PREVIOUS_STATE);
	SetState(NPC_STATE_IDLE);
	SetSchedule(SCHED_IDLE_WALK);
	if (!m_pNavigator->SetGoal(goal))
		DevWarning(2, "Can't Create Route!\n");
}
