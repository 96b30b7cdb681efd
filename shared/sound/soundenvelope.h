#pragma once
// Looping sounds with envelopes: a patch is one sound on one entity's channel
// whose volume and pitch slide toward targets; the controller moves every
// playing patch once a frame and runs queued commands at their times. Both
// libraries use this controller; the client calls its operations by its own
// names, given beside each below by slot.
#include "shared/entity/string_t.h"
#include "sound_types_binding.h"

class IRecipientFilter;
class ISaveRestoreOps;
class CSoundPatch;
struct EmitSoundParams;

// One point of a scripted envelope; a pair of -1s keeps the previous value.
struct EnvelopePoint
{
	float amplitudeMin, amplitudeMax;
	float durationMin, durationMax;
};

struct EnvelopeDescription
{
	EnvelopePoint* pEnvelope;
	int nEnvelopePoints;
};

enum soundcommands_t
{
	SOUNDCTRL_CHANGE_VOLUME = 0,
	SOUNDCTRL_CHANGE_PITCH = 1,
	SOUNDCTRL_STOP = 2,
	SOUNDCTRL_DESTROY = 3,
};

class CSoundEnvelopeController
{
public:
	virtual void ResetAll() = 0;	 // client: SystemReset
	virtual void SystemUpdate() = 0; // client: SystemUpdate
	// Starts the patch (or restarts its envelopes when playing); volume at most 1.
	virtual void Play(CSoundPatch* patch, float volume, float pitch) = 0; // client: Play
	virtual void QueueCommand(CSoundPatch* patch, float delay, soundcommands_t command, float commandTime,
							  float value) = 0;						  // client: CommandAdd
	virtual void ClearCommands(CSoundPatch* patch) = 0;				  // client: CommandClear
	virtual void StopPatch(CSoundPatch* patch) = 0;					  // client: Shutdown
	// Each creates a patch that stays silent until played; the caller owns it until DestroyPatch.
	virtual CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex,
									 const EmitSoundParams& params) = 0; // client: SoundCreate
	virtual CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex, int channel, const char* name,
									 int soundLevel) = 0; // client: SoundCreate
	// Level 20 / attenuation + 50, or 0 for attenuation 0.
	virtual CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex, int channel, const char* name,
									 float attenuation) = 0;									 // client: SoundCreate
	virtual CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex, const char* name) = 0; // client: SoundCreate
	virtual void DestroyPatch(CSoundPatch* patch) = 0;							// client: SoundDestroy
	virtual void ChangePitch(CSoundPatch* patch, float pitch, float deltaTime) = 0;	  // client: SoundChangePitch
	virtual void ChangeVolume(CSoundPatch* patch, float volume, float deltaTime) = 0; // client: SoundChangeVolume
	virtual void FadeOut(CSoundPatch* patch, float deltaTime, bool destroyOnFadeout = false) = 0; // client: SoundFadeOut
	virtual float GetPitch(CSoundPatch* patch) = 0;												  // client: SoundGetPitch
	virtual float GetVolume(CSoundPatch* patch) = 0;											  // client: SoundGetVolume
	virtual float PlayEnvelope(CSoundPatch* patch, soundcommands_t command,
							   EnvelopeDescription* envelope) = 0; // client: SoundPlayEnvelope
	// Queues one command per point and answers the envelope's total time.
	virtual float PlayEnvelope(CSoundPatch* patch, soundcommands_t command, EnvelopePoint* points,
							   int count) = 0;			  // client: SoundPlayEnvelope
	virtual void AddPlayerToPatches(CPatchPlayer* player) = 0; // client: CheckLoopingSoundsForPlayer
	virtual string_t GetPatchName(CSoundPatch* patch) = 0;  // client: SoundGetName

	static CSoundEnvelopeController& GetController();

protected:
	~CSoundEnvelopeController() = default;
};

// The save operations of a field holding patch pointers.
ISaveRestoreOps* GetSoundSaveRestoreOps();
// Patches alive now.
int SoundPatchCount();
