#pragma once
// The sounds NPCs hear: not what the engine plays, but abstract sounds (a kind,
// a point, a radius, an expiry) that game code inserts when something happens
// an NPC should notice. One "soundent" entity per level keeps them in a fixed
// pool of 64 slots, expires them ten times a second and reserves one slot per
// player; "ai_sound" lets a map insert one through an input.
#include <cstdint>

#include "server/entity/ehandle.h"
#include "server/entity/pointentity.h"

// Sound kinds (the low 20 bits) and the context bits that qualify them.
constexpr int SOUND_NONE = 0;
constexpr int SOUND_COMBAT = 0x1;
constexpr int SOUND_WORLD = 0x2;
constexpr int SOUND_PLAYER = 0x4;
constexpr int SOUND_DANGER = 0x8;
constexpr int SOUND_BULLET_IMPACT = 0x10;
constexpr int SOUND_CARCASS = 0x20;
constexpr int SOUND_MEAT = 0x40;
constexpr int SOUND_GARBAGE = 0x80;
constexpr int SOUND_THUMPER = 0x100;
constexpr int SOUND_BUGBAIT = 0x200;
constexpr int SOUND_PHYSICS_DANGER = 0x400;
constexpr int SOUND_DANGER_SNIPERONLY = 0x800;
constexpr int SOUND_MOVE_AWAY = 0x1000;
constexpr int SOUND_PLAYER_VEHICLE = 0x2000;
constexpr int SOUND_KIND_MASK = 0xFFFFF;
constexpr int SOUND_CONTEXT_FROM_SNIPER = 0x100000;
constexpr int SOUND_CONTEXT_GUNFIRE = 0x200000;
constexpr int SOUND_CONTEXT_REACT_TO_SOURCE = 0x1000000;
constexpr int SOUND_CONTEXT_EXPLOSION = 0x2000000;

constexpr int MAX_WORLD_SOUNDS = 64;
constexpr int SOUNDLIST_EMPTY = -1;
constexpr int SOUNDLISTTYPE_FREE = 1;
constexpr int SOUNDLISTTYPE_ACTIVE = 2;

// One slot of the pool.
class CSound
{
public:
	DATA_DECLARE_PLAIN();

	void Clear();
	// A player's reserved slot after death or disconnect: silent, still in the active list.
	void Reset();
	bool FIsSound() const;
	bool FIsScent() const;
	// Where an NPC turns or moves to: the owner for sounds that follow their source.
	Vector GetSoundReactOrigin();
	const Vector& GetSoundOrigin() const { return m_vecOrigin; }
	int SoundType() const { return m_iType; }
	int Volume() const { return m_iVolume; }
	CBaseEntity* GetOwner() const { return m_hOwner.Get(); }
	int NextSound() const { return m_iNext; }
	bool ValidateOwner() const;

	EHANDLE m_hOwner;
	int m_iVolume = 0;
	float m_flOcclusionScale = 0.0f;
	int m_iType = 0;
	bool m_bNoExpirationTime = false;
	float m_flExpireTime = 0.0f;
	int16_t m_iNext = SOUNDLIST_EMPTY;
	int m_ownerChannelIndex = 0;
	Vector m_vecOrigin;
	// The hearing chain of whichever NPC listened last; not saved.
	int m_iNextAudible = 0;
};

// One per level: a point entity that never crosses a level transition, so
// each level starts its own list. Nothing of it reaches clients, and it takes
// no edict: a loaded game puts its entities back at their saved indices after
// the level has already made a fresh sound entity.
class CSoundEnt : public CPointEntity
{
public:
	QV_CLASS(CSoundEnt, CPointEntity);
	DATA_DECLARE();

	CSoundEnt();
	void Spawn() override;
	void Precache() override {}
	void OnRestore() override;
	void SoundThink();

	static bool InitSoundEnt();
	static void ShutdownSoundEnt();
	static void InsertSound(int type, const Vector& origin, int volume, float duration);
	static void InsertSound(int type, const Vector& origin, int volume, float duration, CBaseEntity* owner,
							int channel = 0);
	static int ActiveList();
	static int FreeList();
	// The sound of a slot (0..63); bad slots are reported and give none.
	static CSound* SoundPointerForIndex(int index);
	// The slot reserved for a client's player: its entity index - 1.
	static int ClientSoundIndex(const CBaseEntity* player);
	static CSound* GetNearestSoundOfType(int type, const Vector& origin);
	static int ISoundsInList(int listType);

private:
	void InitializeSoundList();
	// Both lists stay inside the pool, end, and share no slot.
	bool ListsAreWhole() const;
	int AllocSound();
	void FreeSound(int index, int previous);
	static void Fill(CSound* sound, int type, const Vector& origin, int volume, float duration);
	static void Report(int type, float duration, bool anyLevel);

	int m_iFreeSound = SOUNDLIST_EMPTY;
	int m_iActiveSound = SOUNDLIST_EMPTY;
	int m_cLastActiveSounds = 0;
	CSound m_SoundPool[MAX_WORLD_SOUNDS];
};

extern CSoundEnt* g_pSoundEnt;

class CAISound : public CPointEntity
{
public:
	QV_CLASS(CAISound, CPointEntity);
	DATA_DECLARE();

	void InputInsertSound(InputData& data);

	int m_iSoundType = 0;
	string_t m_iszProxyEntityName = STRING_NONE;
};
