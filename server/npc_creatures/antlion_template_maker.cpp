// The antlion spawner: where it places each antlion (sand near a target,
// ahead of a vehicle, or a burrow hint of a group), its refilling pool, the
// orders it hands its live antlions, and the game-wide manager bug bait uses.
#include "server/npc_creatures/antlion_template_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "server/entry/server_clock.h"
#include "shared/entity/saverestore_utlvector.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/npc_creatures/antlion_maker_manager.h"
#include "server/npc_creatures/antlion_repellant.h"
#include "server/npc_creatures/npc_antlion.h"
#include "server/player/player.h"

// A value of 1 draws and labels the search for spawn spots, and 2 prints each change that spawning
// or refilling makes to the pool.
ConVar g_debug_antlionmaker("g_debug_antlionmaker", "0", 0x4000);

CAntlionMakerManager g_AntlionMakerManager;

namespace
{
constexpr unsigned int kAntlionTemplateMakerNpcSolid = 0x0202400B;
constexpr unsigned int kGroundLine = 0x40A1;
constexpr int kContentsWater = 0x20;
constexpr int kCollisionDebris = 1;
constexpr int kCollisionInteractiveDebris = 3;
constexpr int kMoveTypeVPhysics = 6;

} // namespace

// The entries with a key name can be set by the map, the plain ones are only saved. The map's
// "pool_start" goes straight into m_iPool, the running count, so there is no separate record of
// the starting value.
DATA_BEGIN(CAntlionTemplateMaker)
DATA_KEYFIELD(m_strSpawnGroup, FIELD_STRING, "spawngroup")
DATA_KEYFIELD(m_strSpawnTarget, FIELD_STRING, "spawntarget")
DATA_KEYFIELD(m_flSpawnRadius, FIELD_FLOAT, "spawnradius")
DATA_KEYFIELD(m_strFightTarget, FIELD_STRING, "fighttarget")
DATA_KEYFIELD(m_strFollowTarget, FIELD_STRING, "followtarget")
DATA_KEYFIELD(m_bIgnoreBugbait, FIELD_BOOLEAN, "ignorebugbait")
DATA_FIELD(m_nChildMoveState, FIELD_INTEGER)
DATA_FIELD(m_hFightTarget, FIELD_EHANDLE)
DATA_FIELD(m_hProxyTarget, FIELD_EHANDLE)
DATA_FIELD(m_hFollowTarget, FIELD_EHANDLE)
DATA_UTLVECTOR(m_Children, FIELD_EHANDLE)
DATA_KEYFIELD(m_iPool, FIELD_INTEGER, "pool_start")
DATA_KEYFIELD(m_iMaxPool, FIELD_INTEGER, "pool_max")
DATA_KEYFIELD(m_iPoolRegenAmount, FIELD_INTEGER, "pool_regen_amount")
DATA_KEYFIELD(m_flPoolRegenTime, FIELD_FLOAT, "pool_regen_time")
DATA_KEYFIELD(m_flVehicleSpawnDistance, FIELD_FLOAT, "vehicledistance")
DATA_FIELD(m_iSkinCount, FIELD_INTEGER)
DATA_INPUTFUNC(FIELD_STRING, "SetFightTarget", InputSetFightTarget)
DATA_INPUTFUNC(FIELD_STRING, "SetFollowTarget", InputSetFollowTarget)
DATA_INPUTFUNC(FIELD_VOID, "ClearFightTarget", InputClearFightTarget)
DATA_INPUTFUNC(FIELD_VOID, "ClearFollowTarget", InputClearFollowTarget)
DATA_INPUTFUNC(FIELD_FLOAT, "SetSpawnRadius", InputSetSpawnRadius)
DATA_INPUTFUNC(FIELD_INTEGER, "AddToPool", InputAddToPool)
DATA_INPUTFUNC(FIELD_INTEGER, "SetMaxPool", InputSetMaxPool)
DATA_INPUTFUNC(FIELD_INTEGER, "SetPoolRegenAmount", InputSetPoolRegenAmount)
DATA_INPUTFUNC(FIELD_FLOAT, "SetPoolRegenTime", InputSetPoolRegenTime)
DATA_THINKFUNC(PoolRegenThink)
DATA_END()

QV_ENTITY_FACTORY(npc_antlion_template_maker, CAntlionTemplateMaker);

CAntlionTemplateMaker::~CAntlionTemplateMaker() = default;

// Tells whether this class picks the place for each antlion itself. Without the flag and without a
// group, the checks and the spawning are left to the base class.
bool CAntlionTemplateMaker::PlacementMode() const
{
	return (m_spawnflags & SF_ANTLIONMAKER_SPAWN_CLOSE_TO_TARGET) ||
		   (m_strSpawnGroup != STRING_NONE && *STRING(m_strSpawnGroup));
}

// --- pool -----------------------------------------------------------------------------------------------------------

void CAntlionTemplateMaker::Activate()
{
	// Antlions already in the level that belong to this spawner are taken back first, so they
	// count as live children before the base class starts up.
	ReclaimOrphans();
	BaseClass::Activate();
	if (!UsesPool())
		return;
	// A time of zero would have the refill think run again with no delay, so it is raised to a
	// tenth of a second.
	if (m_flPoolRegenTime == 0.0f)
	{
		Warning("%s using pool behavior without a specified pool regen time.\n", GetClassname());
		m_flPoolRegenTime = 0.1f;
	}
	// The refill has a think context of its own, so it runs beside the spawner's main think and
	// can be stopped separately.
	SetThink(&CAntlionTemplateMaker::PoolRegenThink, Now() + m_flPoolRegenTime, "PoolThinkContext");
}

void CAntlionTemplateMaker::PrintPool(const char* what)
{
	if (g_debug_antlionmaker.GetInt() == 2)
		Msg("%s: Pool: %d (max %d) (Regenerating %d every %f)\n", what, m_iPool, m_iMaxPool, m_iPoolRegenAmount,
			m_flPoolRegenTime);
}

void CAntlionTemplateMaker::PoolRegenThink()
{
	if (m_iPool < m_iMaxPool)
	{
		// The refill stays between 0 and the maximum: a pool of 3 with a maximum of 5 and an
		// amount of 4 ends at 5, and an amount of -4 ends at 0.
		m_iPool = std::min(m_iMaxPool, std::max(0, m_iPool + m_iPoolRegenAmount));
		PrintPool("REGENERATED");
	}
	// The think goes on while the pool is full, because later spawns will draw from it again.
	SetNextThink(Now() + m_flPoolRegenTime, "PoolThinkContext");
}

bool CAntlionTemplateMaker::IsUsedUp()
{
	// An empty pool fills again, so a pool spawner is never finished, and SpawnOneNPC does not
	// shut it down.
	if (UsesPool())
		return false;
	return BaseClass::IsUsedUp();
}

bool CAntlionTemplateMaker::CanSpawnChild()
{
	if (!PlacementMode())
		return CanMakeNPC(false);
	// The limit has three meanings: 0 forbids spawning, a negative number sets no limit, and a
	// positive one must be above the number of live children. With a limit of 3, a fourth antlion
	// waits until one is released.
	if (m_nMaxLiveChildren == 0)
		return false;
	const bool room = m_nMaxLiveChildren < 1 || m_nLiveChildren < m_nMaxLiveChildren;
	return room && (!UsesPool() || m_iPool > 0);
}

// --- making an antlion ----------------------------------------------------------------------------------------------

void CAntlionTemplateMaker::ClearSpawnBox(const Vector& spot, const Vector& mins, const Vector& maxs)
{
	CBaseEntity* list[100];
	// The box reaches from 96 units under the spot to the top of the hull, so props lying below
	// the spot are caught too. At most 100 entities are looked at.
	const int count =
		UTIL_EntitiesInBox(list, 100, spot + Vector(mins.x, mins.y, -96.0f), spot + maxs, 0);
	// Props are thrown towards a point 128 units over the spot, which makes those beneath it fly
	// upwards.
	const Vector above = spot + Vector(0, 0, 128);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		if (!entity || entity->GetMoveType() != kMoveTypeVPhysics)
			continue;
		const int group = entity->GetCollisionGroup();
		// Loose debris is left lying; only props outside these two groups are pushed.
		if (group == kCollisionDebris || group == kCollisionInteractiveDebris)
			continue;
		IPhysicsObject* physics = entity->VPhysicsGetObject();
		if (!physics)
			continue;
		// A prop centred exactly on the point gets no push of its own: there is no way to it.
		Vector push = above - entity->WorldSpaceCenter();
		const float length = push.Length();
		// Each push has the same length of 800, however far the prop is: one 64 units below the
		// point gets a factor of 12.5. The test for zero avoids a division by zero.
		push = length > 0.0f ? push * (800.0f / length) : Vector(0, 0, 0);
		const Vector spin = EngineRandomVector(Vector(-180.0f, -180.0f, -360.0f), Vector(180.0f, 180.0f, 360.0f));
		physics->AddVelocity(&push, &spin);
	}
}

// Picks a spot, makes the child there, hands it its orders and then books it against the pool or
// the count. The spot is settled before anything is created, so a failed search leaves nothing to
// tidy up and costs nothing.
void CAntlionTemplateMaker::SpawnOneNPC()
{
	if (!PlacementMode())
	{
		BaseClass::SpawnOneNPC();
		return;
	}
	if (!CanSpawnChild())
		return;

	// The spawner's own position stands in when no target is named or found.
	Vector targetPoint = GetAbsOrigin();
	CBaseEntity* target = m_strSpawnTarget != STRING_NONE && *STRING(m_strSpawnTarget)
							  ? gEntList.FindEntityByName(nullptr, m_strSpawnTarget, nullptr, this)
							  : nullptr;
	// The search is made around where the target should be in 1.5 seconds, so that a moving target
	// runs towards the antlion.
	if (target)
		targetPoint = UTIL_PredictedPosition(target, 1.5f);

	Vector spot;
	CAI_Hint* hint = nullptr;
	if (m_spawnflags & SF_ANTLIONMAKER_SPAWN_CLOSE_TO_TARGET)
	{
		spot = targetPoint;
		// This mode needs a target. Without one the search fails at once and nothing is spawned.
		if (!SearchSpotNearTarget(spot, m_flSpawnRadius, target))
			return;
	}
	else
	{
		hint = SearchSpawnHint(targetPoint, m_flSpawnRadius, m_strSpawnGroup,
							   (m_spawnflags & SF_ANTLIONMAKER_RANDOM_SPAWN_NODE) != 0);
		if (!hint)
			return;
		spot = hint->GetPosition(HULL_MEDIUM);
		const Vector mins = AI_HullMins(HULL_MEDIUM);
		const Vector maxs = AI_HullMaxs(HULL_MEDIUM);
		TraceResult room;
		// The hull is moved by a single unit just to learn whether it starts inside something
		// solid. If it does, this round is given up and the hint is not locked.
		UTIL_TraceHull(spot, spot + Vector(0, 0, 1), mins, maxs, kAntlionTemplateMakerNpcSolid, nullptr, 0, &room);
		if (room.startsolid || room.allsolid)
			return;
		// Loose props are thrown aside only after the spot has passed the test.
		ClearSpawnBox(spot, mins, maxs);
	}
	// The predicted point has served the search. The child should face where the target is now.
	if (target)
		targetPoint = target->GetAbsOrigin();

	CAI_BaseNPC* child = CreateFromTemplate();
	if (!child)
		return;
	if (hint)
	{
		// The lock names the child as holder, and the unlock that follows is given a delay of 2
		// seconds, so the next spawn finds the point taken for a while.
		hint->Lock(child);
		hint->Unlock(2.0f);
	}
	m_OnSpawnNPC.Set(EHANDLE(child), child, this);
	child->AddSpawnFlags(SF_NPC_MAKER_CHILD_FALL_TO_GROUND);
	BeforeChildSpawn(child);
	DispatchSpawn(child);
	// The child is moved to its spot after DispatchSpawn but before Activate, so it is activated
	// where it will stand. Only the yaw is set, which keeps it upright.
	child->SetAbsOrigin(spot);
	child->SetAbsAngles(QAngle(0.0f, UTIL_VecToYaw(targetPoint - spot), 0.0f));
	child->Activate();

	// The skins go round through 0 to 3: after 3 comes 0 again.
	m_iSkinCount = (m_iSkinCount + 1) % 4;
	child->SetSkin(m_iSkinCount);

	// The orders are given before the child is adopted, so it gets them here and not through
	// RefreshChildOrders.
	AfterChildSpawn(child);
	if (auto* antlion = dynamic_cast<CNPC_Antlion*>(child))
		AdoptChild(antlion);

	// An infinite spawner draws on neither the pool nor the count.
	if (IsInfinite())
		return;
	if (UsesPool())
	{
		--m_iPool;
		PrintPool("SPAWNED");
	}
	else
	{
		--m_nMaxNumNPCs;
	}
	// Only a spawner with a fixed count can get past this test, since IsUsedUp is false for one
	// with a pool.
	if (IsUsedUp())
	{
		m_OnAllSpawned.FireOutput(this, this);
		SetThink(nullptr);
		SetUse(nullptr);
	}
}

void CAntlionTemplateMaker::AfterChildSpawn(CAI_BaseNPC* child)
{
	auto* antlion = dynamic_cast<CNPC_Antlion*>(child);
	// A template may make something other than an antlion. It gets the base class's treatment and
	// none of the orders.
	if (!antlion)
	{
		if (child)
			BaseClass::AfterChildSpawn(child);
		return;
	}
	// A child that starts burrowed is used by its spawner right away, so it does not have to wait
	// for another entity to do it.
	if (antlion->m_bStartBurrowed)
		antlion->BurrowUse(this, this, USEMODE_ON, 0.0f);

	if (CBaseEntity* follow = ResolveFollowTarget())
	{
		antlion->SetFollowTarget(follow);
	}
	else if (m_strFollowTarget != STRING_NONE && *STRING(m_strFollowTarget))
	{
		// The named entity may not have existed earlier, so the name is looked up again for each
		// child until it is found.
		LookUpFollowTarget();
		if (!ResolveFightTarget())
		{
			m_nChildMoveState = ANTLION_MOVE_FOLLOW;
			if (CBaseEntity* found = ResolveFollowTarget())
				antlion->SetFollowTarget(found);
		}
	}
	// This comes after the follow part and so overrides its state. If both names are first found
	// here, the child holds both targets but starts in the fight state, and may turn to following
	// later.
	if (!ResolveFightTarget() && m_strFightTarget != STRING_NONE && *STRING(m_strFightTarget))
	{
		LookUpFightTarget();
		m_nChildMoveState = ANTLION_MOVE_FIGHT_TO_GOAL;
	}
	if (CBaseEntity* fight = ResolveFightTarget())
		antlion->SetFightTarget(fight);

	// The state must come last, because SetMoveState reads the follow target that was set above.
	antlion->SetMoveState(m_nChildMoveState);
	// The name lets ReclaimOrphans recognise the antlion later, when it has no owner.
	antlion->m_strParentSpawner = GetEntityName();
	BaseClass::AfterChildSpawn(child);
}

// --- the children ---------------------------------------------------------------------------------------------------

void CAntlionTemplateMaker::AdoptChild(CNPC_Antlion* antlion)
{
	// Nothing here looks for duplicates. The callers pass a child that was just made or an antlion
	// that has no owner.
	m_Children.AddToTail(EHANDLE(antlion));
	// The live count is always taken from the list and not stepped up or down, so the two cannot
	// drift apart.
	m_nLiveChildren = m_Children.Count();
	antlion->SetOwnerEntity(this);
}

void CAntlionTemplateMaker::ReleaseChild(CNPC_Antlion* antlion)
{
	// Find gives a negative index for an antlion that is not listed, and then nothing is removed.
	const int index = m_Children.Find(EHANDLE(antlion));
	if (index >= 0)
		m_Children.Remove(index);
	m_nLiveChildren = m_Children.Count();
}

void CAntlionTemplateMaker::DeathNotice(CBaseEntity* victim)
{
	auto* antlion = dynamic_cast<CNPC_Antlion*>(victim);
	if (!antlion)
		return;
	ReleaseChild(antlion);
	if ((!IsInfinite() && IsUsedUp()) || (UsesPool() && m_iPool == 0))
		m_OnAllSpawnedDead.FireOutput(this, this);
}

// Adopts living antlions that have no owner but carry this spawner's name, which is compared
// without regard to case. An antlion that has an owner is left to it.
void CAntlionTemplateMaker::ReclaimOrphans()
{
	const char* own = GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "";
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "npc_antlion"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "npc_antlion"))
	{
		auto* antlion = dynamic_cast<CNPC_Antlion*>(entity);
		if (!antlion || antlion->GetOwnerEntity() || antlion->GetLifeState() != LIFESTATE_ALIVE)
			continue;
		const char* parent = antlion->m_strParentSpawner != STRING_NONE ? STRING(antlion->m_strParentSpawner) : "";
		if (Q_strcasecmp(parent, own) == 0)
			AdoptChild(antlion);
	}
}

// Hands the spawner's present orders to each living child and drops handles whose antlion is gone.
// Whoever changes a target or the state has to call this, or the live children keep their old
// orders.
void CAntlionTemplateMaker::RefreshChildOrders()
{
	for (int i = 0; i < m_Children.Count();)
	{
		CBaseEntity* entity = m_Children[i].Get();
		if (!entity)
		{
			// The index stays put after a removal, because the next entry moves down into this
			// place. If the second of three is gone, the third is looked at next, at index 1.
			m_Children.Remove(i);
			continue;
		}
		// AdoptChild takes nothing but antlions, so the type needs no check here.
		auto* antlion = static_cast<CNPC_Antlion*>(entity);
		// A dead antlion that still exists keeps its place but gets no orders; DeathNotice is what
		// takes it off.
		if (antlion->GetLifeState() == LIFESTATE_ALIVE)
		{
			antlion->SetFightTarget(ResolveFightTarget());
			antlion->SetFollowTarget(m_hFollowTarget.Get());
			antlion->SetMoveState(m_nChildMoveState);
		}
		++i;
	}
	m_nLiveChildren = m_Children.Count();
}

// A real fight target wins over the bug bait's proxy. The proxy answers only when the real one is
// missing or about to be deleted.
CBaseEntity* CAntlionTemplateMaker::ResolveFightTarget()
{
	CBaseEntity* fight = m_hFightTarget.Get();
	if (fight && !fight->IsMarkedForDeletion())
		return fight;
	return m_hProxyTarget.Get();
}

CBaseEntity* CAntlionTemplateMaker::ResolveFollowTarget() { return m_hFollowTarget.Get(); }

void CAntlionTemplateMaker::LookUpFightTarget()
{
	// A failed search keeps the handle as it was.
	if (CBaseEntity* found = gEntList.FindEntityByName(nullptr, m_strFightTarget, nullptr, this))
		m_hFightTarget = found;
}

void CAntlionTemplateMaker::LookUpFollowTarget()
{
	if (CBaseEntity* found = gEntList.FindEntityByName(nullptr, m_strFollowTarget, nullptr, this))
		m_hFollowTarget = found;
}

void CAntlionTemplateMaker::PlaceFightProxy(const Vector& position)
{
	// One proxy serves all the bait and is merely moved, so children already sent to it head for
	// the new place. It is made on first use, and again if it has been deleted.
	if (!m_hProxyTarget.Get())
		m_hProxyTarget = CreateEntityByName("info_target");
	if (CBaseEntity* proxy = m_hProxyTarget.Get())
		UTIL_SetOrigin(proxy, position);
}

// --- where to put it ------------------------------------------------------------------------------------------------

CAI_Hint* CAntlionTemplateMaker::SearchSpawnHint(const Vector& position, float radius, string_t group, bool random)
{
	CHintCriteria criteria;
	// A hint must belong to the group, be a burrow point and lie within the radius of the given
	// position. If none does, the caller spawns nothing this time.
	criteria.SetGroup(group);
	criteria.SetHintType(HINT_ANTLION_BURROW_POINT);
	criteria.SetFlags(random ? bits_HINT_NODE_RANDOM : bits_HINT_NODE_NEAREST);
	if (m_spawnflags & SF_ANTLIONMAKER_SPAWN_CLOSE_TO_TARGET_HIDDEN)
		criteria.SetFlags(bits_HINT_NODE_NOT_VISIBLE_TO_PLAYER);
	criteria.AddIncludePosition(position, radius);
	if (random)
		return CAI_HintManager::FindHintRandom(nullptr, position, criteria);
	return CAI_HintManager::FindHint(position, criteria);
}

bool CAntlionTemplateMaker::SearchSpotNearTarget(Vector& spot, float radius, CBaseEntity* target)
{
	if (!target)
		return false;
	if (CBasePlayer* player = ToBasePlayer(target))
	{
		// A player in a vehicle would soon leave a spot near him behind, so the search moves ahead
		// of the vehicle.
		if (CBaseEntity* vehicle = player->GetVehicleEntity())
			return SearchSpotAheadOfVehicle(spot, radius, vehicle);
	}
	return SearchSpotOnFoot(spot, radius, target);
}

bool CAntlionTemplateMaker::SearchSpotOnFoot(Vector& spot, float radius, CBaseEntity* target)
{
	Vector candidate = target->GetAbsOrigin();
	for (int attempt = 0; attempt < 10; ++attempt)
	{
		const float x = EngineRandomFloat(-radius, radius);
		const float y = EngineRandomFloat(-radius, radius);
		// The offsets add up: each try starts where the last one ended and 96 units higher, so the
		// tenth is 960 units over the target. The offsets are drawn from a square and not a
		// circle.
		candidate += Vector(x, y, 96.0f);
		// The test gets a copy, because it rewrites its argument when the spot is usable.
		Vector tried = candidate;
		if (IsSpawnSpotUsable(tried, target))
		{
			spot = tried;
			return true;
		}
	}
	return false;
}

bool CAntlionTemplateMaker::SearchSpotAheadOfVehicle(Vector& spot, float radius, CBaseEntity* vehicle)
{
	Vector candidate = vehicle->GetAbsOrigin() + Vector(0, 0, 96);
	CBaseEntity* driver = nullptr;
	// If the local player drives this vehicle, he is passed on as the target, which turns on the
	// line-of-sight part of the test. Otherwise the vehicle itself is passed, and that part is
	// skipped.
	if (CBasePlayer* local = UTIL_GetLocalPlayer())
		driver = local->GetVehicleEntity() == vehicle ? local : nullptr;
	for (int attempt = 0; attempt < 10; ++attempt)
	{
		Vector forward, right;
		vehicle->GetVectors(&forward, &right, nullptr);
		// The lead grows with speed: at 600 units a second and a distance factor of 1.5 it is 900
		// to 1350 units. For a vehicle standing still it is 0, and only the sideways shift
		// remains.
		const float ahead = vehicle->GetSmoothedVelocity().Length() * m_flVehicleSpawnDistance * EngineRandomFloat(1.0f, 1.5f);
		candidate += forward * ahead + right * EngineRandomFloat(-radius, radius);
		Vector tried = candidate;
		if (IsSpawnSpotUsable(tried, driver ? driver : vehicle))
		{
			spot = tried;
			return true;
		}
	}
	return false;
}

// Takes a point in the air and looks for ground under it, then checks the surface, the repellants,
// the room for a hull and, for a player, the line of sight. The point is changed only when the
// result is true.
bool CAntlionTemplateMaker::IsSpawnSpotUsable(Vector& spot, CBaseEntity* target)
{
	const bool debug = g_debug_antlionmaker.GetInt() == 1;
	TraceResult ground;
	UTIL_TraceLine(spot, spot - Vector(0, 0, 1024), kGroundLine, nullptr, 0, &ground);
	if (debug)
		DebugOverlay_Line(spot, ground.endpos, 0, 255, 0, false, 5.0f);
	// A fraction of 1 means no ground within 1024 units. Water is refused as well.
	if (ground.fraction == 1.0f || (ground.contents & kContentsWater))
		return false;
	const char material = SurfaceGameMaterial(ground);
	// A surface that reports no material passes; one that does must be 'N'.
	if (material)
	{
		if (debug)
		{
			char text[32];
			snprintf(text, sizeof(text), "Material %c", material);
			DebugOverlay_Text(spot, text, 5.0f);
		}
		if (material != 'N')
			return false;
	}
	// The repellants are asked about the ground point itself, not about the raised spot that is
	// returned.
	if (!CAntlionRepellant::IsPositionRepellantFree(ground.endpos))
		return false;

	const Vector mins = AI_HullMins(HULL_MEDIUM);
	const Vector maxs = AI_HullMaxs(HULL_MEDIUM);
	TraceResult room;
	UTIL_TraceHull(ground.endpos, ground.endpos + Vector(0, 0, 5), mins, maxs, kAntlionTemplateMakerNpcSolid, nullptr, 0, &room);
	// Anything the hull touches while rising 5 units rules the spot out.
	if (room.fraction < 1.0f || room.startsolid)
	{
		if (debug)
			DebugOverlay_Box(ground.endpos, mins, maxs, 255, 0, 0, 128, 5.0f);
		return false;
	}
	if (debug)
		DebugOverlay_Box(ground.endpos, mins, maxs, 0, 255, 0, 128, 5.0f);

	if (CBasePlayer* player = ToBasePlayer(target))
	{
		const Vector eyes = player->GetAbsOrigin() + player->GetViewOffset();
		// The player and his vehicle are skipped, so that his own car does not count as being in
		// the way.
		CTraceFilterSkipTwoEntities filter(player, player->GetVehicleEntity(), 0);
		TraceResult sight;
		UTIL_TraceLine(eyes, ground.endpos + Vector(0, 0, maxs.z), kGroundLine, &filter, &sight);
		// Only a 'D' surface between the eyes and the top of the hull refuses the spot. Other
		// obstacles do not, so a spot out of the player's sight can still be used.
		if (sight.fraction < 1.0f && SurfaceGameMaterial(sight) == 'D')
		{
			if (debug)
				DebugOverlay_Line(eyes, sight.endpos, 255, 0, 0, false, 5.0f);
			return false;
		}
		if (debug)
			DebugOverlay_Line(eyes, sight.endpos, 0, 255, 0, false, 5.0f);
	}
	// The sweep was clear and ended 5 units up, so the result is 10 units above the ground. The
	// child was given a flag to fall to the ground and makes up the difference.
	spot = room.endpos + Vector(0, 0, 5);
	return true;
}

// --- inputs ---------------------------------------------------------------------------------------------------------

void CAntlionTemplateMaker::InputSetFightTarget(InputData& data)
{
	// The name is kept even when nothing matches it now, so that AfterChildSpawn can search again
	// when it has no fight target.
	m_strFightTarget = data.value.StringID();
	if (CBaseEntity* found = gEntList.FindEntityByName(nullptr, m_strFightTarget, data.pActivator, this))
		m_hFightTarget = found;
	m_nChildMoveState = ANTLION_MOVE_FIGHT_TO_GOAL;
	// The refresh comes after the target and the state are set, since it copies both to the live
	// children.
	RefreshChildOrders();
}

void CAntlionTemplateMaker::InputSetFollowTarget(InputData& data)
{
	m_strFollowTarget = data.value.StringID();
	if (CBaseEntity* found = gEntList.FindEntityByName(nullptr, m_strFollowTarget, data.pActivator, this))
		m_hFollowTarget = found;
	m_nChildMoveState = ANTLION_MOVE_FOLLOW;
	RefreshChildOrders();
}

void CAntlionTemplateMaker::InputClearFightTarget(InputData&)
{
	m_hFightTarget = nullptr;
	// Clearing one kind of target switches the children to the other kind of order;
	// InputClearFollowTarget does the reverse.
	m_nChildMoveState = ANTLION_MOVE_FOLLOW;
	RefreshChildOrders();
}

void CAntlionTemplateMaker::InputClearFollowTarget(InputData&)
{
	m_hFollowTarget = nullptr;
	m_nChildMoveState = ANTLION_MOVE_FIGHT_TO_GOAL;
	RefreshChildOrders();
}

void CAntlionTemplateMaker::InputSetSpawnRadius(InputData& data) { m_flSpawnRadius = data.value.Float(); }

void CAntlionTemplateMaker::InputAddToPool(InputData& data)
{
	// The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
	// With a pool of 4 and a maximum of 10, adding 20 gives 10 and adding -9 gives 0.
	m_iPool = std::clamp(m_iPool + data.value.Int(), 0, std::max(0, m_iMaxPool));
}

void CAntlionTemplateMaker::InputSetMaxPool(InputData& data)
{
	m_iMaxPool = data.value.Int();
	// Lowering the maximum cuts down a pool that is now too full.
	if (m_iPool > m_iMaxPool)
		m_iPool = m_iMaxPool;
	// A maximum of 0 also stops the refill think; the main think is not touched.
	if (m_iMaxPool == 0)
		SetThink(nullptr, 0.0f, "PoolThinkContext");
}

void CAntlionTemplateMaker::InputSetPoolRegenAmount(InputData& data) { m_iPoolRegenAmount = data.value.Int(); }
// A refill already scheduled keeps its time. The new interval counts from the one after it.
void CAntlionTemplateMaker::InputSetPoolRegenTime(InputData& data) { m_flPoolRegenTime = data.value.Float(); }

// --- the manager ----------------------------------------------------------------------------------------------------

void CAntlionMakerManager::LevelInitPostEntity()
{
	// The list is emptied first, so spawners of an earlier level cannot remain on it.
	m_Makers.clear();
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "npc_antlion_template_maker"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "npc_antlion_template_maker"))
		m_Makers.push_back(EHANDLE(entity));
}

void CAntlionMakerManager::SendAllToFightPosition(const Vector& position)
{
	for (const EHANDLE& handle : m_Makers)
	{
		// A spawner deleted during the level leaves a null handle here and is passed over.
		auto* maker = dynamic_cast<CAntlionTemplateMaker*>(handle.Get());
		if (!maker || maker->m_bIgnoreBugbait)
			continue;
		maker->PlaceFightProxy(position);
		// Dropping the real target lets ResolveFightTarget fall through to the proxy that was just
		// placed. If it stayed, the children would be sent there instead of to the bait.
		maker->m_hFightTarget = nullptr;
		maker->m_nChildMoveState = ANTLION_MOVE_FIGHT_TO_GOAL;
		maker->RefreshChildOrders();
	}
}

void CAntlionMakerManager::SendAllToFollow(CBaseEntity* entity)
{
	for (const EHANDLE& handle : m_Makers)
	{
		auto* maker = dynamic_cast<CAntlionTemplateMaker*>(handle.Get());
		if (!maker || maker->m_bIgnoreBugbait)
			continue;
		// The fight target is kept, but the follow state decides what the children do first.
		maker->m_hFollowTarget = entity;
		maker->m_nChildMoveState = ANTLION_MOVE_FOLLOW;
		maker->RefreshChildOrders();
	}
}
