// Squads and their slots; the squad manager of the level.
#include "server/ai/ai_squad.h"

#include <unordered_set>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/gamestringpool.h"
#include "shared/physics/contents.h"

// Owns the squads in its list and deletes them when it is destroyed.
CAI_SquadManager g_AI_SquadManager;

namespace
{
// Slot records of enemies nobody fights any more are pruned at most this often.
constexpr float kEnemyInfoCleanupInterval = 30.0f;
// A member who lost sight of its enemy this long ago takes up the squad's new one.
constexpr float kSwitchToSquadEnemyAfter = 3.0f;
// NearestMember starts from this distance and wants a smaller one, so a member at 16384 units or
// farther is never returned.
constexpr float kNearestMemberLimit = 16384.0f;

bool ValidSlot(int slot) { return slot >= 0 && slot < MAX_SQUADSLOTS; }
// Defined for slots 0 to 31 only, so callers ask ValidSlot first. The shift is unsigned because
// slot 31 uses the top bit.
uint32_t SlotBit(int slot) { return 1u << static_cast<unsigned>(slot); }

// A slot set is saved as its bit count, then its words; only the first word is kept on restore.
class CBitStringSaveRestoreOps final : public CDefSaveRestoreOps
{
public:
	static uint32_t& BitsOf(const SaveRestoreFieldInfo_t& info)
	{
		return static_cast<CSquadSlotBits*>(info.pField)->bits;
	}

	// Writes 32 and then the one word of bits, the order in which Restore reads them back.
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		const int bitCount = MAX_SQUADSLOTS;
		const int word = static_cast<int>(BitsOf(info));
		save->WriteInt(&bitCount, 1);
		save->WriteInt(&word, 1);
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		uint32_t& bits = BitsOf(info);
		// Cleared before anything is read, so both early returns leave a record with no slot
		// taken.
		bits = 0;
		// The count is in bits and is rounded up to whole words: 32 gives 1 word, 33 or 40 give 2.
		// The sum is done in 64 bits so that a count near the int limit cannot overflow.
		const int bitCount = restore->ReadInt();
		if (bitCount <= 0)
			return;
		// Words beyond the first hold slots no squad numbers; they are read past.
		const int words = static_cast<int>((static_cast<int64_t>(bitCount) + 31) / 32);
		if (!RestoreCountFits(restore, words, 4, "squad slot words"))
			return;
		bits = static_cast<uint32_t>(restore->ReadInt());
		for (int i = 1; i < words; ++i)
			restore->ReadInt();
	}

	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return BitsOf(info) == 0; }
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { BitsOf(info) = 0; }
};
CBitStringSaveRestoreOps g_BitStringSaveRestoreOps;
} // namespace

DATA_BEGIN_PLAIN(AISquadEnemyInfo_t)
DATA_FIELD(hEnemy, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(slots, &g_BitStringSaveRestoreOps)
DATA_END()

DATA_BEGIN_PLAIN(CAI_Squad)
DATA_FIELD(m_flSquadSoundWaitTime, FIELD_TIME)
DATA_FIELD(m_nSquadSoundPriority, FIELD_INTEGER)
DATA_FIELD(m_hSquadInflictor, FIELD_EHANDLE)
DATA_UTLVECTOR(m_EnemyInfos, FIELD_EMBEDDED)
DATA_FIELD(m_flEnemyInfoCleanupTime, FIELD_TIME)
DATA_END()

// --- the manager -------------------------------------------------------------------------------------

CAI_Squad* CAI_SquadManager::FindSquad(const char* name) const
{
	// Null looks for the empty name. FindCreateSquad turns null into the empty name as well, so
	// repeated calls with null share one squad.
	if (!name)
		name = "";
	for (CAI_Squad* squad = m_pSquads; squad; squad = squad->m_pNextSquad)
	{
		if (!Q_strcasecmp(squad->GetName(), name))
			return squad;
	}
	return nullptr;
}

// Does not look for an existing squad of the same name; a second one goes to the head of the list
// and hides the first from FindSquad. A squad made with null is in no list: it is not counted,
// RemoveAllSquads does not reach it, and whoever made it must hand it to RemoveSquad.
CAI_Squad* CAI_SquadManager::MakeSquad(const char* name)
{
	auto* squad = new CAI_Squad(name);
	// A squad without a name is nobody's to find.
	if (name)
	{
		squad->m_pNextSquad = m_pSquads;
		m_pSquads = squad;
	}
	return squad;
}

CAI_Squad* CAI_SquadManager::FindCreateSquad(const char* name)
{
	CAI_Squad* squad = FindSquad(name);
	return squad ? squad : MakeSquad(name ? name : "");
}

void CAI_SquadManager::RemoveSquad(CAI_Squad* squad)
{
	// Walks the links rather than the squads, so the head needs no special case. A squad that is
	// not in the list is still deleted.
	for (CAI_Squad** link = &m_pSquads; *link; link = &(*link)->m_pNextSquad)
	{
		if (*link == squad)
		{
			*link = squad->m_pNextSquad;
			break;
		}
	}
	delete squad;
}

void CAI_SquadManager::RemoveAllSquads()
{
	// The head is read anew each round because RemoveSquad has just moved it on.
	while (m_pSquads)
		RemoveSquad(m_pSquads);
}

int CAI_SquadManager::CountSquads() const
{
	int count = 0;
	for (CAI_Squad* squad = m_pSquads; squad; squad = squad->m_pNextSquad)
		++count;
	return count;
}

// --- membership --------------------------------------------------------------------------------------

CAI_Squad::CAI_Squad(const char* name) : m_Name(name && *name ? AllocPooledString(name) : STRING_NONE) {}

CAI_Squad::~CAI_Squad()
{
	// Members still standing when the squad goes (at level end) must not point at it.
	for (int i = 0; i < m_nMembers; ++i)
	{
		// Clears only the pointer; the NPC keeps its squad name. The check leaves alone an NPC
		// that belongs to another squad by now.
		if (CAI_BaseNPC* npc = MemberAt(i); npc && npc->GetSquad() == this)
			npc->SetSquad(nullptr);
	}
}

CAI_BaseNPC* CAI_Squad::MemberAt(int index) const { return m_Members[index].Get(); }

void CAI_Squad::AddMember(CAI_BaseNPC* npc)
{
	// Dead NPCs are turned away, and a second call for the same squad does nothing, so an NPC is
	// not listed twice.
	if (!npc || npc->GetLifeState() != LIFESTATE_ALIVE || npc->GetSquad() == this)
		return;
	// Has to come before the new squad is set: RemoveMember clears both the squad pointer and the
	// squad name.
	if (CAI_Squad* previous = npc->GetSquad())
		previous->RemoveMember(npc);

	// With 16 members the count drops to 15 and the newcomer takes index 15, so the array is never
	// written past its end.
	if (m_nMembers == MAX_SQUAD_MEMBERS)
	{
		DevMsg("Error!! Squad %s is too big!!! Replacing last member\n", GetName());
		// The dropped NPC is no longer listed but keeps its squad and the squad's name.
		m_Members[--m_nMembers].Term();
	}
	m_Members[m_nMembers++] = npc;
	npc->SetSquad(this);
	npc->m_SquadName = m_Name;

	// A newcomer hears of every enemy the first member knows, second-hand.
	CAI_BaseNPC* first = m_nMembers >= 2 ? MemberAt(0) : nullptr;
	// Null while the newcomer is alone, since index 0 would then be the newcomer itself. The first
	// member is passed as the informer.
	if (first && first->GetEnemies())
	{
		CAI_Enemies::Iterator it;
		for (AI_EnemyInfo_t* record = first->GetEnemies()->GetFirst(&it); record;
			 record = first->GetEnemies()->GetNext(&it))
			npc->UpdateEnemyMemory(record->hEnemy.Get(), record->vLastKnownLocation, first);
	}
}

void CAI_Squad::RemoveMember(CAI_BaseNPC* npc, bool died)
{
	if (!npc)
		return;
	int index = 0;
	while (index < m_nMembers && MemberAt(index) != npc)
		++index;
	if (index == m_nMembers)
	{
		DevMsg("ERROR: Attempting to remove non-existing squad membmer!\n");
		return;
	}
	// Closes the gap and keeps the order, which decides who leads. Indexes behind the gap shift by
	// one: after B is removed from A, B, C during a walk that stands on B, C sits at index 1 and
	// the next step, starting at 2, misses it.
	for (int i = index + 1; i < m_nMembers; ++i)
		m_Members[i - 1] = m_Members[i];
	m_Members[--m_nMembers].Term();

	// The survivors are told when the dead NPC is already off the list but still points at this
	// squad, so a handler can ask it for its squad but will not meet it among the members.
	if (died)
	{
		for (int i = 0; i < m_nMembers; ++i)
		{
			if (CAI_BaseNPC* member = MemberAt(i))
				member->OnSquadMemberKilled(npc);
		}
	}
	npc->SetSquad(nullptr);
	npc->m_SquadName = STRING_NONE;
}

CAI_BaseNPC* CAI_Squad::GetFirstMember(int* iterator, bool skipSilent)
{
	// Stands in for the iterator when the caller passes null and wants just the first member.
	int start = -1;
	if (iterator)
		*iterator = -1;
	return GetNextMember(iterator ? iterator : &start, skipSilent);
}

// The iterator holds the index last returned, with -1 before the first. At the end it is set to
// the member count, so asking again gives null again.
CAI_BaseNPC* CAI_Squad::GetNextMember(int* iterator, bool skipSilent)
{
	// A stale handle never counts as a member, with or without skipSilent.
	if (*iterator < -1)
		*iterator = -1;
	for (int i = *iterator + 1; i < m_nMembers; ++i)
	{
		CAI_BaseNPC* npc = MemberAt(i);
		if (!npc || (skipSilent && IsSilentMember(npc)))
			continue;
		*iterator = i;
		return npc;
	}
	*iterator = m_nMembers;
	return nullptr;
}

int CAI_Squad::GetSquadIndex(CAI_BaseNPC* npc) const
{
	for (int i = 0; i < m_nMembers; ++i)
		if (MemberAt(i) == npc)
			return i;
	return -1;
}

// The plain count includes handles whose NPC is gone; with ignoreInactive those are left out, as
// IsInactiveMember counts null as inactive.
int CAI_Squad::NumMembers(bool ignoreInactive) const
{
	if (!ignoreInactive)
		return m_nMembers;
	int count = 0;
	for (int i = 0; i < m_nMembers; ++i)
		count += IsInactiveMember(MemberAt(i)) ? 0 : 1;
	return count;
}

// Goes through the whole list even after finding a candidate, because one active member alone
// leads nobody and the answer is then null.
CAI_BaseNPC* CAI_Squad::GetLeader() const
{
	CAI_BaseNPC* leader = nullptr;
	int active = 0;
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC* npc = MemberAt(i);
		if (IsInactiveMember(npc))
			continue;
		if (!leader)
			leader = npc;
		++active;
	}
	return active >= 2 ? leader : nullptr;
}

// IsInactiveMember comes first because it also catches null. When the first active member fights
// in the player's squad, GetLeader still returns it, and this is then false for every member.
bool CAI_Squad::IsLeader(CAI_BaseNPC* npc) const
{
	return !IsInactiveMember(npc) && !npc->ShouldFightInPlayerSquad() && GetLeader() == npc;
}

// Asks the NPC which squad it is in instead of searching the list, so an NPC dropped from a full
// squad still counts here, although GetSquadIndex gives -1 for it.
bool CAI_Squad::HasMember(CBaseEntity* entity) const
{
	auto* npc = entity && entity->IsNPC() ? dynamic_cast<CAI_BaseNPC*>(entity) : nullptr;
	return npc && npc->GetSquad() == this;
}

bool CAI_Squad::IsInactiveMember(const CAI_BaseNPC* npc)
{
	// The cast only serves to call getters that are not const; nothing is changed.
	auto* member = const_cast<CAI_BaseNPC*>(npc);
	return !member || (member->GetMoveType() == MOVETYPE_NONE && member->GetSolid() == SHAPE_NONE);
}

bool CAI_Squad::IsSilentMember(const CAI_BaseNPC* npc)
{
	return IsInactiveMember(npc) || const_cast<CAI_BaseNPC*>(npc)->ShouldFightInPlayerSquad();
}

// Measures in three dimensions and leaves out the entity itself, so a member may ask for its
// nearest comrade. The entity must not be null.
CAI_BaseNPC* CAI_Squad::NearestMember(CBaseEntity* entity)
{
	CAI_BaseNPC* nearest = nullptr;
	float best = kNearestMemberLimit;
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC* npc = MemberAt(i);
		if (!npc || npc == entity)
			continue;
		const float distance = (npc->GetAbsOrigin() - entity->GetAbsOrigin()).Length();
		if (distance < best)
		{
			best = distance;
			nearest = npc;
		}
	}
	return nearest;
}

// Returns the first member in list order that is within range, not the nearest. Height is ignored,
// and a member exactly at the distance counts.
CAI_BaseNPC* CAI_Squad::FindMemberInRange(const Vector& position, float distance)
{
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC* npc = MemberAt(i);
		if (npc && (npc->GetAbsOrigin() - position).Length2D() <= distance)
			return npc;
	}
	return nullptr;
}

int CAI_Squad::CountMembersVisibleFrom(CAI_BaseNPC* looker)
{
	int count = 0;
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC* npc = MemberAt(i);
		if (npc && npc != looker && looker->FVisible(npc, HITS_OPAQUE))
			++count;
	}
	return count;
}

// --- enemies, messages and sounds --------------------------------------------------------------------

void CAI_Squad::SquadNewEnemy(CBaseEntity* enemy)
{
	if (!enemy)
	{
		DevMsg("ERROR: SquadNewEnemy() - pEnemy is NULL!\n");
		return;
	}
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC* npc = MemberAt(i);
		if (!npc)
			continue;
		CBaseEntity* current = npc->GetEnemy();
		// A member without an enemy takes the new one at once. One with another enemy changes only
		// if it cannot see it and last saw it over 3 seconds ago: last seen at 10.0, it keeps it
		// at 12.5 and changes at 13.5.
		if (!current || (current != enemy && !npc->HasCondition(COND_SEE_ENEMY) &&
						 Now() - npc->GetEnemyLastTimeSeen() > kSwitchToSquadEnemyAfter))
			npc->SetEnemy(enemy, true);
	}
}

void CAI_Squad::SpreadEnemyMemory(CAI_BaseNPC* informer, CBaseEntity* enemy, const Vector& position)
{
	for (int i = 0; i < m_nMembers; ++i)
	{
		CAI_BaseNPC* npc = MemberAt(i);
		if (npc && npc != informer)
			npc->UpdateEnemyMemory(enemy, position, informer);
	}
}

bool CAI_Squad::SendInteraction(int interaction, void* data, CBaseEntity* source)
{
	// The result says whether the squad has members, not whether someone reacted. An interaction
	// of 0 sends nothing and so just asks that question.
	if (m_nMembers == 0)
		return false;
	if (interaction > 0)
	{
		auto* character = source ? source->GetCombatCharacter() : nullptr;
		for (int i = 0; i < m_nMembers; ++i)
		{
			CAI_BaseNPC* npc = MemberAt(i);
			if (npc && npc != source)
				npc->DispatchInteraction(interaction, data, character);
		}
	}
	return true;
}

void CAI_Squad::RememberForAll(int bits)
{
	for (int i = 0; i < m_nMembers; ++i)
	{
		if (CAI_BaseNPC* npc = MemberAt(i))
			npc->Remember(bits);
	}
}

// A sound is refused only while the wait runs and its priority is no higher than the last one.
// After priority 2 until time 10, a 2 is refused up to and including 10, while a 3 may interrupt
// at any time.
bool CAI_Squad::CanMakeSound(int priority) const
{
	return !(Now() <= m_flSquadSoundWaitTime && priority <= m_nSquadSoundPriority);
}

// Overwrites the previous entry without comparing, so the check belongs to CanMakeSound
// beforehand.
void CAI_Squad::NoteSquadSound(int priority, float until)
{
	m_nSquadSoundPriority = priority;
	m_flSquadSoundWaitTime = until;
}

void CAI_Squad::StoreInflictor(CBaseEntity* entity) { m_hSquadInflictor = entity; }

bool CAI_Squad::MatchesInflictor(CBaseEntity* entity) const { return m_hSquadInflictor.Get() == entity; }

// --- squad slots -------------------------------------------------------------------------------------

void CAI_Squad::PruneEnemySlotRecords()
{
	// Removal moves records about, so the remembered index may point at another enemy's record or
	// past the end.
	m_iCachedEnemyInfo = -1;
	std::unordered_set<CBaseEntity*> fought;
	for (int i = 0; i < m_nMembers; ++i)
	{
		if (CAI_BaseNPC* npc = MemberAt(i))
			fought.insert(npc->GetEnemy());
	}
	// The last record fills each gap. Going from the back means that record has already been
	// judged: with A, B, C and only A dropped, C moves to index 0 and needs no second look.
	for (int i = m_EnemyInfos.Count() - 1; i >= 0; --i)
	{
		CBaseEntity* enemy = m_EnemyInfos[i].hEnemy.Get();
		if (!enemy || !fought.count(enemy))
		{
			m_EnemyInfos[i] = m_EnemyInfos.Tail();
			m_EnemyInfos.Remove(m_EnemyInfos.Count() - 1);
		}
	}
}

// Finds the record for this enemy or adds an empty one, so even a query can grow the list. The
// pointer holds only until records are next added or pruned; pruning is done before the search so
// that it cannot disturb the record returned.
AISquadEnemyInfo_t* CAI_Squad::EnemySlotRecord(CBaseEntity* enemy)
{
	if (Now() > m_flEnemyInfoCleanupTime)
	{
		if (m_EnemyInfos.Count())
			PruneEnemySlotRecords();
		m_flEnemyInfoCleanupTime = Now() + kEnemyInfoCleanupInterval;
	}
	// Repeated questions about one enemy skip the search. The index starts at -1, which is not
	// valid, and the enemy is compared again before the record is used.
	if (m_EnemyInfos.IsValidIndex(m_iCachedEnemyInfo) && m_EnemyInfos[m_iCachedEnemyInfo].hEnemy.Get() == enemy)
		return &m_EnemyInfos[m_iCachedEnemyInfo];
	for (int i = 0; i < m_EnemyInfos.Count(); ++i)
	{
		if (m_EnemyInfos[i].hEnemy.Get() == enemy)
		{
			m_iCachedEnemyInfo = i;
			return &m_EnemyInfos[i];
		}
	}
	AISquadEnemyInfo_t record;
	record.hEnemy = enemy;
	m_iCachedEnemyInfo = m_EnemyInfos.AddToTail(record);
	return &m_EnemyInfos[m_iCachedEnemyInfo];
}

// On success the slot variable holds a slot in the range; on failure it is untouched and the old
// slot stays taken. With slot 0 taken by another member and the range 0 to 1, bits go from 1 to 3
// and the caller gets slot 1.
bool CAI_Squad::TakeSlotInRange(CBaseEntity* enemy, int first, int last, int* slot)
{
	if (first <= *slot && *slot <= last)
		return true;
	AISquadEnemyInfo_t* record = EnemySlotRecord(enemy);
	for (int n = first; n <= last; ++n)
	{
		if (!ValidSlot(n) || (record->slots.bits & SlotBit(n)))
			continue;
		// The old slot is given up only once a free one is found. It is cleared in this enemy's
		// record, so a slot held against a different enemy is not freed here. The lookup inside
		// finds the same record and adds none, which keeps the pointer above good.
		if (*slot != SQUAD_SLOT_NONE)
			ReleaseSlot(enemy, *slot);
		record->slots.bits |= SlotBit(n);
		*slot = n;
		return true;
	}
	return false;
}

// An empty range counts as taken, while a number outside 0 to 31 counts as free and makes the
// answer false.
bool CAI_Squad::IsSlotRangeTaken(CBaseEntity* enemy, int first, int last)
{
	for (int n = first; n <= last; ++n)
	{
		if (!IsSlotBitSet(enemy, n))
			return false;
	}
	return true;
}

// Clears the bit but not the caller's own variable, which the caller must reset. A slot that was
// not taken is reported and otherwise does no harm to the record.
void CAI_Squad::ReleaseSlot(CBaseEntity* enemy, int slot)
{
	if (slot == SQUAD_SLOT_NONE)
		return;
	if (!IsSlotBitSet(enemy, slot))
		DevMsg("ERROR! Vacating an empty slot!\n");
	ClearSlotBit(enemy, slot);
}

void CAI_Squad::SetSlotBit(CBaseEntity* enemy, int slot)
{
	if (ValidSlot(slot))
		EnemySlotRecord(enemy)->slots.bits |= SlotBit(slot);
}

void CAI_Squad::ClearSlotBit(CBaseEntity* enemy, int slot)
{
	if (ValidSlot(slot))
		EnemySlotRecord(enemy)->slots.bits &= ~SlotBit(slot);
}

// Cannot be const: the lookup may add a record for an enemy not met before, or prune old ones.
bool CAI_Squad::IsSlotBitSet(CBaseEntity* enemy, int slot)
{
	return ValidSlot(slot) && (EnemySlotRecord(enemy)->slots.bits & SlotBit(slot)) != 0;
}

int CAI_Squad::SquadSlotIdFromName(const char* name)
{
	return CAI_BaseNPC::GetSquadSlotNamespace().SymbolToId(name);
}
