#pragma once

#define QV_VERSION_ENGINE_SOUND_SERVER "IEngineSoundServer003"

class IRecipientFilter;
struct Vector;
template <class T>
class CUtlMemory;
template <class T, class A>
class CUtlVector;
using SoundOrigins = CUtlVector<Vector, CUtlMemory<Vector>>;

class IEngineSound
{
public:
	virtual bool PrecacheSound(const char* sample, bool preload = false) = 0;
	virtual bool IsSoundPrecached(const char* sample) = 0;
	virtual void PrefetchSound(const char* sample) = 0;
	// Seconds one play of a wave (or of "!N", sentence N) lasts; 0 when not known.
	virtual float GetSoundDuration(const char* sample) = 0;
	// Plays a wave from an entity to the filter's players, and adds where it
	// played from to origins. Flag 1 or 2 changes the volume or pitch of the
	// wave already playing on that entity's channel.
	virtual void EmitSound(IRecipientFilter& filter, int entityIndex, int channel, const char* sample, float volume,
						   int soundLevel, int flags, int pitch, const Vector* origin, const Vector* direction,
						   SoundOrigins* origins, bool updatePositions, float soundTime,
						   int speakerEntity) = 0;
	// Plays a sample on an entity's channel to every client.
	virtual void EmitSound(int entityIndex, int channel, const char* sample, float volume, float attenuation, int flags,
						   int pitch) = 0;
	// Stops the sample playing on the entity's channel.
	virtual void StopSound(int entityIndex, int channel, const char* sample) = 0;
	// Plays a sentence of the engine's sentence list from an entity to the filter's players.
	virtual void EmitSentenceByIndex(IRecipientFilter& filter, int entityIndex, int channel, int sentenceIndex,
									 float volume, int soundLevel, int flags, int pitch) = 0;
	// How much of a sound of this level is left at a distance: 1 near, 0 out of hearing.
	virtual float GetDistGainFromSoundLevel(int soundLevel, float distance) = 0;
	// Plays a wave (or "!N", sentence N) where the listener is, heard by this client alone.
	virtual void EmitAmbientSound(const char* sample, float volume, int pitch, int flags, float soundTime) = 0;
	// The room's reverb and the player's own effect (underwater and the like) for the filter's players.
	virtual void SetRoomType(IRecipientFilter& filter, int roomType) = 0;
	virtual void SetPlayerDSP(IRecipientFilter& filter, int dspType, bool fastReset) = 0;

protected:
	~IEngineSound() = default;
};
