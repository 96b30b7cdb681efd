/*
 * Gives an NPC its sight and hearing. Look refreshes three lists of seen entities (players, NPCs,
 * other objects), each on its own timer, and Listen links the audible sounds into a chain; after
 * each, the NPC is told to process the result. Candidates pass through TrySee, which gathers them
 * in m_Gathered until StoreSightList moves them into a list. The object scan draws on a manager
 * shared by the NPCs, which follows entities as they spawn and are deleted. The heard chain runs
 * through the shared sound slots, so it is best read right after Listen.
 */
#include "server/ai/ai_senses.h"

#include <cstdint>

#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/soundent.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/world/toss.h"

CAI_SensedObjectsManager g_AI_SensedObjectsManager;

namespace
{
constexpr int kSightMask = 0x4081;
// Stored in the cursor's unsigned byte in place of a negative list number. The real lists are
// numbered from 0 to SEEN_MISC, so it cannot be taken for one of them.
constexpr uint8_t kAllLists = 255;
constexpr float kFarthestSoundSqr = 16384.0f * 16384.0f;

// The heard chain's end, and the iterator's mark of a finished walk (no slot has it).
constexpr int kHeardEnd = -1;
constexpr int kHeardDone = -2;

// The negative list is what NextSeen tests, so a finished cursor keeps returning null however
// often it is advanced.
void MarkExhausted(SightListCursor* iterator)
{
	iterator->list = -1;
	iterator->element = 0xFFFF;
	iterator->requested = 0xFF;
}
} // namespace

// The heard chain's head is not saved, because it is an index into the shared sound slots and is
// rebuilt by the next Listen.
DATA_BEGIN_PLAIN(CAI_Senses)
DATA_FIELD(m_LookDist, FIELD_FLOAT)
DATA_FIELD(m_LastLookDist, FIELD_FLOAT)
DATA_FIELD(m_TimeLastLook, FIELD_TIME)
DATA_UTLVECTOR(m_SeenHighPriority, FIELD_EHANDLE)
DATA_UTLVECTOR(m_SeenNPCs, FIELD_EHANDLE)
DATA_UTLVECTOR(m_SeenMisc, FIELD_EHANDLE)
DATA_EMBEDDED(m_HighPriorityTimer)
DATA_EMBEDDED(m_NPCsTimer)
DATA_EMBEDDED(m_MiscTimer)
DATA_END()

CAI_Senses::CAI_Senses(CAI_BaseNPC* outer)
	// No heard chain before the first listen: slot 0 would hand on the links another NPC's listening left there.
	: CAI_Component(outer), m_LookDist(2048.0f), m_LastLookDist(-1.0f), m_TimeLastLook(-1.0f), m_iHeardHead(kHeardEnd),
	  m_SeenLists{&m_SeenHighPriority, &m_SeenNPCs, &m_SeenMisc}, m_HighPriorityTimer(0.15f),
	  m_NPCsTimer(0.25f), m_MiscTimer(0.45f)
{
}

void CAI_Senses::Sense()
{
	Look(static_cast<int>(m_LookDist));
	Listen();
}

// A repeat within the same tick at the same distance reuses the lists, but the NPC still processes
// them. A new distance gets past this check, yet a list whose timer is still running is then only
// cleared of dead handles, not measured again.
void CAI_Senses::Look(int distance)
{
	if (m_TimeLastLook != Now() || m_LastLookDist != static_cast<float>(distance))
	{
		ScanPlayers(distance);
		ScanNPCs(distance);
		ScanObjects(distance);
		m_LastLookDist = static_cast<float>(distance);
		m_TimeLastLook = Now();
	}
	GetOuter()->ProcessSeenEntities(distance);
}

bool CAI_Senses::InRange(CBaseEntity* entity, int distance) const
{
	CBaseEntity* npc = GetOuter();
	npc->CalcAbsolutePosition();
	entity->CalcAbsolutePosition();
	// Squared in 64 bits: a 32-bit square overflows past 46,340 units.
	const int64_t range = static_cast<int64_t>(distance) * distance;
	// The comparison is strict: with a distance of 2048, an entity exactly 2048 units away is out
	// of range.
	return (npc->GetAbsOrigin() - entity->GetAbsOrigin()).LengthSqr() < static_cast<float>(range);
}

// Keeps an NPC that waits to be seen blind until a player notices it. This is more than a query:
// it clears the spawn flag once a player has the NPC in view, and the same sighting may then go on
// to succeed.
bool CAI_Senses::IsHiddenUntilNoticed(CBaseEntity* entity)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!(npc->m_spawnflags & SF_NPC_WAIT_TILL_SEEN))
		return false;
	if (!entity->IsPlayer())
		return true;
	CBaseCombatCharacter* player = entity->GetCombatCharacter();
	// Both tests run from the player towards the NPC, the opposite direction to HasClearSight.
	if (player && player->FInViewConeEntity(npc) && FindVisiblePointOnEntity(player, npc, nullptr, 0.0f))
	{
		npc->RemoveSpawnFlags(SF_NPC_WAIT_TILL_SEEN);
		return false;
	}
	return true;
}

bool CAI_Senses::IsSightCandidate(CBaseEntity* entity)
{
	CAI_BaseNPC* npc = GetOuter();
	if (entity == npc || entity->GetLifeState() != LIFESTATE_ALIVE)
		return false;
	if (entity->IsPlayer() && (entity->GetFlags() & FL_NOTARGET))
		return false;
	// For an NPC this is "wait until seen": other NPCs cannot see it either.
	if ((entity->m_spawnflags & SF_NPC_WAIT_TILL_SEEN) || !entity->IsSightEligible())
		return false;
	return npc->QuerySeeEntity(entity);
}

bool CAI_Senses::HasClearSight(CBaseEntity* entity)
{
	CAI_BaseNPC* npc = GetOuter();
	// The view cone goes first, so FVisible is not called for entities outside it.
	return npc->FInViewConeEntity(entity) && npc->FVisible(entity, kSightMask);
}

bool CAI_Senses::TrySee(CBaseEntity* entity)
{
	// The order matters. The hidden test may wake the NPC and so comes first, the sight test runs
	// only for entities that passed the others, and NoteSeen comes last because it reports the
	// sighting to the NPC.
	return !IsHiddenUntilNoticed(entity) && IsSightCandidate(entity) && HasClearSight(entity) && NoteSeen(entity);
}

bool CAI_Senses::NoteSeen(CBaseEntity* entity)
{
	GetOuter()->OnSeeEntity(entity);
	m_Gathered.AddToTail(entity);
	// Constant, so that the call can end TrySee's chain of conditions.
	return true;
}

void CAI_Senses::BeginGather() { m_Gathered.RemoveAll(); }

void CAI_Senses::StoreSightList(CUtlVector<EHANDLE>* list)
{
	// Newest first.
	const int count = m_Gathered.Count();
	list->SetCount(count);
	for (int i = 0; i < count; ++i)
		(*list)[i] = m_Gathered[count - 1 - i];
	// The three scans share this buffer, so it is left empty for the next one. Gathering A, B, C
	// stores C, B, A.
	m_Gathered.RemoveAll();
}

int CAI_Senses::PurgeStale(CUtlVector<EHANDLE>* list)
{
	// Walking backwards lets the last element fill a gap, as it has been checked already. With [A,
	// dead, C, D] the result is [A, D, C], so the order is not kept.
	for (int i = list->Count() - 1; i >= 0; --i)
	{
		if (!(*list)[i].Get())
		{
			(*list)[i] = (*list)[list->Count() - 1];
			list->Remove(list->Count() - 1);
		}
	}
	return list->Count();
}

int CAI_Senses::ScanPlayers(int distance)
{
	// Between scans the list may still hold players who have since gone out of sight; only handles
	// that no longer resolve are dropped.
	if (!m_HighPriorityTimer.Expired())
		return PurgeStale(&m_SeenHighPriority);
	m_HighPriorityTimer.Reset();
	BeginGather();
	int count = 0;
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
	// Player indexes start at 1.
	for (int i = 1; i <= clients; ++i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(i);
		if (player && InRange(player, distance) && TrySee(player))
			++count;
	}
	StoreSightList(&m_SeenHighPriority);
	return count;
}

// Works in one of three ways. If the timer has expired, most NPCs walk the full list, while the
// least efficient retest only those they already saw and so find nobody new. If it has not, only
// dead handles are dropped.
int CAI_Senses::ScanNPCs(int distance)
{
	CAI_BaseNPC* npc = GetOuter();
	bool retest = false;
	if (m_NPCsTimer.Expired())
	{
		m_NPCsTimer.Reset(npc->GetEfficiency() >= AIE_VERY_EFFICIENT ? 0.55f : 0.25f);
		// Only the least efficient NPCs skip the full walk and recheck what they saw.
		if (npc->GetEfficiency() < AIE_SUPER_EFFICIENT)
		{
			BeginGather();
			int count = 0;
			for (CAI_BaseNPC* other : CAI_BaseNPC::AllNPCs())
			{
				if (other == npc)
					continue;
				// An NPC marked as special to the senses skips the range check but must still pass
				// TrySee.
				if ((other->IsSenseSpecial() || InRange(other, distance)) && TrySee(other))
					++count;
			}
			StoreSightList(&m_SeenNPCs);
			return count;
		}
		retest = true;
	}
	for (int i = m_SeenNPCs.Count() - 1; i >= 0; --i)
	{
		CAI_BaseNPC* other = static_cast<CAI_BaseNPC*>(m_SeenNPCs[i].Get());
		bool keep = other != nullptr;
		if (keep && retest)
			keep = (other->IsSenseSpecial() || InRange(other, distance)) && TrySee(other);
		if (!keep)
		{
			// The last entry fills the gap; walking down, it has been tested already.
			m_SeenNPCs[i] = m_SeenNPCs[m_SeenNPCs.Count() - 1];
			m_SeenNPCs.Remove(m_SeenNPCs.Count() - 1);
		}
	}
	// A retest puts the NPCs it keeps into the gather buffer through TrySee. The list was edited
	// in place, so those copies are dropped.
	m_Gathered.RemoveAll();
	return m_SeenNPCs.Count();
}

int CAI_Senses::ScanObjects(int distance)
{
	if (!m_MiscTimer.Expired())
		return PurgeStale(&m_SeenMisc);
	m_MiscTimer.Reset();
	BeginGather();
	int count = 0;
	int iterator;
	for (CBaseEntity* object = g_AI_SensedObjectsManager.FirstObject(&iterator); object;
		 object = g_AI_SensedObjectsManager.NextObject(&iterator))
	{
		// The flag is checked again because it may have been removed since the object was listed.
		if ((object->GetFlags() & FL_OBJECT) && InRange(object, distance) && TrySee(object))
			++count;
	}
	StoreSightList(&m_SeenMisc);
	return count;
}

// A negative list number walks all the lists, any other just that one. Empty lists are passed
// over, so the cursor starts on the first that has entries.
CBaseEntity* CAI_Senses::FirstSeen(SightListCursor* iterator, int list) const
{
	iterator->requested = list < 0 ? kAllLists : static_cast<uint8_t>(list);
	const int first = list < 0 ? 0 : list;
	const int last = list < 0 ? SEEN_MISC : list;
	for (int i = first; i <= last; ++i)
	{
		if (m_SeenLists[i]->Count())
		{
			iterator->list = static_cast<int8_t>(i);
			iterator->element = 0;
			return NextSeen(iterator);
		}
	}
	MarkExhausted(iterator);
	return nullptr;
}

CBaseEntity* CAI_Senses::NextSeen(SightListCursor* iterator) const
{
	if (iterator->list < 0)
		return nullptr;
	while (iterator->list <= SEEN_MISC)
	{
		const CUtlVector<EHANDLE>& seen = *m_SeenLists[iterator->list];
		while (iterator->element < seen.Count())
		{
			// The cursor moves on before the handle is resolved, so a dead handle is skipped and
			// never read twice.
			CBaseEntity* entity = seen[iterator->element++].Get();
			if (entity)
				return entity;
		}
		// A walk of one list stops here; a walk of all goes on at element 0 of the next. With
		// sizes 0, 2 and 1 it yields both entries of list 1, then the one of list 2.
		if (iterator->requested != kAllLists)
			break;
		iterator->element = 0;
		++iterator->list;
	}
	MarkExhausted(iterator);
	return nullptr;
}

// Answers from the stored lists without a new sight test, so the result is as old as the last
// scan.
bool CAI_Senses::HasSeen(CBaseEntity* entity) const
{
	SightListCursor iterator;
	for (CBaseEntity* seen = FirstSeen(&iterator); seen; seen = NextSeen(&iterator))
		if (seen == entity)
			return true;
	return false;
}

void CAI_Senses::Listen()
{
	// Reset before the interest check, so an NPC that listens for nothing ends with an empty
	// chain, not the previous one.
	m_iHeardHead = kHeardEnd;
	CAI_BaseNPC* npc = GetOuter();
	const int mask = npc->GetSoundInterests();
	if (mask && !(npc->m_spawnflags & SF_NPC_WAIT_TILL_SEEN))
	{
		for (int index = CSoundEnt::ActiveList(); index != SOUNDLIST_EMPTY;)
		{
			CSound* sound = CSoundEnt::SoundPointerForIndex(index);
			if (!sound)
				break;
			if ((sound->m_iType & mask) && CanHear(sound))
			{
				// Each audible sound goes in front of the chain. If sounds 3, 7 and 9 are active
				// in that order and 3 and 9 are heard, 9 links to 3, 3 links to the end mark, and
				// a walk gives 9, then 3. The active list's own link, m_iNext, is left alone.
				sound->m_iNextAudible = m_iHeardHead;
				m_iHeardHead = index;
			}
			index = sound->m_iNext;
		}
	}
	npc->ProcessHeardSounds();
}

bool CAI_Senses::CanHear(CSound* sound)
{
	CAI_BaseNPC* npc = GetOuter();
	if (sound->m_hOwner.Get() == npc)
		return false;
	// The script state shuts out danger sounds only, while m_bInAScript below shuts out all of
	// them.
	if (npc->GetState() == NPC_STATE_SCRIPT && (sound->m_iType & SOUND_DANGER))
		return false;
	if (npc->m_bInAScript)
		return false;
	// Volume acts as a distance: a sensitivity of 1 and a volume of 500 reach 500 units, and a
	// sound exactly that far away is still heard.
	const float reach = npc->HearingSensitivity() * static_cast<float>(sound->m_iVolume);
	if ((npc->EarPosition() - sound->m_vecOrigin).LengthSqr() > reach * reach)
		return false;
	return npc->QueryHearSound(sound);
}

CSound* CAI_Senses::FirstHeard(int* iterator)
{
	*iterator = m_iHeardHead;
	// The step count belongs to this object, not to the iterator, so starting a walk restarts it.
	m_HeardSteps = 0;
	return NextHeard(iterator);
}

CSound* CAI_Senses::NextHeard(int* iterator)
{
	// The links live in the shared sound slots, which another NPC's listening rewrites and a cleared slot
	// points at slot 0: a walk never takes more steps than there are slots.
	if (*iterator < 0 || ++m_HeardSteps > MAX_WORLD_SOUNDS)
	{
		*iterator = kHeardDone;
		return nullptr;
	}
	CSound* sound = CSoundEnt::SoundPointerForIndex(*iterator);
	*iterator = sound ? sound->m_iNextAudible : kHeardDone;
	return sound;
}

// Picks from the sounds already heard and does no hearing test of its own. The result points into
// the shared sound slots and is not the caller's to free; it is null if nothing matches within
// 16384 units.
CSound* CAI_Senses::ClosestHeard(bool scent, int typeMask)
{
	CAI_BaseNPC* npc = GetOuter();
	const Vector ear = npc->EarPosition();
	CSound* best = nullptr;
	float bestDistance = kFarthestSoundSqr;
	int iterator;
	for (CSound* sound = FirstHeard(&iterator); sound; sound = NextHeard(&iterator))
	{
		if ((scent ? !sound->FIsScent() : !sound->FIsSound()) || !(sound->m_iType & typeMask) ||
			npc->ShouldIgnoreSound(sound))
			continue;
		const float distance = (ear - sound->m_vecOrigin).LengthSqr();
		// Strict, so of two sounds equally far away the first in the chain wins.
		if (distance < bestDistance)
		{
			bestDistance = distance;
			best = sound;
		}
	}
	return best;
}

// Registers once however often it is called. It does not collect entities that already exist; the
// list grows from spawns after this point and from AddObject.
void CAI_SensedObjectsManager::Start()
{
	if (!m_bListening)
		gEntList.AddListenerEntity(this);
	m_bListening = true;
}

void CAI_SensedObjectsManager::Stop()
{
	if (m_bListening)
		gEntList.RemoveListenerEntity(this);
	m_bListening = false;
	m_Objects.RemoveAll();
}

CBaseEntity* CAI_SensedObjectsManager::FirstObject(int* iterator)
{
	*iterator = 0;
	return NextObject(iterator);
}

CBaseEntity* CAI_SensedObjectsManager::NextObject(int* iterator)
{
	if (*iterator < 0 || *iterator >= m_Objects.Count())
		return nullptr;
	// The iterator is left on the following index, so it must be passed back unchanged.
	return m_Objects[(*iterator)++].Get();
}

void CAI_SensedObjectsManager::AddObject(CBaseEntity* entity)
{
	// The flag is needed as well as the entry: ScanObjects passes over objects without it, and
	// OnEntityDeleted would not take them off the list.
	entity->AddFlag(FL_OBJECT);
	m_Objects.AddToTail(entity);
}

void CAI_SensedObjectsManager::OnEntitySpawned(CBaseEntity* entity)
{
	// Players and NPCs are left out because they have scans of their own.
	if ((entity->GetFlags() & FL_OBJECT) && !entity->IsPlayer() && !entity->IsNPC())
		m_Objects.AddToTail(entity);
}

void CAI_SensedObjectsManager::OnEntityDeleted(CBaseEntity* entity)
{
	if (!(entity->GetFlags() & FL_OBJECT) || entity->IsPlayer() || entity->IsNPC())
		return;
	const int index = m_Objects.Find(EHANDLE(entity));
	if (index >= 0)
	{
		// The last entry fills the gap, so removal does not keep the order.
		m_Objects[index] = m_Objects[m_Objects.Count() - 1];
		m_Objects.Remove(m_Objects.Count() - 1);
	}
}
