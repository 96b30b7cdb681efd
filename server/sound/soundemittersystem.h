#pragma once
// The server's sound emitter: every sound server code precaches, plays or
// stops goes through it. A name decides the road: a script sound resolves
// through the sound scripts, a name holding ".wav" or ".mp3" plays as it is,
// and a name starting "!" is a sentence.
#include "server/effects/soundent.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundemitter_core.h"

class IGameSystem;
class IRecipientFilter;
typedef void* (*InterfaceFactoryFn)(const char* name, int* returnCode);

// Connects the engine's sound scripts; false when they cannot be loaded.
bool SoundEmitterSystem_Init(InterfaceFactoryFn engineFactory);
// The sound-emitter game system, added fifth at start-up.
IGameSystem* SoundEmitterGameSystem();

// The sound level a script sound plays at (75 for a name no script defines).
int GetSoundLevelForSound(const char* soundName);
// 20 / (level - 50) above level 50; 4 at and below it.
float SoundLevelToAttenuation(int soundLevel);

// Plays at a fixed point for every player; "!NAME" plays sentence NAME by index.
void UTIL_EmitAmbientSound(int entityIndex, const Vector& origin, const char* name, float volume, int soundLevel,
						   int flags, int pitch, float soundTime = 0.0f, float* duration = nullptr);
// The wave a sound name plays for an actor's model: a raw name unchanged.
const char* UTIL_TranslateSoundName(const char* name, const char* actorModel);

// An entity's sound as a map entity names it: by name (script sound or raw wave),
// with a channel that counts for a raw wave, a volume and an attenuation (the
// level 20 / attenuation + 50), to the players who hear the entity; a reliable
// sound is never dropped on its way to them.
void EmitEntitySound(int entityIndex, int channel, const char* name, float volume, float attenuation, int flags = 0,
					 int pitch = 100, bool reliable = false);

// The caption id of a token (CRC-32 of its lower-case text), remembered for
// "cc_lookup_crc".
uint32_t RegisterCaptionToken(const char* token);
// True when the listener's position is farther than "scene_maxcaptionradius" from
// every origin the sound of that caption came from (never with the radius 0 or no
// origin). The token plays no part in the test.
bool IsCaptionOutOfRange(const char* token, const Vector& listener, const CUtlVector<Vector>& origins);

// Sends the "CloseCaption" message of a played sound (single-player only).
void InternalEmitCloseCaption(IRecipientFilter& filter, int entityIndex, bool fromPlayer, const char* name,
							 const CUtlVector<Vector>& origins, float duration, bool warnIfMissing);
