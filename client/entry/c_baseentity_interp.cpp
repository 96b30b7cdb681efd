// The entity's interpolated variables: its variable map, the delay each
// variable runs behind the server, and the once-a-frame pass over every entity.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"

// Moves entities along the recorded history of their variables once a frame and decides how far in
// the past each variable is read. An entity's variable map pairs a value's address with the
// watcher that keeps its samples: network updates add samples through LatchInterpolatedValues, and
// InterpolateServerEntities later has the watchers write values back for the current time.
// GetInterpolationAmount supplies the delay, so a change to anything it reads has to be followed
// by a delay refresh. The clock and extrapolation settings in InterpolationContext are shared, so
// they are set before the watchers run.
bool C_BaseEntity::s_bInterpolate = true;

namespace
{
// Watchers work with the delay they were last given, so a change to a global input of
// GetInterpolationAmount has to be pushed to the listed entities.
void RefreshAllDelays()
{
	const CUtlLinkedList<C_BaseEntity*, unsigned short>& list = g_EntityList.BaseEntities();
	for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		list[i]->Interp_RefreshDelays();
}

void OnInterpChanged(ConVar*, const char*) { RefreshAllDelays(); }
} // namespace

ConVar cl_interpolate("cl_interpolate", "1.0", 0, "Interpolate entities on the client.");
ConVar cl_interp("cl_interp", "0.1", 0x10200, "Interpolate object positions starting this many seconds in past",
				 OnInterpChanged);
ConVar cl_interp_npcs("cl_interp_npcs", "0.0", 0x200,
					  "Interpolate NPC positions starting this many seconds in past (or cl_interp, if greater)",
					  OnInterpChanged);
ConVar cl_extrapolate("cl_extrapolate", "1", 0x4000, "Enable/disable extrapolation if interpolation history runs out.");
ConVar cl_extrapolate_amount("cl_extrapolate_amount", "0.25", 0x4000,
							 "Set how many seconds the client will extrapolate entities for.");
namespace
{
// Shared with the server, which declares it first.
ConVar sv_alternateticks("sv_alternateticks", "0", 64, "If set, server only simulates entities on alternate ticks.\n");

// The alternate-tick state at the last InterpolateServerEntities pass. It is polled because
// sv_alternateticks has no change callback here and maxClients matters too.
bool g_bLastAlternateTicks = false;

float TickInterval() { return g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f; }

bool AlternateTicksActive() { return g_engineGlobals && g_engineGlobals->maxClients == 1 && sv_alternateticks.GetInt() != 0; }

// A delay in whole ticks. Values that are not finite read as 0 and huge ones saturate.
int TicksOf(float seconds, float tick)
{
	if (!std::isfinite(seconds) || seconds <= 0.0f || tick <= 0.0f)
		return 0;
	// Adding 0.5 rounds to the nearest tick: 0.1 s at a 0.015 s tick gives 6.67 + 0.5 = 7.17, so
	// 7.
	const double ticks = static_cast<double>(seconds) / tick + 0.5;
	constexpr double kMaxTicks = 1 << 20;
	// The limit is applied while the value is still a double, since casting one beyond int's range
	// is undefined.
	return ticks >= kMaxTicks ? static_cast<int>(kMaxTicks) : static_cast<int>(ticks);
}
} // namespace

// --- the variable map ------------------------------------------------------------------------

InterpVarMap* C_BaseEntity::GetVarMapping()
{
	// The null base link ends the chain that FOR_EACH_VAR walks. It is written once only, so a
	// link set afterwards survives later calls.
	if (!m_VarMap.m_bInitialized)
	{
		m_VarMap.m_bInitialized = true;
		m_VarMap.m_pBaseClassVarMapping = nullptr;
	}
	return &m_VarMap;
}

// With setup false the variable is only listed; the caller or a later Interp_SetupAll has to give
// the watcher its address and delay.
void C_BaseEntity::RegisterInterpVar(void* data, IInterpolatedVar* watcher, int type, bool setup)
{
	m_VarMap.m_Entries.AddToTail(InterpVarEntry{type, data, watcher});
	if (setup)
	{
		watcher->Setup(data, type);
		watcher->SetDelay(GetInterpolationAmount(type));
	}
}

// Lists the variable without setting up its watcher. Interp_SetupAll reaches it only if this map
// is chained from the entity's own.
void C_BaseEntity::RegisterInterpVarIn(InterpVarMap& map, void* data, IInterpolatedVar* watcher, int type)
{
	map.m_Entries.AddToTail(InterpVarEntry{type, data, watcher});
}

// Drops the first entry for this address from the entity's own map. Chained maps are not searched,
// and an unknown address is ignored.
void C_BaseEntity::RemoveVar(void* data)
{
	for (int i = 0; i < m_VarMap.m_Entries.Count(); ++i)
	{
		if (m_VarMap.m_Entries[i].data == data)
		{
			m_VarMap.m_Entries.Remove(i);
			return;
		}
	}
}

namespace
{
// One map's entries, read once: no walk adds or removes a variable, and the loop need not
// fetch the array again after each variable's virtual call.
struct VarRange
{
	InterpVarEntry* first;
	InterpVarEntry* last;
	InterpVarEntry* begin() const { return first; }
	InterpVarEntry* end() const { return last; }
};
VarRange VarsOf(InterpVarMap& map) { return {map.m_Entries.Base(), map.m_Entries.Base() + map.m_Entries.Count()}; }
} // namespace

// Two nested loops, over the chained maps and over one map's entries, so a break in the body would
// leave only the current map.
#define FOR_EACH_VAR(entry)                                                                                            \
	for (InterpVarMap* map = GetVarMapping(); map; map = map->m_pBaseClassVarMapping)                                  \
		for (InterpVarEntry & entry : VarsOf(*map))

void C_BaseEntity::Interp_SetupAll()
{
	FOR_EACH_VAR(e)
	{
		e.watcher->Setup(e.data, e.type);
		e.watcher->SetDelay(GetInterpolationAmount(e.watcher->TypeFlags()));
	}
}

void C_BaseEntity::Interp_RefreshDelays()
{
	FOR_EACH_VAR(e) { e.watcher->SetDelay(GetInterpolationAmount(e.watcher->TypeFlags())); }
}

// GetInterpolationAmount looks up the move parents for an NPC, so a change to this entity can
// alter the delay of everything attached below it.
void C_BaseEntity::Interp_RefreshDelaysInHierarchy()
{
	Interp_RefreshDelays();
	for (C_BaseEntity* child = FirstMoveChild(); child; child = child->NextMovePeer())
		child->Interp_RefreshDelaysInHierarchy();
}

void C_BaseEntity::Interp_ResetAll()
{
	InterpolationContext::s_flCurTime = ClientCurTime();
	FOR_EACH_VAR(e) { e.watcher->Reset(); }
}

void C_BaseEntity::ResetOriginInterpolation()
{
	InterpolationContext::s_flCurTime = ClientCurTime();
	m_iv_vecOrigin.Reset();
}

void C_BaseEntity::ResetAnglesInterpolation()
{
	InterpolationContext::s_flCurTime = ClientCurTime();
	m_iv_angRotation.Reset();
}

void C_BaseEntity::Interp_Interpolate(float currentTime)
{
	QV_PROFILE_BUDGET("C_BaseEntity::Interp_Interpolate", QV_BUDGET_OTHER);
	FOR_EACH_VAR(e)
	{
		if (!(e.watcher->TypeFlags() & EXCLUDE_AUTO_INTERPOLATE))
			e.watcher->Interpolate(currentTime);
	}
}

// PreDataUpdate calls this so that new data is decoded over networked values, not interpolated
// ones. The watchers write the members directly, which is why the placement is compared before and
// after to find what to invalidate.
void C_BaseEntity::Interp_RevertToNetworked()
{
	const Vector origin = m_vecOrigin;
	const QAngle angles = m_angRotation;
	FOR_EACH_VAR(e) { e.watcher->RevertToNetworked(); }
	int changed = 0;
	if (origin != m_vecOrigin)
		changed |= POSITION_CHANGED;
	if (angles != m_angRotation)
		changed |= ANGLES_CHANGED;
	if (changed)
		InvalidatePhysicsRecursive(changed);
}

// The time a new sample is stamped with. Predicted and client-created entities use the client
// clock, as does a simulation request while that time is still 0. Animation is tested first, so it
// wins if both flags are passed.
float C_BaseEntity::GetLatchTime(int flags) const
{
	if (!m_bIsPredicted && !IsClientCreated())
	{
		if (flags & LATCH_ANIMATION_VAR)
			return m_flAnimTime;
		if ((flags & LATCH_SIMULATION_VAR) && m_flSimulationTime != 0.0f)
			return m_flSimulationTime;
	}
	return ClientCurTime();
}

void C_BaseEntity::LatchInterpolatedValues(int flags)
{
	const float changeTime = GetLatchTime(flags);
	InterpolationContext::s_flCurTime = ClientCurTime();
	FOR_EACH_VAR(e)
	{
		const int type = e.watcher->TypeFlags();
		if ((type & flags) && !(type & EXCLUDE_AUTO_LATCH))
			e.watcher->RecordSample(changeTime);
	}
}

void C_BaseEntity::ResetLatched()
{
	if (!IsClientCreated())
		Interp_ResetAll();
}

#undef FOR_EACH_VAR

void C_BaseEntity::EstimateVelocityFromHistory(Vector& velocity)
{
	// The local player's own velocity is predicted; every other entity is measured by its origin's history.
	if (IsLocalPlayer())
	{
		velocity = GetAbsVelocity();
		return;
	}
	// The pushed state serves this one query; without the matching pop it would carry over into
	// later ones.
	PushExtrapolationState(true, ExtrapolationThreshold());
	m_iv_vecOrigin.GetRateOfChange(ClientCurTime(), &velocity);
	PopExtrapolationState();
}

// --- the delay -----------------------------------------------------------------------------------

float C_BaseEntity::GetInterpolationAmount(int flags) const
{
	const float tick = TickInterval();
	// With alternate ticks the server simulates an entity every second tick, so one step of delay
	// spans two ticks.
	const int multiple = AlternateTicksActive() ? 2 : 1;
	if (m_bIsPredicted || IsClientCreated())
		return multiple * tick;
	const bool oneSlot = !g_engineGlobals || g_engineGlobals->maxClients <= 1;
	const bool demo = engine && engine->IsPlayingDemo();
	if (oneSlot && !demo)
	{
		// An entity updated every tick needs only one step of delay, and the interp convars are
		// not consulted. One flag is enough if the variable follows that kind of update.
		if ((m_bAnimatedEveryTick && m_bSimulatedEveryTick) ||
			((flags & LATCH_ANIMATION_VAR) && m_bAnimatedEveryTick) ||
			((flags & LATCH_SIMULATION_VAR) && m_bSimulatedEveryTick))
			return multiple * tick;
	}
	// With a 0.015 s tick, cl_interp at 0.1 and no alternate ticks, this is 0.015 * (1 + 7) = 0.12
	// s.
	const float delay = tick * static_cast<float>(multiple + TicksOf(cl_interp.GetFloat(), tick));
	if (cl_interp_npcs.GetFloat() > 0.0f)
	{
		const float npcDelay = tick * static_cast<float>(TicksOf(cl_interp_npcs.GetFloat(), tick) + 1);
		if (npcDelay > delay)
		{
			// Move parents count as well, so what an NPC carries runs as far behind as the NPC and
			// does not drift off it.
			for (const C_BaseEntity* e = this; e; e = e->GetMoveParent())
			{
				if (e->IsNPC())
					return npcDelay;
			}
		}
	}
	return delay;
}

// --- interpolating -------------------------------------------------------------------------------

bool C_BaseEntity::HoldsNetworkPlacement()
{
	// Interpolation is refused when it is off globally, or when the entity is bone-merged to a
	// parent and has no movement of its own.
	if (!(IsEffectActive(EFFECTF_BONEMERGE) && GetMoveParent() && m_MoveType == MOVETYPE_NONE) && s_bInterpolate)
		return false;
	if (m_nRenderFX != kDrawFxRagdoll)
	{
		SetLocalOrigin(m_vecNetworkOrigin);
		SetLocalAngles(m_angNetworkAngles);
	}
	return true;
}

bool C_BaseEntity::InterpolateCore(float currentTime)
{
	if (m_nEntityIndex == 0 || !GetModel())
		return false;
	if (HoldsNetworkPlacement())
		return false;
	// What this client predicts runs at the local player's predicted time, not the server's past.
	if ((m_bIsPredicted || IsClientCreated()) && C_BasePlayer::GetLocalPlayer() && prediction)
	{
		const float tick = TickInterval();
		const float amount = g_engineGlobals ? g_engineGlobals->interpolation_amount : 0.0f;
		// Slides from one tick before the final predicted time up to it: a final time of 10.0, a
		// 0.015 s tick and an amount of 0.5 give 9.9925.
		currentTime = prediction->FinalPredictedTime() - tick + amount * tick;
	}
	Interp_Interpolate(currentTime);
	return true;
}

bool C_BaseEntity::Interpolate(float currentTime)
{
	QV_PROFILE_BUDGET("C_BaseEntity::Interpolate", QV_BUDGET_OTHER);
	const Vector oldOrigin = m_vecOrigin;
	const QAngle oldAngles = m_angRotation;
	if (InterpolateCore(currentTime))
	{
		int changed = 0;
		if (oldOrigin != m_vecOrigin)
			changed |= POSITION_CHANGED;
		if (oldAngles != m_angRotation)
			changed |= ANGLES_CHANGED;
		if (changed)
			InvalidatePhysicsRecursive(changed);
	}
	// True even when InterpolateCore declined, because the caller takes the result as ready to
	// draw, not as moved.
	return true;
}

void C_BaseEntity::InterpolateEntity(float currentTime)
{
	if (!IsInHierarchyVisible())
		return;
	// Samples taken under another parent are relative to that parent, and EFFECTF_NOINTERP asks
	// for a jump. Dropping the history after the snap keeps the entity from sliding in from its
	// old place.
	if (!IsClientCreated() && (IsMoveParentChanged() || IsEffectActive(EFFECTF_NOINTERP)))
	{
		SetLocalOrigin(m_vecNetworkOrigin);
		SetLocalAngles(m_angNetworkAngles);
		ResetLatched();
	}
	m_bReadyToDraw = Interpolate(currentTime);
	if (m_bReadyToDraw)
		m_bEverInterpolated = true;
}

void C_BaseEntity::InterpolateServerEntities()
{
	QV_PROFILE_BUDGET("C_BaseEntity::InterpolateServerEntities", "Interpolation");
	// While the engine edits the level, entities stand where the server last put them.
	s_bInterpolate = cl_interpolate.GetFloat() != 0.0f && !(engine && engine->IsInEditMode());
	const bool alternate = AlternateTicksActive();
	// Done before the pass, so this frame already runs with the new delays.
	if (alternate != g_bLastAlternateTicks)
	{
		g_bLastAlternateTicks = alternate;
		RefreshAllDelays();
	}
	const float lastPacket = engine ? engine->GetLastTimeStamp() : 0.0f;
	InterpolationContext::s_flCurTime = ClientCurTime();
	InterpolationContext::s_flExtrapolateAmount = cl_extrapolate_amount.GetFloat();
	PushExtrapolationState(cl_extrapolate.GetInt() != 0 && !(engine && engine->IsPaused()), lastPacket);
	const int highest = g_EntityList.GetHighestServerIndex();
	// The highest index is included, and empty slots are skipped.
	for (int i = 0; i <= highest; ++i)
	{
		if (C_BaseEntity* entity = g_EntityList.GetBaseEntity(i))
			entity->InterpolateEntity(ClientCurTime());
	}
	PopExtrapolationState();
}
