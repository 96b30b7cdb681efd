#pragma once
// The client's side of the shared looping-sound controller. The client has no
// sound emitter of its own yet, so these answer as a client without sounds
// would: patches are made, nothing is heard.
// Stand-in: waits for C_BaseEntity::EmitSound.
#include "platform/engine/handle_base.h"
#include "shared/entity/string_t.h"
#include "shared/sound/emitsound.h"
#include "sound_types_binding.h"

class IRecipientFilter;

inline float SoundClockTime() { return 0.0f; }
inline float SoundRandomFloat(float low, float) { return low; }
inline string_t SoundPooledString(const char* text) { return MAKE_STRING(text); }
inline int SoundEntityIndex(const CHandleBase&) { return -1; }
inline CHandleBase SoundHandleOfIndex(int) { return CHandleBase(); }
inline int SoundPlayerIndex(CPatchPlayer*) { return -1; }
inline void SoundEmit(IRecipientFilter&, int, const EmitSoundParams&) {}
inline void SoundStopOnEntity(int, int, const char*) {}
inline void SoundEmitCloseCaption(IRecipientFilter&, int, const char*, CUtlVector<Vector>&, float, bool) {}
inline bool SoundScriptParametersFor(const char*, SoundScriptParameters&) { return false; }
