#pragma once
// The server's side of the shared looping-sound controller: its clock, random
// stream, entities by handle, string pool and sound emitter under the names
// the controller calls, with the filter of one player.
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/sound/emitsound.h"

#include "sound_types_binding.h"

// Patches move once a tick, before the clients' updates are sent.
#define QV_SOUND_PATCH_FRAME_HOOK void PreClientUpdate() override
// A restored patch that was not playing comes back without its queued commands.
constexpr bool kSoundRestoresCommandsOfStoppedPatches = false;
// A fade-out that destroys its patch ends at once at no time or less.
inline bool SoundFadeOutEndsAtOnce(float deltaTime) { return deltaTime <= 0.0f; }

inline float SoundClockTime() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
inline float SoundRandomFloat(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; }
inline string_t SoundPooledString(const char* text) { return AllocPooledString(text); }

// The entity's index, -1 once the handle's entity is gone.
inline int SoundEntityIndex(const CHandleBase& handle)
{
	CBaseEntity* entity = EntityFromHandle(handle);
	return entity ? entity->entindex() : -1;
}
// -1 is the world; an index whose slot holds no entity gives no handle.
inline CHandleBase SoundHandleOfIndex(int entityIndex)
{
	return HandleOfEntity(UTIL_EntityByIndex(entityIndex < 0 ? 0 : entityIndex));
}
inline int SoundPlayerIndex(CPatchPlayer* player)
{
	return player ? player->entindex() : -1;
}

inline void SoundEmit(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params)
{
	CBaseEntity::EmitSound(filter, entityIndex, params);
}
inline void SoundStopOnEntity(int entityIndex, int channel, const char* name)
{
	CBaseEntity::StopSoundOnEntity(entityIndex, channel, name);
}
inline void SoundEmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token,
								  CUtlVector<Vector>& origins, float duration, bool warnIfMissing)
{
	CBaseEntity::EmitCloseCaption(filter, entityIndex, token, origins, duration, warnIfMissing);
}
inline bool SoundScriptParametersFor(const char* name, SoundScriptParameters& params)
{
	return CBaseEntity::GetParametersForSound(name, params, nullptr);
}
