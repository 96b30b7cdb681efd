// The client's sound emitter: script sounds resolved to their wave and played
// through the engine's sound service, raw waves played as named, stops,
// ambient sounds, precaches, captions for the HUD, and the console's
// "playgamesound". The road of a name is the server's too (CSoundEmitterCore).
#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/hud/hud.h"
#include "client/hud/hud_closecaption.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/soundscripts.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundemitter_core.h"

namespace
{
// The instance is built on the first call, and every method of the emitter that needs the core
// reaches it through here, so they all work on the same state.
CSoundEmitterCore& Core()
{
	// The mark leads this side's trace lines, as in "(cl) EmitSound:  ...".
	static CSoundEmitterCore core("(cl)");
	return core;
}

// Gives "" rather than null for a negative index, an index with no entity or an entity with no
// model name, so the gender lookup always gets a string.
const char* ModelOfEntity(int entityIndex)
{
	C_BaseEntity* entity = entityIndex >= 0 ? g_EntityList.GetBaseEntity(entityIndex) : nullptr;
	return entity && entity->GetModelName() ? entity->GetModelName() : "";
}

// Tests the entity itself first and then its chain of move parents, so something attached to a
// player counts as the player's. A negative index or an empty slot gives false.
bool EmittedByPlayer(int entityIndex)
{
	int depth = 0;
	// The depth limit ends the walk after 64 entities, so a chain that loops back on itself can't
	// hang the client.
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
void CaptionPlayedSound(IRecipientFilter& filter, const char* token, float duration, bool fromPlayer)
{
	// With no globals record at all, the caption goes on as in a single-player game.
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		return;
	// The recipients are copied because the caption setting may empty the list, and the caller's
	// own filter must keep its recipients.
	C_RecipientFilter listeners;
	listeners.AddRecipientsOf(filter);
	C_BaseEntity::DropRecipientsWithoutCaptions(listeners);
	if (listeners.GetRecipientCount() == 0)
		return;
	// Caption tokens are looked up in lower case, so "Test.LateBell" becomes "test.latebell". A
	// null token becomes an empty one and a longer one is cut to 255 characters. The cast to
	// unsigned char is needed because tolower is undefined for negative char values.
	char lower[256];
	snprintf(lower, sizeof(lower), "%s", token ? token : "");
	for (char* c = lower; *c; ++c)
		*c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
	if (auto* caption = static_cast<CHudCloseCaption*>(gHUD.FindElement("CHudCloseCaption")))
		caption->ProcessCaption(lower, duration, fromPlayer);
}
} // namespace

// It is all or nothing: the caption setting is this client's own, so no recipient is looked at
// singly.
void C_BaseEntity::DropRecipientsWithoutCaptions(C_RecipientFilter& filter)
{
	if (!IsCloseCaptionEnabled())
		filter.RemoveAllRecipients();
}

void CSoundEmitterSystem::TraceEmitSound(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	Core().TraceEmitSoundV(format, args);
	va_end(args);
}

// A raw name goes straight to the engine. Any other name is resolved in the scripts, with the
// gender of the entity's model, and then played. Only the script road can end in a caption.
void CSoundEmitterSystem::EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& ep)
{
	QV_PROFILE_BUDGET("CSoundEmitterSystem::EmitSound (calls engine)", QV_BUDGET_OTHER);
	const char* name = ep.m_pSoundName;
	// Leaving here writes nothing to the caller's duration, so a caller that reads it must have
	// set it beforehand.
	if (!enginesound || !name)
		return;
	// Tested before the script system is needed, so raw waves and sentences play even when there
	// is none.
	if (IsRawSoundName(name))
	{
		Core().EmitRawSample(enginesound, filter, entityIndex, ep);
		return;
	}
	if (!soundemitterbase)
		return;
	SoundScriptParameters script;
	float soundTime = 0.0f;
	const int32_t gender = soundemitterbase->GetActorGender(ModelOfEntity(entityIndex));
	// Resolving fills both the script's values and the start time: a script delay of 250 ms gives
	// the current time plus 0.25. When it fails, nothing plays and no caption shows.
	if (!Core().ResolveScriptSound(soundemitterbase, name, gender, ep, ClientCurTime(), script, soundTime))
		return;
	const float duration = Core().EmitScriptSound(enginesound, filter, entityIndex, ep, script, soundTime);
	// A volume or pitch change concerns a sound that is already playing, so it must not show the
	// caption a second time. The caption's token is the script name, not the wave.
	if (!(ep.m_nFlags & (SND_CHANGE_VOL | SND_CHANGE_PITCH)) && ep.m_bEmitCloseCaption)
		CaptionPlayedSound(filter, name, duration, EmittedByPlayer(entityIndex));
}

// A script sound stops on the channel its script names, once for each of its waves, whatever
// channel is passed. A raw wave stops on the channel given here.
void CSoundEmitterSystem::StopSound(int entityIndex, int channel, const char* name)
{
	Core().StopSound(enginesound, soundemitterbase, entityIndex, channel, name);
}

// The position and sound level are accepted but not used. The name is tried as a sentence, then as
// a marked raw wave, then as a script sound, and the first match ends the call.
void CSoundEmitterSystem::EmitAmbientSound(int entityIndex, const Vector&, const char* name, float volume, int,
										   int flags, int pitch, float soundTime, float* duration)
{
	if (!enginesound || !name)
		return;
	if (name[0] == '!')
	{
		// The engine is given the sentence by number: "!FACE_1" is looked up as "FACE_1" and, at
		// index 1, played as "!1". An unknown sentence, or no engine, gives a negative index and
		// nothing plays.
		const int sentence = engine ? engine->SentenceIndexFromName(name + 1) : -1;
		if (sentence < 0)
			return;
		char text[32];
		snprintf(text, sizeof(text), "!%d", sentence);
		enginesound->EmitAmbientSound(text, volume, pitch, flags, soundTime);
		if (duration)
			*duration = enginesound->GetSoundDuration(text);
		TraceEmitSound("UTIL_EmitAmbientSound:  Sentence emitted '%s' (ent %i)\n", text, entityIndex);
		return;
	}
	if (HasRawWaveMark(name))
	{
		enginesound->EmitAmbientSound(name, volume, pitch, flags, soundTime);
		if (duration)
			*duration = enginesound->GetSoundDuration(name);
		TraceEmitSound("EmitAmbientSound:  Raw wave emitted '%s' (ent %i)\n", name, entityIndex);
		return;
	}
	SoundScriptParameters script;
	// A name that no script defines ends here, with the caller's duration left as it was.
	if (!Core().ResolveAmbientScriptSound(soundemitterbase, name, volume, pitch, flags, script))
		return;
	// The script's own sound level is not the engine's to use here: ambient sounds play where the listener is.
	enginesound->EmitAmbientSound(script.soundname, script.volume, script.pitch, flags, soundTime);
	// Asked for even when the caller wants no duration, because the caption below needs it.
	const float length = enginesound->GetSoundDuration(script.soundname);
	if (duration)
		*duration = length;
	TraceEmitSound("EmitAmbientSound:  '%s' emitted as '%s' (ent %i)\n", name, script.soundname, entityIndex);
	// Only a fresh start is captioned; a change or a stop refers to a sound that was captioned
	// when it began.
	if (!(flags & (SND_CHANGE_VOL | SND_CHANGE_PITCH | SND_STOP)))
	{
		CLocalPlayerFilter listener;
		listener.MakeReliable();
		CaptionPlayedSound(listener, name, length, false);
	}
}

void CSoundEmitterSystem::PrecacheSound(const char* name)
{
	if (!enginesound || !name)
		return;
	Warning("Direct precache of %s\n", name);
	// The engine must be asked before the precache below, after which the sound would count as
	// known and the late warning could not appear.
	if (!C_BaseEntity::IsPrecacheAllowed() && !enginesound->IsSoundPrecached(name))
		Warning("Late precache of %s\n", name);
	enginesound->PrecacheSound(name, true);
}

// A script name gives a wave of its entry, while a raw name comes back as it was given.
const char* CSoundEmitterSystem::TranslateSoundName(const char* name, int gender)
{
	return Core().TranslateSoundName(soundemitterbase, name, gender);
}

// Without a sound service or a wave for the name, the length is 0.
float CSoundEmitterSystem::GetSoundDuration(const char* name, int gender)
{
	const char* wave = TranslateSoundName(name, gender);
	return enginesound && wave ? enginesound->GetSoundDuration(wave) : 0.0f;
}

const char* CSoundEmitterSystem::GetWavFileForSound(const char* name, int gender)
{
	return soundemitterbase && name ? soundemitterbase->GetWavFileForSound(name, gender) : nullptr;
}

void UTIL_EmitAmbientSound(int entityIndex, const Vector& origin, const char* sample, float volume, int soundLevel,
						   int flags, int pitch, float soundTime, float* duration)
{
	SoundEmitterSystem()->EmitAmbientSound(entityIndex, origin, sample, volume, soundLevel, flags, pitch, soundTime,
										   duration);
}

const char* UTIL_TranslateSoundName(const char* name, int gender)
{
	return SoundEmitterSystem()->TranslateSoundName(name, gender);
}

void PrecacheSound(const char* name) { SoundEmitterSystem()->PrecacheSound(name); }

void CSoundEmitterSystem::EmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token,
										   float duration, bool)
{
	// A negative duration means that the caller doesn't know it. The default of 2 s stands unless
	// the token names a script sound whose wave has a length above 0: a 1.5 s wave gives 1.5. A
	// duration of 0 is kept as passed.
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
	CaptionPlayedSound(filter, token, duration, EmittedByPlayer(entityIndex));
}

// The parameters are reset before any check, so nothing of an earlier lookup is left in them when
// this returns false early. A null model is looked up as "".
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
	CPASAttenuationFilter filter(this, soundName);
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
	// Callers of this form name their sound directly, so a raw wave is reported. The form that
	// takes EmitSoundParams leaves the choice to its caller.
	params.m_bWarnOnDirectWaveReference = true;
	SoundEmitterSystem()->EmitSound(filter, entityIndex, params);
}

void C_BaseEntity::EmitSound(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params)
{
	QV_PROFILE_BUDGET("CBaseEntity::EmitSound", QV_BUDGET_OTHER);
	SoundEmitterSystem()->EmitSound(filter, entityIndex, params);
}

// Channel 0 is no limit for a script sound, which stops on its script's own channel.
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
	// The array's size counts the closing zero, which stands for the blank here: 13 letters and 1
	// make 14. A shorter line gives an empty prefix, which matches every name.
	const size_t skip = sizeof(kCommand); // the name and one blank
	const char* prefix = partial && strlen(partial) > skip ? partial + skip : "";
	const size_t prefixLength = strlen(prefix);
	if (!soundemitterbase)
		return 0;
	int count = 0;
	// Runs from the last sound to the first and stops when the table is full, so later entries are
	// offered first.
	for (int32_t i = soundemitterbase->GetSoundCount() - 1; i >= 0 && count < COMMAND_COMPLETION_MAXITEMS; --i)
	{
		const char* name = soundemitterbase->GetSoundName(i);
		if (!name || (prefixLength && strncasecmp(name, prefix, prefixLength)))
			continue;
		// A name too long for its slot is cut, never written past it.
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
	// The count includes the command itself, so below 2 no sound was named.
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
	// The optional second argument is a distance along the player's view. Text that is no number
	// reads as 0, which puts the sound at the eyes.
	const Vector origin = player->EyePosition() + forward * static_cast<float>(atof(engine->Cmd_Argv(2)));
	CPASAttenuationFilter filter(player, 0.0f);
	EmitSoundParams params;
	params.m_pSoundName = name;
	// Only the address is kept, so the origin has to live until the emit call below returns.
	params.m_pOrigin = &origin;
	params.m_flVolume = 0.0f;
	params.m_nPitch = 0;
	// Index 0 is the world, so a caption from this road does not count as the player's.
	C_BaseEntity::EmitSound(filter, 0, params);
}

void FlushSoundScripts()
{
	if (!soundemitterbase)
		return;
	// Unloading has to come first: the other way round, no entries would be left.
	soundemitterbase->UnloadScripts();
	soundemitterbase->LoadScripts();
}

ConCommand playgamesound("playgamesound", PlayGameSound, "Play a sound from the game sounds txt file", 0,
						 PlayGameSoundCompletion);
ConCommand cl_soundemitter_flush("cl_soundemitter_flush", FlushSoundScripts,
								 "Flushes the sounds.txt system (client only)");
} // namespace
