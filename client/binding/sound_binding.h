#pragma once
// The client's side of the shared looping-sound controller: its clock, random
// stream, entities by handle, string pool and sound emitter under the names
// the controller calls, with the filter of one player.
#include "client/effects/c_recipientfilter.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/random.h"
#include "shared/entity/string_t.h"
#include "shared/sound/emitsound.h"
#include "sound_types_binding.h"

// Patches move once a drawn frame.
#define QV_SOUND_PATCH_FRAME_HOOK void Update(float) override
// A restored patch keeps its queued commands whether or not it was playing.
constexpr bool kSoundRestoresCommandsOfStoppedPatches = true;
// A fade-out that destroys its patch ends at once only at exactly no time.
inline bool SoundFadeOutEndsAtOnce(float deltaTime) { return deltaTime == 0.0f; }

inline float SoundClockTime() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
inline float SoundRandomFloat(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; }
inline string_t SoundPooledString(const char* text)
{
	const char* pooled = GetGameStringPool()->AllocPooledString(text);
	return pooled ? MAKE_STRING(pooled) : STRING_NONE;
}

// The entity's index, -1 once the handle's entity is gone.
inline int SoundEntityIndex(const CHandleBase& handle)
{
	C_BaseEntity* entity = g_EntityList.GetBaseEntityFromHandle(handle);
	return entity ? entity->entindex() : -1;
}
// -1 is the world; an index whose slot holds no entity gives no handle.
inline CHandleBase SoundHandleOfIndex(int entityIndex)
{
	C_BaseEntity* entity = g_EntityList.GetBaseEntity(entityIndex < 0 ? 0 : entityIndex);
	return entity ? entity->GetRefEHandle() : CHandleBase();
}
inline int SoundPlayerIndex(CPatchPlayer* player) { return player ? player->entindex() : -1; }

inline void SoundEmit(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params)
{
	C_BaseEntity::EmitSound(filter, entityIndex, params);
}
inline void SoundStopOnEntity(int entityIndex, int channel, const char* name)
{
	C_BaseEntity::StopSound(entityIndex, channel, name);
}
inline void SoundEmitCloseCaption(IRecipientFilter& filter, int entityIndex, const char* token,
								  CUtlVector<Vector>& origins, float duration, bool warnIfMissing)
{
	C_BaseEntity::EmitCloseCaption(filter, entityIndex, token, origins, duration, warnIfMissing);
}
inline bool SoundScriptParametersFor(const char* name, SoundScriptParameters& params)
{
	return C_BaseEntity::GetParametersForSound(name, params, nullptr);
}
