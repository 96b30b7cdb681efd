#pragma once
#define IENGINESOUND_SERVER_INTERFACE_VERSION "IEngineSoundServer003"

class IRecipientFilter;

class IEngineSound
{
public:
	virtual bool PrecacheSound(const char* sample, bool preload = false) = 0;
	virtual bool IsSoundPrecached(const char* sample) = 0;
	// Plays a sample on an entity's channel to every client.
	virtual void EmitSound(int entityIndex, int channel, const char* sample, float volume, float attenuation, int flags,
						   int pitch) = 0;
	// Stops the sample playing on the entity's channel.
	virtual void StopSound(int entityIndex, int channel, const char* sample) = 0;
	// Plays a sentence of the engine's sentence list from an entity to the filter's players.
	virtual void EmitSentenceByIndex(IRecipientFilter& filter, int entityIndex, int channel, int sentenceIndex,
									 float volume, int soundLevel, int flags, int pitch) = 0;

protected:
	~IEngineSound() = default;
};
