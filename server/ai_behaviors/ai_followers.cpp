// The follower registry: which followers an entity has, in which formation,
// and which slot of it each holds.
#include <algorithm>
#include <cfloat>

#include "brodel1/math/mathlib.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/entry/engine_interfaces.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "shared/entry/gamesystem.h"

namespace
{
// The table's size and the upper bound in ClampFormation both come from this, so a new row needs
// it raised.
constexpr int NUM_FORMATIONS = 6;

// The offset is zero for each slot built here. Slots therefore differ in priority, distance and
// tolerance, not in direction, and ComputeFollowGoal aims at the followed entity's centre.
constexpr AI_FormationSlot_t Slot(int priority, float rangeMin, float rangeMax, float tolerance)
{
	return {priority, Vector(0, 0, 0), rangeMin, rangeMax, tolerance};
}

// Every row of a formation whose slots are all alike.
#define QV_SLOTS4(s) s, s, s, s
#define QV_SLOTS16(s) QV_SLOTS4(s), QV_SLOTS4(s), QV_SLOTS4(s), QV_SLOTS4(s)

// Rows are addressed by index, and that index is saved as the "formation" field of
// AI_FollowParams_t, so reordering rows would change what a saved number selects. The second value
// is the number of slots in use: "Antlion" fills 16 entries but uses the first 10.
const AI_FormationDef_t g_formations[NUM_FORMATIONS] = {
	{"Simple", 16, 168, 36, 60, 190, 300, 300, 300, {QV_SLOTS16(Slot(1, 96, 120, 128))}},
	{"Wide", 16, 168, 72, 60, 190, 600, 600, 600, {QV_SLOTS16(Slot(1, 120, 240, 128))}},
	{"Antlion", 10, 168, 36, 60, 190, 1024, 1024, 1024, {QV_SLOTS16(Slot(1, 150, 250, 128))}},
	{"Commander",
	 4,
	 168,
	 6,
	 60,
	 12,
	 300,
	 300,
	 300,
	 {Slot(2, 18.395f, 18.395f, 48), Slot(1, 18.395f, 18.395f, 48), Slot(1, 18.395f, 18.395f, 48),
	  Slot(1, 18.395f, 18.395f, 48)}},
	{"Tight", 4, 48, 6, 60, 12, 300, 32, 32, {QV_SLOTS4(Slot(1, 0, 0, 48))}},
	{"Medium", 16, 168, 36, 60, 190, 300, 300, 300, {QV_SLOTS16(Slot(1, 156, 156, 128))}},
};

#undef QV_SLOTS16
#undef QV_SLOTS4

// A rangeMax of 0 means a fixed distance, as in "Tight", which gives 0. "Wide" draws between 120
// and 240, and without a random source the result is rangeMin.
float DrawRange(const AI_FormationSlot_t& slot)
{
	if (slot.rangeMax == 0.0f)
		return slot.rangeMin;
	return enginerandom ? enginerandom->RandomFloat(slot.rangeMin, slot.rangeMax) : slot.rangeMin;
}

// Any number selects some row: -1 becomes 0 and 9 becomes 5.
int ClampFormation(int index) { return std::clamp(index, 0, NUM_FORMATIONS - 1); }

// Followers outlive no level: whatever a level left registered goes with it.
class CFollowerRegistryReset final : public CAutoGameSystem
{
public:
	void LevelShutdownPostEntity() override { CAI_FollowerRegistry::DestroyAllGroups(); }
};
CFollowerRegistryReset g_FollowerRegistryReset;
} // namespace

// Owns its groups, and each group owns its entries; DestroyGroup deletes both. The order carries
// no meaning, since new groups go to the front and a removed one is replaced by the last.
std::vector<AI_FollowerGroup_t*> CAI_FollowerRegistry::s_groups;

DATA_BEGIN_PLAIN(AI_FollowParams_t)
DATA_FIELD(formation, FIELD_INTEGER)
DATA_END()

DATA_BEGIN_PLAIN(AI_FollowNavInfo_t)
DATA_FIELD(position, FIELD_POSITION_VECTOR)
DATA_FIELD(range, FIELD_FLOAT)
DATA_FIELD(tolerance, FIELD_FLOAT)
DATA_FIELD(followPointTolerance, FIELD_FLOAT)
DATA_FIELD(targetMoveTolerance, FIELD_FLOAT)
DATA_FIELD(repathOnRouteTolerance, FIELD_FLOAT)
DATA_FIELD(walkTolerance, FIELD_FLOAT)
DATA_FIELD(coverTolerance, FIELD_FLOAT)
DATA_FIELD(enemyLOSTolerance, FIELD_FLOAT)
DATA_FIELD(chaseEnemyTolerance, FIELD_FLOAT)
DATA_END()

const AI_FormationDef_t* CAI_FollowerRegistry::Formation(int index) { return &g_formations[ClampFormation(index)]; }

int CAI_FollowerRegistry::NumGroups() { return static_cast<int>(s_groups.size()); }

AI_FollowerGroup_t* CAI_FollowerRegistry::LookupGroup(CBaseEntity* followed)
{
	for (AI_FollowerGroup_t* group : s_groups)
	{
		if (group->hFollowedEnt.Get() == followed)
			return group;
	}
	return nullptr;
}

// The formation counts just when the group is made. A later follower who asks for another one
// joins the group as it is; SwitchFormation is the way to change it.
AI_FollowerGroup_t* CAI_FollowerRegistry::LookupOrCreateGroup(CBaseEntity* followed, int formation)
{
	if (AI_FollowerGroup_t* group = LookupGroup(followed))
		return group;
	auto* group = new AI_FollowerGroup_t;
	group->pFormation = Formation(formation);
	group->slotUsage.assign(group->pFormation->nSlots, false);
	group->hFollowedEnt = followed;
	s_groups.insert(s_groups.begin(), group);
	return group;
}

AI_FollowerGroup_t* CAI_FollowerRegistry::GroupOfNPC(CAI_BaseNPC* npc)
{
	for (AI_FollowerGroup_t* group : s_groups)
	{
		for (const AI_FollowerEntry_t* entry : group->followers)
		{
			if (entry->hFollower.Get() == npc)
				return group;
		}
	}
	return nullptr;
}

int CAI_FollowerRegistry::GroupSizeOfNPC(CAI_BaseNPC* npc)
{
	const AI_FollowerGroup_t* group = GroupOfNPC(npc);
	return group ? static_cast<int>(group->followers.size()) : 0;
}

// The comparison is strict, so equal priorities go to the lowest index. "Commander", with
// priorities 2, 1, 1, 1, fills from 0 to 3. The result is -1 when all slots are taken.
int CAI_FollowerRegistry::BestFreeSlot(const AI_FollowerGroup_t* group)
{
	int best = -1;
	for (int i = 0; i < group->pFormation->nSlots; ++i)
	{
		if (!group->slotUsage[i] && (best == -1 || group->pFormation->slots[i].priority > group->pFormation->slots[best].priority))
			best = i;
	}
	return best;
}

// Marks the new slot as used but doesn't free the old one; a caller that moves an entry must do
// that first. The range is drawn anew on each call, so a follower's distance can change with its
// slot.
void CAI_FollowerRegistry::SetSlot(AI_FollowerEntry_t* entry, int slot)
{
	const AI_FormationSlot_t& def = entry->pGroup->pFormation->slots[slot];
	entry->slot = slot;
	entry->navInfo.position = def.offset;
	entry->navInfo.range = DrawRange(def);
	entry->navInfo.tolerance = def.tolerance;
	entry->pGroup->slotUsage[slot] = true;
}

AI_FollowerEntry_t* CAI_FollowerRegistry::RegisterFollower(CBaseEntity* followed, CAI_BaseNPC* follower, int formation)
{
	AI_FollowerGroup_t* group = LookupOrCreateGroup(followed, formation);
	const int slot = BestFreeSlot(group);
	// Null tells the caller that the formation is full, for example at the eleventh follower of an
	// "Antlion" group.
	if (slot == -1)
		return nullptr;
	auto* entry = new AI_FollowerEntry_t;
	entry->hFollower = follower;
	// Has to be set before SetSlot, which reaches the formation and the usage flags through it.
	entry->pGroup = group;
	group->followers.push_back(entry);
	SetSlot(entry, slot);
	return entry;
}

// Deletes the entry, so the caller's pointer is dead afterwards. The last follower takes the group
// with it; otherwise the freed slot may be worth a move for someone who stays.
void CAI_FollowerRegistry::UnregisterFollower(AI_FollowerEntry_t* entry)
{
	if (!entry || !entry->pGroup)
		return;
	AI_FollowerGroup_t* group = entry->pGroup;
	// An entry can be without a slot: after 16 followers switch from "Simple" to "Tight", 12 of
	// them hold -1.
	if (entry->slot >= 0 && entry->slot < static_cast<int>(group->slotUsage.size()))
		group->slotUsage[entry->slot] = false;
	group->followers.erase(std::remove(group->followers.begin(), group->followers.end(), entry),
						   group->followers.end());
	delete entry;
	if (group->followers.empty())
		DestroyGroup(group);
	else if (group->hFollowedEnt.Get())
		ReassignSlots(group);
}

// Distance and tolerance are the follower's own, while the remaining tolerances are shared by the
// formation. On false, out is left untouched.
bool CAI_FollowerRegistry::ComputeFollowGoal(const AI_FollowerEntry_t* entry, AI_FollowNavInfo_t* out)
{
	if (!entry || !entry->pGroup)
		return false;
	CBaseEntity* followed = entry->pGroup->hFollowedEnt.Get();
	if (!followed)
		return false;
	const Vector centre = followed->WorldSpaceCenter();
	const Vector& offset = entry->navInfo.position;
	if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f)
	{
		Vector rotated;
		// Offsets are relative to the followed entity's facing, so they turn with its yaw; pitch
		// and roll are ignored.
		VectorRotateYaw(offset, followed->GetAbsAngles().y, rotated);
		out->position = centre + rotated;
	}
	else
	{
		out->position = centre;
	}
	const AI_FormationDef_t* formation = entry->pGroup->pFormation;
	out->range = entry->navInfo.range;
	out->tolerance = entry->navInfo.tolerance;
	out->followPointTolerance = formation->followPointTolerance;
	out->targetMoveTolerance = formation->targetMoveTolerance;
	out->repathOnRouteTolerance = formation->repathOnRouteTolerance;
	out->walkTolerance = formation->walkTolerance;
	out->coverTolerance = formation->coverTolerance;
	out->enemyLOSTolerance = formation->enemyLOSTolerance;
	out->chaseEnemyTolerance = formation->chaseEnemyTolerance;
	return true;
}

// Gives the best free slot to the nearest follower who would gain by it, and repeats. If the
// holder of "Commander" slot 0 leaves, the nearest of the others moves from priority 1 to 2. The
// slot it frees has priority 1, which improves nothing for the rest, so the loop ends.
bool CAI_FollowerRegistry::ReassignSlots(AI_FollowerGroup_t* group)
{
	bool moved = false;
	std::vector<AI_FollowerEntry_t*> placed;
	CBaseEntity* followed = group->hFollowedEnt.Get();
	const Vector origin = followed ? followed->GetAbsOrigin() : Vector(0, 0, 0);
	for (int slot = BestFreeSlot(group); slot != -1 && placed.size() < group->followers.size();
		 slot = BestFreeSlot(group))
	{
		const AI_FormationSlot_t& def = group->pFormation->slots[slot];
		const Vector where = origin + def.offset;
		AI_FollowerEntry_t* best = nullptr;
		float bestDistSqr = FLT_MAX;
		for (AI_FollowerEntry_t* entry : group->followers)
		{
			// A follower moves at most once per call, which also bounds the loop.
			if (std::find(placed.begin(), placed.end(), entry) != placed.end())
				continue;
			// Moves go strictly upward in priority, so followers don't trade equal slots. One
			// without a slot accepts any.
			if (entry->slot != -1 && group->pFormation->slots[entry->slot].priority >= def.priority)
				continue;
			CBaseEntity* npc = entry->hFollower.Get();
			const float distSqr = npc ? (npc->GetAbsOrigin() - where).LengthSqr() : FLT_MAX;
			// The test for no best yet lets a follower whose NPC is gone be taken at distance
			// FLT_MAX when nobody else qualifies.
			if (!best || distSqr < bestDistSqr)
			{
				best = entry;
				bestDistSqr = distSqr;
			}
		}
		if (!best)
			break;
		if (best->slot != -1)
			group->slotUsage[best->slot] = false;
		SetSlot(best, slot);
		placed.push_back(best);
		moved = true;
	}
	return moved;
}

// Changes the whole group, not just the entry passed in. Asking for the current formation does
// nothing, so no range is redrawn.
void CAI_FollowerRegistry::SwitchFormation(AI_FollowerEntry_t* entry, int formation)
{
	if (!entry || !entry->pGroup)
		return;
	AI_FollowerGroup_t* group = entry->pGroup;
	const AI_FormationDef_t* def = Formation(formation);
	if (group->pFormation == def)
		return;
	for (AI_FollowerEntry_t* follower : group->followers)
	{
		// Must happen before the formation changes: ReassignSlots uses the old number as an index,
		// and slot 12 of "Simple" doesn't exist in "Tight".
		follower->slot = -1;
		auto* npc = dynamic_cast<CAI_BaseNPC*>(follower->hFollower.Get());
		if (CAI_FollowBehavior* behavior = FindFollowBehavior(npc))
		{
			behavior->m_params.formation = ClampFormation(formation);
			behavior->m_TargetMonitor.ClearMark();
			behavior->SetCondition(CAI_FollowBehavior::COND_TARGET_MOVED_FROM_MARK);
			behavior->m_bTargetUnreachable = false;
		}
	}
	group->pFormation = def;
	group->slotUsage.assign(def->nSlots, false);
	ReassignSlots(group);
}

void CAI_FollowerRegistry::DestroyGroup(AI_FollowerGroup_t* group)
{
	for (AI_FollowerEntry_t* entry : group->followers)
	{
		// The behavior that points at this record must not use it again.
		if (CAI_FollowBehavior* behavior = FindFollowBehavior(dynamic_cast<CAI_BaseNPC*>(entry->hFollower.Get())))
		{
			// The behavior may already hold a different entry, which must stay.
			if (behavior->FollowerEntry() == entry)
				behavior->ForgetFollowerEntry();
		}
		delete entry;
	}
	group->followers.clear();
	// The order of groups doesn't matter, so the last one fills the gap and nothing is shifted.
	auto it = std::find(s_groups.begin(), s_groups.end(), group);
	if (it != s_groups.end())
	{
		*it = s_groups.back();
		s_groups.pop_back();
	}
	delete group;
}

void CAI_FollowerRegistry::DestroyAllGroups()
{
	// Each pass removes one group from the list, so the loop ends.
	while (!s_groups.empty())
		DestroyGroup(s_groups.back());
}
