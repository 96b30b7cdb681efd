/*
 * Plays sounds whose volume and pitch can slide over time, and schedules changes to them. A patch
 * holds two envelopes, a copied recipient filter and the entity it plays on; one controller owns
 * the pools that patches and commands come from, the list of active patches and a time-ordered
 * command queue. Each SystemUpdate first runs the commands that are due, which set envelope
 * targets, then advances the active patches, which send changed values to the engine. Saving
 * writes a patch together with its queued commands, and restoring puts both back into the
 * controller's lists.
 */
#include "shared/sound/soundenvelope.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/mempool/mempool.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/irecipientfilter.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"
#include "shared/entry/gamesystem.h"
#include "shared/sound/soundemitter_core.h"
#include "sound_binding.h"

namespace
{
ConVar soundpatch_captionlength("soundpatch_captionlength", "2.0", 0x2000,
								"How long looping soundpatch captions should display for.");

// Kept by the constructor and destructor of CSoundPatch, so it stays right only while pooled
// patches are destroyed explicitly before their memory is freed.
int g_SoundPatchCount = 0;

// Moves value toward target by at most speed without overshooting. From 0.2 toward 1.0 with speed
// 0.5 it gives 0.7, then exactly 1.0. Returning the target itself on the last step lets the
// envelope compare floats for equality to see that a slide has ended.
float Approach(float target, float value, float speed)
{
	float delta = target - value;
	if (delta > speed)
		return value + speed;
	if (delta < -speed)
		return value - speed;
	return target;
}
} // namespace

// One value sliding toward its target at a rate.
class CSoundEnvelope
{
public:
	DATA_DECLARE_PLAIN();

	// Starts a slide, or jumps when no time is given or the value is already there. From 0 to 1
	// over 2 seconds the rate is 0.5 per second.
	void SetTarget(float target, float deltaTime)
	{
		if (target != m_current && deltaTime > 0.0f)
		{
			m_target = target;
			// The rate has a floor of 0.1 per second, so a small change can finish early: 1.0 to
			// 0.95 over 2 seconds would need 0.025, is raised to 0.1 and ends after half a second.
			m_rate = std::max(fabsf(target - m_current) / deltaTime, 0.1f);
			return;
		}
		// After a jump the current value equals the target, which ShouldUpdate would take for no
		// change. The forced update makes sure the new value is still sent once.
		if (m_current != target || m_target != target)
			m_forceupdate = true;
		m_current = m_target = target;
		m_rate = 0.0f;
	}
	void SetValue(float value)
	{
		if (m_target != value)
			m_forceupdate = true;
		m_current = m_target = value;
		m_rate = 0.0f;
	}
	// Asking uses up the forced update, so call it once per frame and act on the answer; a second
	// call could say false and the jump would not be sent.
	bool ShouldUpdate()
	{
		if (m_forceupdate)
		{
			m_forceupdate = false;
			return true;
		}
		return m_current != m_target;
	}
	void Update(float deltaTime) { m_current = Approach(m_target, m_current, deltaTime * m_rate); }

	float m_current = 0.0f;
	float m_target = 0.0f;
	float m_rate = 0.0f;
	bool m_forceupdate = false;
};

DATA_BEGIN_PLAIN(CSoundEnvelope)
DATA_FIELD(m_current, FIELD_FLOAT)
DATA_FIELD(m_target, FIELD_FLOAT)
DATA_FIELD(m_rate, FIELD_FLOAT)
DATA_FIELD(m_forceupdate, FIELD_BOOLEAN)
DATA_END()

// A kept copy of the filter a patch was made with.
class CCopyRecipientFilter : public IRecipientFilter
{
public:
	DATA_DECLARE_PLAIN();
	enum
	{
		kInUse = 1,
		kReliable = 2,
		kInitMessage = 4,
	};

	bool IsReliable() const override { return (m_Flags & kReliable) != 0; }
	bool IsInitMessage() const override { return (m_Flags & kInitMessage) != 0; }
	int GetRecipientCount() const override { return m_Recipients.Count(); }
	int GetRecipientIndex(int slot) const override
	{
		return slot >= 0 && slot < m_Recipients.Count() ? m_Recipients[slot] : -1;
	}
	// False means nothing was added, for a player without a valid index or one already listed.
	// CSoundPatch::AddPlayer relies on this so as not to start the sound twice for the same
	// player.
	virtual bool AddRecipient(CPatchPlayer* player)
	{
		int index = SoundPlayerIndex(player);
		if (index < 0 || m_Recipients.Find(index) != -1)
			return false;
		m_Recipients.AddToTail(index);
		return true;
	}
	void Init(IRecipientFilter& source)
	{
		// The in-use bit is set even when the source has no recipients, so InUse tells whether
		// Init has run, not whether anyone listens. A reliable filter that is not an init message
		// gives 1 | 2 = 3.
		m_Flags = kInUse | (source.IsReliable() ? kReliable : 0) | (source.IsInitMessage() ? kInitMessage : 0);
		m_Recipients.RemoveAll();
		for (int i = 0; i < source.GetRecipientCount(); ++i)
		{
			if (source.GetRecipientIndex(i) >= 0)
				m_Recipients.AddToTail(source.GetRecipientIndex(i));
		}
	}
	bool InUse() const { return (m_Flags & kInUse) != 0; }

	int m_Flags = 0;
	CUtlVector<int> m_Recipients;
};

DATA_BEGIN_PLAIN(CCopyRecipientFilter)
DATA_FIELD(m_Flags, FIELD_INTEGER)
DATA_UTLVECTOR(m_Recipients, FIELD_INTEGER)
DATA_END()

class CSoundPatch
{
public:
	DATA_DECLARE_PLAIN();
	CSoundPatch() { ++g_SoundPatchCount; }
	~CSoundPatch() { --g_SoundPatchCount; }

	// A script sound supplies its own volume, level and wave, and the soundLevel argument is then
	// ignored; the channel is the caller's in either case. Nothing plays yet: both envelopes are
	// at 0 until the controller sets them.
	void Init(IRecipientFilter& filter, int entityIndex, int channel, const char* name, int soundLevel)
	{
		m_hEnt = SoundHandleOfIndex(entityIndex);
		m_entityChannel = channel;
		SoundScriptParameters script;
		if (!HasRawWaveMark(name) && SoundScriptParametersFor(name, script))
		{
			m_flScriptVolume = script.volume;
			m_soundlevel = script.soundlevel;
			m_iszSoundName = SoundPooledString(script.soundname);
		}
		else
		{
			m_flScriptVolume = 1.0f;
			m_soundlevel = soundLevel;
			m_iszSoundName = SoundPooledString(name ? name : "");
		}
		// The name as asked for is kept beside the wave, because StartSound captions by this name
		// while emitting and stopping use the wave.
		m_iszSoundScriptName = SoundPooledString(name ? name : "");
		m_volume.SetValue(0.0f);
		m_pitch.SetValue(0.0f);
		m_flags = 0;
		m_isPlaying = 0;
		m_shutdownTime = 0.0f;
		m_flLastTime = 0.0f;
		m_Filter.Init(filter);
	}

	int EntIndex() const { return SoundEntityIndex(m_hEnt); }
	bool EntityExists() const { return EntIndex() >= 0; }

	// Sends the envelopes' present state to the engine under the given flags. The envelope volume
	// scales the script's, so a script volume of 0.5 with the envelope at 0.8 plays at 0.4. Pitch
	// is cut to a whole number.
	void Emit(IRecipientFilter& filter, int flags, bool caption, CUtlVector<Vector>* origins = nullptr)
	{
		EmitSoundParams ep;
		ep.m_nChannel = m_entityChannel;
		ep.m_pSoundName = STRING(m_iszSoundName);
		ep.m_flVolume = m_flScriptVolume * m_volume.m_current;
		ep.m_SoundLevel = m_soundlevel;
		ep.m_nFlags = flags;
		ep.m_nPitch = static_cast<int>(m_pitch.m_current);
		ep.m_bEmitCloseCaption = caption;
		SoundEmit(filter, EntIndex(), ep);
		// Read only after SoundEmit, which is handed the request and may fill in its origins.
		if (origins)
		{
			for (int i = 0; i < ep.m_UtlVecSoundOrigin.Count(); ++i)
				origins->AddToTail(ep.m_UtlVecSoundOrigin[i]);
		}
	}

	// Emits without a caption, then captions separately, since the separate call can pass the
	// script name, the collected origins and the display length from the console variable.
	void StartSound()
	{
		m_flags = 0;
		if (m_Filter.InUse())
		{
			CUtlVector<Vector> origins;
			Emit(m_Filter, SND_CHANGE_VOL, false, &origins);
			SoundEmitCloseCaption(m_Filter, EntIndex(), STRING(m_iszSoundScriptName), origins,
								  soundpatch_captionlength.GetFloat(), true);
		}
		m_isPlaying = 1;
	}

	// The playing mark is cleared even when the entity is gone and no stop can be sent, so a later
	// Play starts the sound afresh.
	void StopIfPlaying()
	{
		if (m_isPlaying && EntityExists())
			SoundStopOnEntity(EntIndex(), m_entityChannel, STRING(m_iszSoundName));
		m_isPlaying = 0;
	}

	// Sends both volume and pitch again, for a patch that a saved game marked as playing. One
	// without a living entity is only warned about here.
	void ResumeSound()
	{
		if (!m_isPlaying || !m_Filter.InUse())
			return;
		if (!EntityExists())
		{
			DevWarning("CSoundPatch::ResumeSound: Lost EHAndle on restore - destroy the sound patch in your entity's "
					   "StopLoopingSounds! (%s)\n",
					   STRING(m_iszSoundName));
			return;
		}
		Emit(m_Filter, SND_CHANGE_VOL | SND_CHANGE_PITCH, true);
	}

	// Only the new player hears this emission: it goes through a filter of its own, while the
	// patch's filter gains the player for later updates.
	void AddPlayer(CPatchPlayer* player)
	{
		if (!m_Filter.InUse() || !m_Filter.AddRecipient(player))
			return;
		CSingleUserRecipientFilter filter(player);
		Emit(filter, SND_CHANGE_VOL, true);
	}

	// Advances one frame. False tells the controller to drop the patch from its active list; the
	// patch object itself is not destroyed.
	bool Update(float now, float deltaTime)
	{
		QV_PROFILE_BUDGET("CSoundPatch::Update", QV_BUDGET_OTHER);
		// A shutdown time of 0 means none is set. This comes first, so a patch that has faded out
		// is stopped before its envelopes are touched again.
		if (m_shutdownTime != 0.0f && now > m_shutdownTime)
		{
			StopIfPlaying();
			return false;
		}
		if (!EntityExists())
		{
			DevWarning("CSoundPatch::Update:  Removing CSoundPatch (%s) with NULL EHandle\n", STRING(m_iszSoundName));
			return false;
		}
		// The two change flags are worked out anew from the envelopes in each update, and m_flags
		// goes back to 0 once they are sent. A patch whose values rest therefore emits nothing.
		if (m_pitch.ShouldUpdate())
		{
			m_pitch.Update(deltaTime);
			m_flags |= SND_CHANGE_PITCH;
		}
		else
			m_flags &= ~SND_CHANGE_PITCH;
		if (m_volume.ShouldUpdate())
		{
			m_volume.Update(deltaTime);
			m_flags |= SND_CHANGE_VOL;
		}
		else
			m_flags &= ~SND_CHANGE_VOL;
		if (m_flags && m_Filter.InUse())
		{
			// The volume goes along with a change of pitch alone too.
			m_flags |= SND_CHANGE_VOL;
			Emit(m_Filter, m_flags, true);
			m_flags = 0;
		}
		return true;
	}

	CSoundEnvelope m_pitch;
	CSoundEnvelope m_volume;
	int m_soundlevel = 0;
	float m_shutdownTime = 0.0f;
	float m_flLastTime = 0.0f;
	string_t m_iszSoundName = STRING_NONE;
	string_t m_iszSoundScriptName = STRING_NONE;
	CHandleBase m_hEnt;
	int m_entityChannel = 0;
	int m_flags = 0;
	int m_isPlaying = 0;
	float m_flScriptVolume = 1.0f;
	CCopyRecipientFilter m_Filter;
};

DATA_BEGIN_PLAIN(CSoundPatch)
DATA_EMBEDDED(m_pitch)
DATA_EMBEDDED(m_volume)
DATA_FIELD(m_soundlevel, FIELD_INTEGER)
DATA_FIELD(m_shutdownTime, FIELD_TIME)
DATA_FIELD(m_flLastTime, FIELD_TIME)
DATA_FIELD(m_iszSoundName, FIELD_STRING)
DATA_FIELD(m_iszSoundScriptName, FIELD_STRING)
DATA_FIELD(m_hEnt, FIELD_EHANDLE)
DATA_FIELD(m_entityChannel, FIELD_INTEGER)
DATA_FIELD(m_flags, FIELD_INTEGER)
DATA_FIELD(m_isPlaying, FIELD_INTEGER)
DATA_FIELD(m_flScriptVolume, FIELD_FLOAT)
DATA_EMBEDDED(m_Filter)
DATA_END()

struct SoundCommand_t
{
	DATA_DECLARE_PLAIN();
	CSoundPatch* m_pPatch = nullptr;
	float m_time = 0.0f;
	float m_deltaTime = 0.0f;
	int m_command = 0;
	float m_value = 0.0f;
};

// The patch pointer is left out of the saved fields, since an address means nothing in a later
// run. RestoreCommands sets it again.
DATA_BEGIN_PLAIN(SoundCommand_t)
DATA_FIELD(m_time, FIELD_TIME)
DATA_FIELD(m_deltaTime, FIELD_FLOAT)
DATA_FIELD(m_command, FIELD_INTEGER)
DATA_FIELD(m_value, FIELD_FLOAT)
DATA_END()

namespace
{
// Earliest time on top.
bool LaterCommand(const SoundCommand_t* a, const SoundCommand_t* b) { return a->m_time > b->m_time; }

class CSoundControllerImp final : public CSoundEnvelopeController, public CAutoGameSystem
{
public:
	CSoundControllerImp()
		: m_patchPool(sizeof(CSoundPatch), 64, CMemoryPool::GROW_FAST, "CSoundPatch pool"),
		  m_commandPool(sizeof(SoundCommand_t), 32, CMemoryPool::GROW_FAST, "SoundCommand_t pool")
	{
	}

	// What the last level's removals left to fade out and be destroyed goes with the library; no
	// sound plays any more to be stopped.
	~CSoundControllerImp() override
	{
		// Works on the pool directly instead of calling DestroyPatch, which would go through
		// StopPatch and try to stop the sound.
		for (CSoundPatch* patch : FreeQueue())
		{
			patch->~CSoundPatch();
			m_patchPool.Free(patch);
		}
	}

	// --- game system ---
	void LevelShutdownPreEntity() override { ResetAll(); }
	void OnRestore() override
	{
		// CSoundPatchSaveRestoreOps::Restore has by now put the playing patches in the active
		// list; their sounds are started again here.
		for (int i = static_cast<int>(m_active.size()) - 1; i >= 0; --i)
			m_active[i]->ResumeSound();
	}
	QV_SOUND_PATCH_FRAME_HOOK { SystemUpdate(); }

	// --- controller ---
	void ResetAll() override
	{
		for (int i = static_cast<int>(m_active.size()) - 1; i >= 0; --i)
			m_active[i]->StopIfPlaying();
		m_active.clear();
		EmptyQueue();
	}

	void SystemUpdate() override
	{
		QV_PROFILE_BUDGET("CSoundControllerImp::SystemUpdate", QV_BUDGET_OTHER);
		float now = SoundClockTime();
		// A clock that has gone back would give a negative step; it is held at 0, so envelopes
		// stand still for that frame.
		float deltaTime = std::max(now - m_lastTime, 0.0f);
		m_lastTime = now;
		{
			QV_PROFILE_BUDGET("CSoundControllerImp::SystemUpdate:processcommandlist", QV_BUDGET_OTHER);
			// Due commands run before the patches are advanced, so a change due now already moves
			// its envelope in this frame. The front is read anew on each pass, because a command
			// may itself remove others from the queue.
			while (!m_queue.empty() && m_queue.front()->m_time <= now)
			{
				// pop_heap moves the earliest command to the back, where it can be taken off. It
				// must leave the queue before it runs: a destroy command clears its patch's queued
				// commands, and would otherwise be freed there and again below.
				std::pop_heap(m_queue.begin(), m_queue.end(), LaterCommand);
				SoundCommand_t* command = m_queue.back();
				m_queue.pop_back();
				ProcessCommand(command);
				FreeCommand(command);
			}
		}
		QV_PROFILE_BUDGET("CSoundControllerImp::SystemUpdate:removesounds", QV_BUDGET_OTHER);
		for (int i = static_cast<int>(m_active.size()) - 1; i >= 0; --i)
		{
			if (m_active[i]->Update(now, deltaTime))
				continue;
			// Without this reset a patch played and faded again later could carry the old shutdown
			// time.
			m_active[i]->m_shutdownTime = 0.0f;
			// The last patch fills the gap. Since the loop runs from the end, that patch has
			// already been updated: with A, B, C and B finished, C moves into B's place and A
			// comes next.
			m_active[i] = m_active.back();
			m_active.pop_back();
		}
	}

	void Play(CSoundPatch* patch, float volume, float pitch) override
	{
		if (!patch)
			return;
		patch->m_shutdownTime = 0.0f;
		patch->m_flags = SND_CHANGE_VOL | SND_CHANGE_PITCH;
		patch->m_volume.SetValue(std::min(volume, 1.0f));
		patch->m_pitch.SetValue(pitch);
		// A patch that is already playing is not started again. Its queued changes are dropped,
		// and the values set above reach the engine in the next update if they differ from the old
		// targets.
		if (patch->m_isPlaying)
			ClearCommands(patch);
		else
		{
			m_active.push_back(patch);
			patch->StartSound();
		}
	}

	void QueueCommand(CSoundPatch* patch, float delay, soundcommands_t command, float commandTime,
					  float value) override
	{
		void* memory = m_commandPool.Alloc(sizeof(SoundCommand_t));
		if (!memory)
			return;
		auto* queued = new (memory) SoundCommand_t;
		queued->m_pPatch = patch;
		// A delay of 0 runs in the next SystemUpdate, since a command whose time equals the
		// present counts as due.
		queued->m_time = SoundClockTime() + delay;
		queued->m_deltaTime = commandTime;
		queued->m_command = command;
		queued->m_value = value;
		PushCommand(queued);
	}

	void ClearCommands(CSoundPatch* patch) override
	{
		bool removed = false;
		// Going from the end keeps the indexes still to be visited valid after an erase.
		for (int i = static_cast<int>(m_queue.size()) - 1; i >= 0; --i)
		{
			if (m_queue[i]->m_pPatch != patch)
				continue;
			FreeCommand(m_queue[i]);
			m_queue.erase(m_queue.begin() + i);
			removed = true;
		}
		// Erasing from the middle breaks the heap order, so it is rebuilt once after all removals;
		// the queue's front would otherwise not be sure to be the earliest command.
		if (removed)
			std::make_heap(m_queue.begin(), m_queue.end(), LaterCommand);
	}

	void StopPatch(CSoundPatch* patch) override
	{
		if (!patch)
			return;
		patch->StopIfPlaying();
		ClearCommands(patch);
		auto found = std::find(m_active.begin(), m_active.end(), patch);
		if (found != m_active.end())
			m_active.erase(found);
	}

	// Sets the starting volume and pitch but plays nothing; Play must follow, and it replaces both
	// values with its own.
	CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex, const EmitSoundParams& params) override
	{
		CSoundPatch* patch = NewPatch(filter, entityIndex, params.m_nChannel, params.m_pSoundName, params.m_SoundLevel);
		patch->m_volume.SetValue(std::min(params.m_flVolume, 1.0f));
		patch->m_pitch.SetValue(static_cast<float>(params.m_nPitch));
		patch->m_flags = SND_CHANGE_VOL | SND_CHANGE_PITCH;
		return patch;
	}
	CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex, int channel, const char* name,
							 int soundLevel) override
	{
		return NewPatch(filter, entityIndex, channel, name, soundLevel);
	}
	CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex, int channel, const char* name,
							 float attenuation) override
	{
		// Turns an attenuation into a sound level: 0.5 gives 20 / 0.5 + 50 = 90, and 2.0 gives 60.
		// An attenuation of 0 is taken out first because it cannot be divided by, and becomes
		// level 0.
		int level = attenuation == 0.0f ? 0 : static_cast<int>(20.0f / attenuation + 50.0f);
		return NewPatch(filter, entityIndex, channel, name, level);
	}
	CSoundPatch* CreatePatch(IRecipientFilter& filter, int entityIndex, const char* name) override
	{
		// The level of 75 applies only when the name is not resolved through a script.
		return NewPatch(filter, entityIndex, 0, name, 75);
	}

	// StopPatch must come first: it takes the patch out of the active list and the queue, both of
	// which hold bare pointers. The memory came from the pool, so the destructor is called by hand
	// before it goes back. The caller's pointer is dead afterwards.
	void DestroyPatch(CSoundPatch* patch) override
	{
		if (!patch)
			return;
		StopPatch(patch);
		patch->~CSoundPatch();
		m_patchPool.Free(patch);
	}

	void ChangePitch(CSoundPatch* patch, float pitch, float deltaTime) override
	{
		if (!patch)
			return;
		patch->m_flags |= SND_CHANGE_PITCH;
		patch->m_pitch.SetTarget(pitch, deltaTime);
	}

	void ChangeVolume(CSoundPatch* patch, float volume, float deltaTime) override
	{
		if (!patch)
			return;
		patch->m_flags |= SND_CHANGE_VOL;
		patch->m_volume.SetTarget(std::min(volume, 1.0f), deltaTime);
	}

	// With destroyOnFadeout the patch belongs to the controller from here on, and the caller must
	// let go of its pointer, which may be dead already on return. Otherwise the patch only stops
	// once the shutdown time has passed, and stays the caller's.
	void FadeOut(CSoundPatch* patch, float deltaTime, bool destroyOnFadeout) override
	{
		if (!patch)
			return;
		if (destroyOnFadeout && SoundFadeOutEndsAtOnce(deltaTime))
		{
			DestroyPatch(patch);
			return;
		}
		ChangeVolume(patch, 0.0f, deltaTime);
		if (destroyOnFadeout)
			QueueCommand(patch, deltaTime, SOUNDCTRL_DESTROY, 0.0f, 0.0f);
		else
			patch->m_shutdownTime = SoundClockTime() + deltaTime;
	}

	float GetPitch(CSoundPatch* patch) override { return patch ? patch->m_pitch.m_current : 0.0f; }
	// The envelope's value, without the script volume that Emit multiplies in.
	float GetVolume(CSoundPatch* patch) override { return patch ? patch->m_volume.m_current : 0.0f; }

	float PlayEnvelope(CSoundPatch* patch, soundcommands_t command, EnvelopeDescription* envelope) override
	{
		return envelope ? PlayEnvelope(patch, command, envelope->pEnvelope, envelope->nEnvelopePoints) : 0.0f;
	}

	// Replaces the patch's queued commands with one for each point, and returns the envelope's
	// total length. With durations of 2 and 3 seconds the commands fall at 0 and 2, and the result
	// is 5.
	float PlayEnvelope(CSoundPatch* patch, soundcommands_t command, EnvelopePoint* points, int count) override
	{
		ClearCommands(patch);
		float time = 0.0f;
		float amplitude = 0.0f;
		float duration = 0.0f;
		for (int i = 0; points && i < count; ++i)
		{
			const EnvelopePoint& point = points[i];
			// A pair of -1 keeps the value of the point before, which is why the first point is
			// expected to give its own. The durations below follow the same rule.
			if (point.amplitudeMin != -1.0f || point.amplitudeMax != -1.0f)
				amplitude = SoundRandomFloat(point.amplitudeMin, point.amplitudeMax);
			else if (i == 0)
				Msg("Invalid starting amplitude value in envelope!  (Cannot be -1)\n");
			if (point.durationMin != -1.0f || point.durationMax != -1.0f)
				duration = SoundRandomFloat(point.durationMin, point.durationMax);
			else if (i == 0)
				Msg("Invalid starting duration value in envelope! (Cannot be -1)\n");
			QueueCommand(patch, time, command, duration, amplitude);
			time += duration;
		}
		return time;
	}

	void AddPlayerToPatches(CPatchPlayer* player) override
	{
		for (int i = static_cast<int>(m_active.size()) - 1; i >= 0; --i)
			m_active[i]->AddPlayer(player);
	}

	string_t GetPatchName(CSoundPatch* patch) override { return patch ? patch->m_iszSoundName : STRING_NONE; }

	// --- save/restore ---
	// The queued commands of a patch, from the heap's last element to its first.
	std::vector<SoundCommand_t*> CommandsOf(CSoundPatch* patch) const
	{
		std::vector<SoundCommand_t*> commands;
		for (int i = static_cast<int>(m_queue.size()) - 1; i >= 0; --i)
		{
			if (m_queue[i]->m_pPatch == patch)
				commands.push_back(m_queue[i]);
		}
		return commands;
	}
	// Frees every queued command. A patch its owner let go, to be destroyed once faded, has no
	// holder but its destroy command: it is destroyed rather than lost.
	void EmptyQueue()
	{
		for (CSoundPatch* patch : FreeQueue())
			DestroyPatch(patch);
	}
	// Frees every queued command and answers the patches a destroy command alone held.
	std::vector<CSoundPatch*> FreeQueue()
	{
		std::vector<CSoundPatch*> released;
		for (SoundCommand_t* command : m_queue)
		{
			// A patch is listed once even if several destroy commands name it, since the callers
			// destroy each one in the list.
			if (command->m_command == SOUNDCTRL_DESTROY && command->m_pPatch &&
				std::find(released.begin(), released.end(), command->m_pPatch) == released.end())
				released.push_back(command->m_pPatch);
			FreeCommand(command);
		}
		// Emptied before the callers destroy the released patches, because DestroyPatch searches
		// the queue and must not meet commands that are already freed.
		m_queue.clear();
		return released;
	}

	CSoundPatch* AllocPatch() { return new (m_patchPool.Alloc(sizeof(CSoundPatch))) CSoundPatch; }
	SoundCommand_t* AllocCommand()
	{
		void* memory = m_commandPool.Alloc(sizeof(SoundCommand_t));
		return memory ? new (memory) SoundCommand_t : nullptr;
	}
	void FreeCommand(SoundCommand_t* command)
	{
		command->~SoundCommand_t();
		m_commandPool.Free(command);
	}
	void PushCommand(SoundCommand_t* command)
	{
		m_queue.push_back(command);
		std::push_heap(m_queue.begin(), m_queue.end(), LaterCommand);
	}
	void AddActive(CSoundPatch* patch) { m_active.push_back(patch); }

private:
	CSoundPatch* NewPatch(IRecipientFilter& filter, int entityIndex, int channel, const char* name, int soundLevel)
	{
		CSoundPatch* patch = AllocPatch();
		patch->Init(filter, entityIndex, channel, name, soundLevel);
		return patch;
	}

	void ProcessCommand(SoundCommand_t* command)
	{
		CSoundPatch* patch = command->m_pPatch;
		switch (command->m_command)
		{
		case SOUNDCTRL_CHANGE_VOLUME:
			ChangeVolume(patch, command->m_value, command->m_deltaTime);
			break;
		case SOUNDCTRL_CHANGE_PITCH:
			ChangePitch(patch, command->m_value, command->m_deltaTime);
			break;
		case SOUNDCTRL_STOP:
			patch->StopIfPlaying();
			break;
		case SOUNDCTRL_DESTROY:
			DestroyPatch(patch);
			break;
		default:
			break;
		}
	}

	CMemoryPool m_patchPool;
	CMemoryPool m_commandPool;
	std::vector<CSoundPatch*> m_active;
	std::vector<SoundCommand_t*> m_queue;
	float m_lastTime = 0.0f;
};

CSoundControllerImp& Controller()
{
	// Built on the first call, so code that runs while the library loads cannot reach the
	// controller before it is constructed.
	static CSoundControllerImp controller;
	return controller;
}

// Each patch of the field: its own block, then a block of its queued commands.
class CSoundPatchSaveRestoreOps final : public CClassPtrSaveRestoreOps
{
public:
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		auto** patches = static_cast<CSoundPatch**>(info.pField);
		for (int i = 0; i < FieldCount(info); ++i)
		{
			CSoundPatch* patch = patches[i];
			save->StartBlock();
			// A null patch leaves this block empty, which Restore recognises by its size of 0 and
			// turns back into a null pointer.
			if (patch)
				save->WriteAll(patch, &CSoundPatch::m_DataMap);
			save->EndBlock();
			save->StartBlock();
			// The count and commands are written even for a null patch, as zero commands, so each
			// patch has two blocks and Restore can read them in step. The order of the commands
			// does not matter, as restoring pushes each onto the heap.
			std::vector<SoundCommand_t*> commands = patch ? Controller().CommandsOf(patch) : std::vector<SoundCommand_t*>();
			int count = static_cast<int>(commands.size());
			save->WriteInt(&count);
			for (SoundCommand_t* command : commands)
			{
				save->StartBlock();
				save->WriteAll(command, &SoundCommand_t::m_DataMap);
				save->EndBlock();
			}
			save->EndBlock();
		}
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		auto** patches = static_cast<CSoundPatch**>(info.pField);
		for (int i = 0; i < FieldCount(info); ++i)
		{
			SaveRecordHeader header{};
			restore->StartBlock(&header);
			CSoundPatch* patch = nullptr;
			bool read = false;
			if (header.size > 0)
			{
				patch = Controller().AllocPatch();
				read = restore->ReadAll(patch, &CSoundPatch::m_DataMap);
			}
			restore->EndBlock();
			patches[i] = patch;

			// The sound itself is not started here; that waits for OnRestore, which goes through
			// the active list.
			if (read && patch->m_isPlaying)
				Controller().AddActive(patch);
			restore->StartBlock(&header);
			if (read && (patch->m_isPlaying || kSoundRestoresCommandsOfStoppedPatches))
				RestoreCommands(restore, patch, static_cast<uint16_t>(header.size));
			restore->EndBlock();
		}
	}

private:
	static int FieldCount(const SaveRestoreFieldInfo_t& info)
	{
		return info.pTypeDesc && info.pTypeDesc->fieldSize > 0 ? info.pTypeDesc->fieldSize : 1;
	}

	// A count the block cannot hold (each command needs at least its block's
	// header after the count) is a damaged save: the patch keeps
	// playing without its queued changes.
	static void RestoreCommands(IRestore* restore, CSoundPatch* patch, int blockSize)
	{
		constexpr int kRecordHeaderBytes = static_cast<int>(sizeof(SaveRecordHeader));
		constexpr int kCountRecordBytes = static_cast<int>(sizeof(int32_t));
		int count = restore->ReadInt();
		// The count is checked against the block's size before the loop, so a wild number cannot
		// make it allocate commands for data that is not there.
		int room = (blockSize - kCountRecordBytes) / kRecordHeaderBytes;
		if (count < 0 || count > room)
		{
			Warning("CSoundPatch restore: %d queued commands cannot be read from a block of %d bytes; the patch "
					"plays without them\n",
					count, blockSize);
			return;
		}
		for (int c = 0; c < count; ++c)
		{
			SoundCommand_t* command = Controller().AllocCommand();
			if (!command)
				return;
			restore->StartBlock();
			restore->ReadAll(command, &SoundCommand_t::m_DataMap);
			restore->EndBlock();
			// Must be set before the push, since ClearCommands and CommandsOf find a patch's
			// commands by this pointer.
			command->m_pPatch = patch;
			Controller().PushCommand(command);
		}
	}
};

CSoundPatchSaveRestoreOps g_SoundPatchSaveRestoreOps;

// The controller registers itself with the game systems when the library loads.
CSoundControllerImp& g_ControllerAtLoad = Controller();
} // namespace

CSoundEnvelopeController& CSoundEnvelopeController::GetController() { return Controller(); }

ISaveRestoreOps* GetSoundSaveRestoreOps() { return &g_SoundPatchSaveRestoreOps; }

int SoundPatchCount() { return g_SoundPatchCount; }
