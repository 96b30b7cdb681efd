// The entity's own sound operations: emission around the entity, stopping,
// and the questions about a sound's parameters for an actor's model.
#include <cstdio>

#include "platform/brodel0/profile.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundscripts.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/sound/soundemittersystem.h"
#include "server/world/sentences.h"

// The audience is worked out from this entity and the sound's name, then the static overload plays
// it under this entity's index.
void CBaseEntity::EmitSound(const char* soundName, float soundTime, float* duration)
{
	QV_PROFILE_BUDGET("CBaseEntity::EmitSound", QV_BUDGET_OTHER);
	CPASAttenuationFilter filter(this, soundName);
	EmitSoundParams params;
	params.m_pSoundName = soundName;
	params.m_flSoundTime = soundTime;
	params.m_pflSoundDuration = duration;
	params.m_bWarnOnDirectWaveReference = true;
	EmitSound(filter, entindex(), params);
}

// The caller chooses audience and index here. The origin is carried as a pointer, so the vector
// must outlive the call; null gives no explicit place.
void CBaseEntity::EmitSound(IRecipientFilter& filter, int entityIndex, const char* soundName, const Vector* origin,
							float soundTime, float* duration)
{
	QV_PROFILE_BUDGET("CBaseEntity::EmitSound", QV_BUDGET_OTHER);
	EmitSoundParams params;
	params.m_pSoundName = soundName;
	params.m_pOrigin = origin;
	params.m_flSoundTime = soundTime;
	params.m_pflSoundDuration = duration;
	params.m_bWarnOnDirectWaveReference = true;
	EmitSound(filter, entityIndex, params);
}

void CBaseEntity::StopSound(const char* soundName) { StopSound(entindex(), soundName); }

bool CBaseEntity::GetParametersForSound(const char* soundName, SoundScriptParameters& params, const char* actorModel)
{
	// Without the emitter interface the answer is false and params keeps its old contents.
	if (!soundemitterbase)
		return false;
	// A null model becomes an empty string, so the gender query receives a real string.
	int32_t gender = soundemitterbase->GetActorGender(actorModel ? actorModel : "");
	return soundemitterbase->GetParametersForSound(soundName, params, gender, false);
}

int CBaseEntity::LookupSoundLevel(const char* soundName) { return GetSoundLevelForSound(soundName); }

float CBaseEntity::GetSoundDuration(const char* soundName, const char* actorModel)
{
	if (!soundName || !enginesound)
		return 0.0f;
	// Marks in front of a name steer the mixer; they are not part of it.
	const char* wave = UTIL_TranslateSoundName(SkipSoundPrefix(soundName), actorModel);
	// The translation may yield no wave; that counts as length 0, like a null name or a missing
	// engine.
	return wave ? enginesound->GetSoundDuration(wave) : 0.0f;
}

void CBaseEntity::GenderExpandString(const char* in, char* out, int outSize)
{
	// Without the emitter the text is copied unexpanded, cut to outSize - 1 characters and
	// terminated. Null input gives an empty string.
	string_t model = GetModelName();
	if (soundemitterbase)
		soundemitterbase->GenderExpandString(model != STRING_NONE ? STRING(model) : "", in, out, outSize);
	else if (out && outSize > 0)
		snprintf(out, static_cast<size_t>(outSize), "%s", in ? in : "");
}

void EmitEntitySound(int entityIndex, int channel, const char* name, float volume, float attenuation, int flags,
					 int pitch, bool reliable)
{
	if (!name || !name[0])
		return;
	CBaseEntity* entity = UTIL_EntityByIndex(entityIndex);
	// An index without an entity centres the audience on the world's origin, while the index
	// itself is still passed on below.
	CPASAttenuationFilter filter(entity ? entity->GetSoundEmissionOrigin() : Vector(0, 0, 0), attenuation);
	if (reliable)
		filter.MakeReliable();
	EmitSoundParams params;
	params.m_nChannel = channel;
	params.m_pSoundName = name;
	params.m_flVolume = volume;
	// Attenuation 0.8 gives 20 / 0.8 + 50 = 75. Zero or less gives level 0, which also avoids the
	// division by zero.
	params.m_SoundLevel = attenuation > 0.0f ? static_cast<int>(20.0f / attenuation + 50.0f) : 0;
	params.m_nFlags = flags;
	params.m_nPitch = pitch;
	CBaseEntity::EmitSound(filter, entityIndex, params);
}
