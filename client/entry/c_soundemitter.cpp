// The client's sound emitter: script sounds resolved to their wave and played
// through the engine's sound service, raw waves played as named, stops,
// captions for the HUD, and the console's "playgamesound".
#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/hud/hud.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundemitter.h"
#include "shared/sound/emitsound.h"

namespace
{
bool IsRawSample(const char* name)
{
	return name && (strcasestr(name, ".wav") || strcasestr(name, ".mp3") || name[0] == '!');
}

float Now() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }

// Each wave reported once for the library's life.
void ReportDirectWave(const char* referrer, const char* wave)
{
	static std::set<std::string> reported;
	if (reported.insert(wave ? wave : "").second)
		DevMsg("%s directly referenced wave %s (should use game_sounds.txt system instead)\n", referrer, wave);
}

const char* ModelOfEntity(int entityIndex)
{
	C_BaseEntity* entity = entityIndex >= 0 ? g_EntityList.GetBaseEntity(entityIndex) : nullptr;
	return entity && entity->GetModelName() ? entity->GetModelName() : "";
}

bool EmittedByPlayer(int entityIndex)
{
	int depth = 0;
	for (C_BaseEntity* entity = entityIndex >= 0 ? g_EntityList.GetBaseEntity(entityIndex) : nullptr;
		 entity && depth < 64; entity = entity->GetMoveParent(), ++depth)
	{
		if (entity->IsPlayer())
			return true;
	}
	return false;
}

void ResetParameters(SoundScriptParameters& params) { params = SoundScriptParameters(); }

// Captions are the single-player game's: the local player is the only listener.
void CaptionPlayedSound(IRecipientFilter& filter, int entityIndex, const char* token, float duration)
{
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		return;
	// With captions off the filter counts as empty.
	if (!IsCloseCaptionEnabled() || filter.GetRecipientCount() == 0)
		return;
	char lower[256];
	snprintf(lower, sizeof(lower), "%s", token ? token : "");
	for (char* c = lower; *c; ++c)
		*c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
	if (auto* caption = static_cast<CHudCloseCaption*>(gHUD.FindElement("CHudCloseCaption")))
		caption->ProcessCaption(lower, duration, EmittedByPlayer(entityIndex));
}
} // namespace

void CSoundEmitterSystem::TraceEmitSound(const char* format, ...)
{
	ConVar* trace = cvar ? cvar->FindVar("sv_soundemitter_trace") : nullptr;
	if (!trace || !trace->GetInt())
		return;
	char text[256];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	Msg("%s %s", "(cl)", text);
}

void CSoundEmitterSystem::EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& ep)
{
	QV_PROFILE_BUDGET("CSoundEmitterSystem::EmitSound (calls engine)", QV_BUDGET_OTHER);
	const char* name = ep.m_pSoundName;
	if (!enginesound || !name)
		return;
	if (IsRawSample(name))
	{
		if (ep.m_bWarnOnDirectWaveReference && strcasestr(name, ".wav"))
			ReportDirectWave("Emitsound", name);
		enginesound->EmitSound(filter, entityIndex, ep.m_nChannel, name, ep.m_flVolume, ep.m_SoundLevel,
							   ep.m_nFlags, ep.m_nPitch, ep.m_pOrigin, nullptr, &ep.m_UtlVecSoundOrigin, true,
							   ep.m_flSoundTime, ep.m_nSpeakerEntity);
		if (ep.m_pflSoundDuration)
			*ep.m_pflSoundDuration = enginesound->GetSoundDuration(name);
		TraceEmitSound("EmitSound:  Raw wave emitted '%s' (ent %i)\n", name, entityIndex);
		return;
	}
	if (!soundemitterbase)
		return;
	SoundScriptParameters script;
	ResetParameters(script);
	const int32_t gender = soundemitterbase->GetActorGender(ModelOfEntity(entityIndex));
	if (!soundemitterbase->GetParametersForSound(name, script, gender, true) || !script.soundname[0])
		return;
	if (!strncasecmp(script.soundname, "vo", 2) && script.channel != kSoundChannelVoice &&
		script.channel != kSoundChannelStream)
		DevMsg("EmitSound:  Voice wave file %s doesn't specify CHAN_VOICE or CHAN_STREAM for sound %s\n",
			   script.soundname, name);
	if (ep.m_nFlags & SND_CHANGE_PITCH)
		script.pitch = ep.m_nPitch;
	if (ep.m_nFlags & SND_CHANGE_VOL)
		script.volume = ep.m_flVolume;
	float soundTime = ep.m_flSoundTime;
	if (soundTime == 0.0f && script.delay_msec != 0)
		soundTime = static_cast<float>(script.delay_msec) * 0.001f + Now();
	enginesound->EmitSound(filter, entityIndex, script.channel, script.soundname, script.volume, script.soundlevel,
						   ep.m_nFlags, script.pitch, ep.m_pOrigin, nullptr, &ep.m_UtlVecSoundOrigin, true,
						   soundTime, ep.m_nSpeakerEntity);
	const float duration = enginesound->GetSoundDuration(script.soundname);
	if (ep.m_pflSoundDuration)
		*ep.m_pflSoundDuration = duration;
	TraceEmitSound("EmitSound:  '%s' emitted as '%s' (ent %i)\n", name, script.soundname, entityIndex);
	if (!(ep.m_nFlags & (SND_CHANGE_VOL | SND_CHANGE_PITCH)) && ep.m_bEmitCloseCaption)
		CaptionPlayedSound(filter, entityIndex, name, duration);
}

void CSoundEmitterSystem::StopSound(int entityIndex, int channel, const char* name)
{
	if (!enginesound || !name)
		return;
	if (IsRawSample(name))
	{
		enginesound->StopSound(entityIndex, channel, name);
		TraceEmitSound("StopSound:  Raw wave stopped '%s' (ent %i)\n", name, entityIndex);
		return;
	}
	if (!soundemitterbase)
		return;
	const int32_t index = soundemitterbase->GetSoundIndex(name);
	const SoundScriptEntryInfo* entry = index >= 0 ? soundemitterbase->GetEntry(index) : nullptr;
	if (!entry)
		return;
	for (const SoundWaveEntry& wave : entry->waves)
	{
		const char* waveName = soundemitterbase->GetWaveName(wave);
		if (!waveName)
			continue;
		enginesound->StopSound(entityIndex, entry->channel, waveName);
		TraceEmitSound("StopSound:  '%s' stopped as '%s' (ent %i)\n", name, waveName, entityIndex);
	}
}

void CSoundEmitterSystem::EmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token,
										   float duration, bool)
{
	if (duration < 0.0f)
	{
		SoundScriptParameters script;
		ResetParameters(script);
		duration = 2.0f;
		if (soundemitterbase && enginesound && soundemitterbase->GetParametersForSound(token, script, 0, false) &&
			script.soundname[0])
		{
			const float waveDuration = enginesound->GetSoundDuration(script.soundname);
			if (waveDuration > 0.0f)
				duration = waveDuration;
		}
	}
	CaptionPlayedSound(filter, entityIndex, token, duration);
}

bool GetSoundScriptParameters(const char* name, SoundScriptParameters& params, const char* actorModel)
{
	ResetParameters(params);
	if (!soundemitterbase || !name)
		return false;
	const int32_t gender = soundemitterbase->GetActorGender(actorModel ? actorModel : "");
	return soundemitterbase->GetParametersForSound(name, params, gender, false);
}

// --- the entity's forms -------------------------------------------------------------------

void C_BaseEntity::EmitSound(const char* soundName, float soundTime, float* duration)
{
	QV_PROFILE_BUDGET("CBaseEntity::EmitSound", QV_BUDGET_OTHER);
	CPASAttenuationFilter filter(this, 0.0f);
	EmitSound(filter, entindex(), soundName, nullptr, soundTime, duration);
}

void C_BaseEntity::EmitSound(IRecipientFilter& filter, int entityIndex, const char* soundName, const Vector* origin,
							 float soundTime, float* duration)
{
	QV_PROFILE_BUDGET("CBaseEntity::EmitSound", QV_BUDGET_OTHER);
	EmitSoundParams params;
	params.m_pSoundName = soundName;
	params.m_pOrigin = origin;
	params.m_flSoundTime = soundTime;
	params.m_pflSoundDuration = duration;
	params.m_bWarnOnDirectWaveReference = true;
	SoundEmitterSystem()->EmitSound(filter, entityIndex, params);
}

void C_BaseEntity::EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params)
{
	QV_PROFILE_BUDGET("CBaseEntity::EmitSound", QV_BUDGET_OTHER);
	SoundEmitterSystem()->EmitSound(filter, entityIndex, params);
}

void C_BaseEntity::StopSound(const char* soundName) { StopSound(entindex(), 0, soundName); }

void C_BaseEntity::StopSound(int entityIndex, int channel, const char* soundName)
{
	SoundEmitterSystem()->StopSound(entityIndex, channel, soundName);
}

bool C_BaseEntity::GetParametersForSound(const char* soundName, SoundScriptParameters& params,
										 const char* actorModel)
{
	return GetSoundScriptParameters(soundName, params, actorModel);
}

void C_BaseEntity::EmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token,
									CUtlVector<Vector>&, float duration, bool warnIfMissing)
{
	SoundEmitterSystem()->EmitCloseCaption(filter, entityIndex, token, duration, warnIfMissing);
}

// --- console ------------------------------------------------------------------------------

namespace
{
int PlayGameSoundCompletion(const char* partial,
							char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
{
	static const char kCommand[] = "playgamesound";
	const size_t skip = sizeof(kCommand); // the name and one blank
	const char* prefix = partial && strlen(partial) > skip ? partial + skip : "";
	const size_t prefixLength = strlen(prefix);
	if (!soundemitterbase)
		return 0;
	int count = 0;
	for (int32_t i = soundemitterbase->GetSoundCount() - 1; i >= 0 && count < COMMAND_COMPLETION_MAXITEMS; --i)
	{
		const char* name = soundemitterbase->GetSoundName(i);
		if (!name || (prefixLength && strncasecmp(name, prefix, prefixLength)))
			continue;
		snprintf(commands[count++], COMMAND_COMPLETION_ITEM_LENGTH, "%s %s", kCommand, name);
	}
	return count;
}

void PlayGameSound()
{
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
	{
		Msg("Can't play until a game is started.\n");
		return;
	}
	if (!engine || engine->Cmd_Argc() < 2)
		return;
	const char* name = engine->Cmd_Argv(1);
	if (engine->Cmd_Argc() < 3)
	{
		player->EmitSound(name);
		return;
	}
	Vector forward;
	AnglesToVectors(player->EyeAngles(), &forward, nullptr, nullptr);
	const Vector origin = player->EyePosition() + forward * static_cast<float>(atof(engine->Cmd_Argv(2)));
	CPASAttenuationFilter filter(player, 0.0f);
	EmitSoundParams params;
	params.m_pSoundName = name;
	params.m_pOrigin = &origin;
	params.m_flVolume = 0.0f;
	params.m_nPitch = 0;
	C_BaseEntity::EmitSound(filter, 0, params);
}

void FlushSoundScripts()
{
	if (!soundemitterbase)
		return;
	soundemitterbase->UnloadScripts();
	soundemitterbase->LoadScripts();
}

ConCommand playgamesound("playgamesound", PlayGameSound, "Play a sound from the game sounds txt file", 0,
						 PlayGameSoundCompletion);
ConCommand cl_soundemitter_flush("cl_soundemitter_flush", FlushSoundScripts,
								 "Flushes the sounds.txt system (client only)");
} // namespace
