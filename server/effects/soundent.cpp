/*
 * Keeps a fixed pool of sounds for NPCs, linked by index into an active and a free list that share
 * the m_iNext field. Inserting moves a slot from the free list to the active one, and SoundThink
 * moves it back once it has expired. The static functions work on the one entity in g_pSoundEnt,
 * set by InitSoundEnt or a restore; without it insertions are dropped and queries come back empty.
 * The first slots are reserved for the clients, and a map can add sounds through ai_sound.
 */
#include "server/effects/soundent.h"

#include <climits>
#include <cstdlib>
#include <initializer_list>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"

CSoundEnt* g_pSoundEnt = nullptr;

namespace
{
// 0 shows nothing and 1 shows all sounds; 2 limits the drawing and the removal messages to danger
// sounds.
ConVar displaysoundlist("displaysoundlist", "0");
} // namespace

DATA_BEGIN_PLAIN(CSound)
DATA_FIELD(m_hOwner, FIELD_EHANDLE)
DATA_FIELD(m_iVolume, FIELD_INTEGER)
DATA_FIELD(m_flOcclusionScale, FIELD_FLOAT)
DATA_FIELD(m_iType, FIELD_INTEGER)
DATA_FIELD(m_bNoExpirationTime, FIELD_BOOLEAN)
DATA_FIELD(m_flExpireTime, FIELD_TIME)
DATA_FIELD(m_iNext, FIELD_SHORT)
DATA_FIELD(m_ownerChannelIndex, FIELD_INTEGER)
DATA_FIELD(m_vecOrigin, FIELD_POSITION_VECTOR)
DATA_END()

void CSound::Clear()
{
	m_vecOrigin = Vector(0, 0, 0);
	m_iType = 0;
	m_iVolume = 0;
	m_flOcclusionScale = 0.0f;
	m_flExpireTime = 0.0f;
	m_bNoExpirationTime = false;
	// Cuts the slot out of whatever list it was in, so this is only for a pool whose lists are
	// being rebuilt.
	m_iNext = SOUNDLIST_EMPTY;
	m_iNextAudible = 0;
}

// Silences the sound but keeps its link, owner and expiry, so it can be used on a slot that is
// still in the active list.
void CSound::Reset()
{
	m_vecOrigin = Vector(0, 0, 0);
	m_iType = 0;
	m_iVolume = 0;
}

bool CSound::FIsSound() const
{
	// The mask takes off the context bits, so a combat sound that carries extra context is still
	// recognised as a sound.
	switch (m_iType & SOUND_KIND_MASK)
	{
	case SOUND_COMBAT:
	case SOUND_WORLD:
	case SOUND_PLAYER:
	case SOUND_DANGER:
	case SOUND_BULLET_IMPACT:
	case SOUND_THUMPER:
	case SOUND_BUGBAIT:
	case SOUND_PHYSICS_DANGER:
	case SOUND_DANGER_SNIPERONLY:
	case SOUND_MOVE_AWAY:
	case SOUND_PLAYER_VEHICLE:
		return true;
	default:
		return false;
	}
}

// Compares the whole type without a mask, so a scent with any further bit set is not counted as
// one.
bool CSound::FIsScent() const { return m_iType == SOUND_CARCASS || m_iType == SOUND_MEAT || m_iType == SOUND_GARBAGE; }

bool CSound::ValidateOwner() const { return m_hOwner.Get() != nullptr; }

// Gives the place an NPC should react to: the owner's present position for the kinds and contexts
// below, otherwise the spot where the sound was made. If the owner is gone, the stored spot is
// used in each case.
Vector CSound::GetSoundReactOrigin()
{
	CBaseEntity* owner = m_hOwner.Get();
	if (owner && (m_iType == SOUND_BULLET_IMPACT || m_iType == SOUND_PHYSICS_DANGER))
	{
		// Brings the owner's absolute position up to date before it is read.
		owner->CalcAbsolutePosition();
		return owner->GetAbsOrigin();
	}
	// Either the sound asks for it outright, or it is a danger sound from a sniper or from
	// gunfire.
	const bool followsSource = (m_iType & SOUND_CONTEXT_REACT_TO_SOURCE) ||
							   ((m_iType & SOUND_DANGER) && (m_iType & (SOUND_CONTEXT_FROM_SNIPER | SOUND_CONTEXT_GUNFIRE)));
	if (owner && followsSource)
		return owner->GetAbsOrigin();
	return m_vecOrigin;
}

DATA_BEGIN(CSoundEnt)
DATA_FIELD(m_iFreeSound, FIELD_INTEGER)
DATA_FIELD(m_iActiveSound, FIELD_INTEGER)
DATA_FIELD(m_cLastActiveSounds, FIELD_INTEGER)
DATA_EMBEDDED_AUTO_ARRAY(m_SoundPool)
DATA_THINKFUNC(SoundThink)
DATA_END()
QV_ENTITY_FACTORY(soundent, CSoundEnt);

// Server-only: every load makes a fresh one before the saved one, and with an edict the fresh
// one would take the saved one's and every later entity would come back one edict off.
CSoundEnt::CSoundEnt() : CPointEntity(true)
{
	for (CSound& sound : m_SoundPool)
		sound.m_hOwner = nullptr;
}

void CSoundEnt::Spawn()
{
	SetSolid(SHAPE_NONE);
	InitializeSoundList();
	SetThink(&CSoundEnt::SoundThink);
	// The first pass comes after a second; from then on SoundThink sets its own pace of a tenth of
	// a second.
	SetNextThink(Now() + 1.0f);
}

void CSoundEnt::OnRestore()
{
	BaseClass::OnRestore();
	// Links from a damaged save could leave the pool or loop forever: start the lists afresh.
	if (!ListsAreWhole())
	{
		Warning("soundent: the saved sound list is damaged; it starts empty\n");
		InitializeSoundList();
	}
	// The restored entity replaces the one made fresh for the load. The comparison keeps it from
	// removing itself when it is already the current one.
	if (g_pSoundEnt && g_pSoundEnt != this)
		UTIL_Remove(g_pSoundEnt);
	g_pSoundEnt = this;
}

void CSoundEnt::InitializeSoundList()
{
	m_iFreeSound = 0;
	m_iActiveSound = SOUNDLIST_EMPTY;
	for (int i = 0; i < MAX_WORLD_SOUNDS; ++i)
	{
		m_SoundPool[i].Clear();
		// Chains the slots in order, 0 to 1 to 2 and so on. The last slot would point one past the
		// pool, so its link is ended after the loop.
		m_SoundPool[i].m_iNext = static_cast<int16_t>(i + 1);
	}
	m_SoundPool[MAX_WORLD_SOUNDS - 1].m_iNext = SOUNDLIST_EMPTY;

	// Must follow directly on the fresh chain: slots are handed out from 0 upwards, so client 1
	// gets slot 0 and client 2 slot 1, which is what ClientSoundIndex counts on.
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
	for (int i = 0; i < clients; ++i)
	{
		const int index = AllocSound();
		if (index == SOUNDLIST_EMPTY)
		{
			Msg("Could not AllocSound() for Client Reserve! (DLL)\n");
			return;
		}
		// Keeps SoundThink from giving the client's slot back to the free list.
		m_SoundPool[index].m_bNoExpirationTime = true;
	}
}

bool CSoundEnt::ListsAreWhole() const
{
	// Shared by both walks, so it catches a list that loops back on itself as well as a slot that
	// is on both lists.
	bool listed[MAX_WORLD_SOUNDS] = {};
	for (int head : {m_iActiveSound, m_iFreeSound})
	{
		for (int index = head; index != SOUNDLIST_EMPTY; index = m_SoundPool[index].m_iNext)
		{
			// The range is tested first, since the index is used on the array right after it and
			// again to follow the link.
			if (index < 0 || index >= MAX_WORLD_SOUNDS || listed[index])
				return false;
			listed[index] = true;
		}
	}
	return true;
}

// Moves the head of the free list to the head of the active list. The slot keeps its old contents,
// so the caller has to fill it. SOUNDLIST_EMPTY comes back when no slot is free.
int CSoundEnt::AllocSound()
{
	const int index = m_iFreeSound;
	if (index == SOUNDLIST_EMPTY)
	{
		Msg("Free Sound List is full!\n");
		return SOUNDLIST_EMPTY;
	}
	m_iFreeSound = m_SoundPool[index].m_iNext;
	m_SoundPool[index].m_iNext = static_cast<int16_t>(m_iActiveSound);
	m_iActiveSound = index;
	return index;
}

// The links run one way only, so the caller must pass the slot before this one in the active list,
// or SOUNDLIST_EMPTY when it is the head. A wrong value would break the list.
void CSoundEnt::FreeSound(int index, int previous)
{
	if (previous != SOUNDLIST_EMPTY)
		m_SoundPool[previous].m_iNext = m_SoundPool[index].m_iNext;
	else
		m_iActiveSound = m_SoundPool[index].m_iNext;
	m_SoundPool[index].m_iNext = static_cast<int16_t>(m_iFreeSound);
	m_iFreeSound = index;
}

void CSoundEnt::SoundThink()
{
	SetNextThink(Now() + 0.1f);
	const int display = displaysoundlist.GetInt();
	int previous = SOUNDLIST_EMPTY;
	int index = m_iActiveSound;
	while (index != SOUNDLIST_EMPTY)
	{
		CSound& sound = m_SoundPool[index];
		// Read before the slot can be freed: FreeSound points m_iNext into the free list, and the
		// walk would carry on there.
		const int next = sound.m_iNext;
		const bool danger = (sound.m_iType & SOUND_DANGER) != 0;
		if (sound.m_flExpireTime <= Now() && !sound.m_bNoExpirationTime)
		{
			if (display == 1)
				Msg("  Removed Sound: %d\n", sound.m_iType);
			else if (display == 2 && danger)
				Msg("  Removed Danger Sound: %d\n", sound.m_iType);
			FreeSound(index, previous);
		}
		else
		{
			if (display == 1 || (display == 2 && danger))
			{
				Vector axes[3];
				GetVectors(&axes[0], &axes[1], &axes[2]);
				// Danger sounds are drawn red, others yellow. The lines last 0.1 s, the time until
				// the next pass draws them again.
				const int g = danger ? 0 : 255;
				for (const Vector& axis : axes)
				{
					const float length = static_cast<float>(sound.m_iVolume);
					DebugOverlay_Line(sound.m_vecOrigin, sound.m_vecOrigin + axis * length, 255, g, 0, false, 0.1f);
					DebugOverlay_Line(sound.m_vecOrigin, sound.m_vecOrigin - axis * length, 255, g, 0, false, 0.1f);
					if (sound.m_flOcclusionScale != 1.0f)
					{
						const float scaled = length * sound.m_flOcclusionScale;
						DebugOverlay_Line(sound.m_vecOrigin, sound.m_vecOrigin + axis * scaled, 0, 150, 255, false, 0.1f);
						DebugOverlay_Line(sound.m_vecOrigin, sound.m_vecOrigin - axis * scaled, 0, 150, 255, false, 0.1f);
					}
				}
			}
			if (display)
			{
				const int active = ISoundsInList(SOUNDLISTTYPE_ACTIVE);
				DevMsg(2, "Soundlist: %d / %d  (%d)\n", active, ISoundsInList(SOUNDLISTTYPE_FREE),
					   active - m_cLastActiveSounds);
				m_cLastActiveSounds = active;
			}
			// Only a sound that stays becomes the predecessor. After a removal the earlier one
			// remains, as it now links to the next slot.
			previous = index;
		}
		index = next;
	}
}

bool CSoundEnt::InitSoundEnt()
{
	g_pSoundEnt = static_cast<CSoundEnt*>(CBaseEntity::Create("soundent", Vector(0, 0, 0), QAngle(0, 0, 0)));
	if (!g_pSoundEnt)
	{
		Warning("**COULD NOT CREATE SOUNDENT**\n");
		return false;
	}
	return true;
}

void CSoundEnt::ShutdownSoundEnt() { g_pSoundEnt = nullptr; }

void CSoundEnt::InsertSound(int type, const Vector& origin, int volume, float duration)
{
	if (!g_pSoundEnt)
		return;
	const int index = g_pSoundEnt->AllocSound();
	if (index == SOUNDLIST_EMPTY)
	{
		Msg("Could not AllocSound() for InsertSound() (Game DLL)\n");
		return;
	}
	Fill(&g_pSoundEnt->m_SoundPool[index], type, origin, volume, duration);
	g_pSoundEnt->m_SoundPool[index].m_hOwner = nullptr;
	Report(type, duration, false);
}

void CSoundEnt::InsertSound(int type, const Vector& origin, int volume, float duration, CBaseEntity* owner,
							int channel)
{
	if (!g_pSoundEnt)
		return;
	int index = SOUNDLIST_EMPTY;
	// Channel 0 stands for no channel and takes a new slot each time. On another channel, a sound
	// from the same owner that is still active is overwritten in place, so a repeated sound does
	// not use up the pool.
	if (channel != 0)
	{
		for (int i = g_pSoundEnt->m_iActiveSound; i != SOUNDLIST_EMPTY; i = g_pSoundEnt->m_SoundPool[i].m_iNext)
		{
			const CSound& candidate = g_pSoundEnt->m_SoundPool[i];
			if (candidate.m_ownerChannelIndex == channel && candidate.m_hOwner.Get() == owner)
			{
				index = i;
				break;
			}
		}
	}
	if (index == SOUNDLIST_EMPTY)
		index = g_pSoundEnt->AllocSound();
	if (index == SOUNDLIST_EMPTY)
	{
		Msg("Could not AllocSound() for InsertSound() (DLL)\n");
		return;
	}
	CSound& sound = g_pSoundEnt->m_SoundPool[index];
	Fill(&sound, type, origin, volume, duration);
	sound.m_hOwner = owner;
	sound.m_ownerChannelIndex = channel;
	Report(type, duration, true);
}

void CSoundEnt::Fill(CSound* sound, int type, const Vector& origin, int volume, float duration)
{
	sound->m_vecOrigin = origin;
	sound->m_iType = type;
	sound->m_iVolume = volume;
	sound->m_flOcclusionScale = 0.5f;
	sound->m_bNoExpirationTime = false;
	// An absolute time. The slot is freed by the first think at or after it, so a sound can
	// outlast its duration by up to a thinking interval.
	sound->m_flExpireTime = Now() + duration;
}

void CSoundEnt::Report(int type, float duration, bool anyLevel)
{
	const int display = displaysoundlist.GetInt();
	// Sounds inserted with an owner are reported at any level but 0; the others at level 1, or at
	// level 2 when they are dangerous.
	if (display == 1 || (anyLevel && display != 0))
		Msg("  Added Sound! Type:%d  Duration:%f\n", type, duration);
	else if (display == 2 && (type & SOUND_DANGER))
		Msg("  Added Danger Sound! Duration:%f\n", duration);
}

int CSoundEnt::ActiveList() { return g_pSoundEnt ? g_pSoundEnt->m_iActiveSound : SOUNDLIST_EMPTY; }

int CSoundEnt::FreeList() { return g_pSoundEnt ? g_pSoundEnt->m_iFreeSound : SOUNDLIST_EMPTY; }

CSound* CSoundEnt::SoundPointerForIndex(int index)
{
	if (!g_pSoundEnt)
		return nullptr;
	if (index >= MAX_WORLD_SOUNDS)
	{
		Msg("SoundPointerForIndex() - Index too large!\n");
		return nullptr;
	}
	if (index < 0)
	{
		Msg("SoundPointerForIndex() - Index < 0!\n");
		return nullptr;
	}
	// Slots on the free list are returned too; an index in range does not mean that the sound is
	// active.
	return &g_pSoundEnt->m_SoundPool[index];
}

int CSoundEnt::ClientSoundIndex(const CBaseEntity* player)
{
	if (!g_pSoundEnt || !player)
		return SOUNDLIST_EMPTY;
	// Entity 1 has slot 0, following the order in which InitializeSoundList reserves them. This
	// only makes sense for a player's entity.
	return player->entindex() - 1;
}

// The type must match exactly, context bits included, and the volume serves as the radius of
// hearing. A sound of volume 100 at distance 150 is passed over, while one of volume 400 at
// distance 300 qualifies. Of two equally near, the first in the list is kept.
CSound* CSoundEnt::GetNearestSoundOfType(int type, const Vector& origin)
{
	if (!g_pSoundEnt)
		return nullptr;
	CSound* nearest = nullptr;
	float nearestDistance = 268435456.0f;
	for (int i = g_pSoundEnt->m_iActiveSound; i != SOUNDLIST_EMPTY; i = g_pSoundEnt->m_SoundPool[i].m_iNext)
	{
		CSound& sound = g_pSoundEnt->m_SoundPool[i];
		if (sound.m_iType != type)
			continue;
		const float distance = (sound.m_vecOrigin - origin).Length();
		if (distance <= static_cast<float>(sound.m_iVolume) && distance < nearestDistance)
		{
			nearestDistance = distance;
			nearest = &sound;
		}
	}
	return nearest;
}

int CSoundEnt::ISoundsInList(int listType)
{
	if (!g_pSoundEnt)
		return 0;
	int index;
	if (listType == SOUNDLISTTYPE_FREE)
		index = g_pSoundEnt->m_iFreeSound;
	else if (listType == SOUNDLISTTYPE_ACTIVE)
		index = g_pSoundEnt->m_iActiveSound;
	else
	{
		Msg("Unknown Sound List Type!\n");
		return 0;
	}
	int count = 0;
	// Walks the whole list for each call, and relies on the links ending, which OnRestore checks
	// for a loaded game.
	for (; index != SOUNDLIST_EMPTY; index = g_pSoundEnt->m_SoundPool[index].m_iNext)
		++count;
	return count;
}

DATA_BEGIN(CAISound)
DATA_KEYFIELD(m_iSoundType, FIELD_INTEGER, "soundtype")
DATA_KEYFIELD(m_iszProxyEntityName, FIELD_STRING, "locationproxy")
DATA_INPUTFUNC(FIELD_INTEGER, "InsertSound", InputInsertSound)
DATA_END()
QV_ENTITY_FACTORY(ai_sound, CAISound);

// The input's number is the volume. The sound comes from the proxy entity when one is named and
// found, otherwise from this entity, which is the owner in both cases. With channel 0, inputs in
// quick succession each take a slot of their own for 0.3 s.
void CAISound::InputInsertSound(InputData& data)
{
	const int volume = data.value.Int();
	Vector origin = GetAbsOrigin();
	if (m_iszProxyEntityName != STRING_NONE)
	{
		if (CBaseEntity* proxy = gEntList.FindEntityByName(nullptr, m_iszProxyEntityName))
			origin = proxy->GetAbsOrigin();
		else
			DevWarning("Warning- ai_sound cannot find proxy entity named '%s'. Using self.\n",
					   STRING(m_iszProxyEntityName));
	}
	CSoundEnt::InsertSound(m_iSoundType, origin, volume, 0.3f, this, 0);
}
