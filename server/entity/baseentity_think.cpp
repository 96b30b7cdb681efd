// Think scheduling: the default think and named think contexts, kept as ticks.
#include <algorithm>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entry/server_clock.h"
#include "shared/entity/entity_consts.h"
#include "server/player/player.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

namespace
{
// Names are compared up to this many characters, so two context names that share their first 32
// characters count as one context.
constexpr int kMaxContextNameCompare = 32;

// A time of -1 means "do not think" and becomes tick -1 directly, because a conversion by the tick
// length would not be certain to keep that exact value.
int ThinkTimeToTick(float time)
{
	if (time == -1.0f)
		return -1;
	return TimeToTicks(time, TickInterval());
}
} // namespace

int CBaseEntity::GetIndexForThinkContext(const char* context) const
{
	const char* wanted = context ? context : "";
	for (int i = 0; i < m_aThinkFunctions.Count(); ++i)
	{
		if (strncmp(STRING(m_aThinkFunctions[i].m_iszContext), wanted, kMaxContextNameCompare) == 0)
			return i;
	}
	return -1;
}

// Gives each name a single slot: a name already in the list returns its index, and a new one is
// appended, which leaves the earlier indices as they were.
int CBaseEntity::RegisterThinkContext(const char* context)
{
	int index = GetIndexForThinkContext(context);
	if (index != -1)
		return index;
	thinkfunc_t think;
	think.m_iszContext = AllocPooledString(context);
	return m_aThinkFunctions.AddToTail(think);
}

// Without a context only the default function is stored and the time is ignored, so the caller
// schedules it with SetNextThink. With a context, a time of 0 swaps the function and leaves the
// slot's tick alone, while -1 cancels the tick.
BASEPTR CBaseEntity::ThinkSet(BASEPTR func, float time, const char* context)
{
	if (!context)
	{
		m_pfnThink = func;
		return m_pfnThink;
	}
	int index = RegisterThinkContext(context);
	m_aThinkFunctions[index].m_pfnThink = func;
	if (time != 0.0f)
	{
		int tick = ThinkTimeToTick(time);
		m_aThinkFunctions[index].m_nNextThinkTick = tick;
		CheckHasThinkFunction(tick != -1);
	}
	return func;
}

void CBaseEntity::SetNextThink(float time, const char* context)
{
	int tick = ThinkTimeToTick(time);
	if (context)
	{
		int index = RegisterThinkContext(context);
		m_aThinkFunctions[index].m_nNextThinkTick = tick;
	}
	else if (tick != m_nNextThinkTick)
	{
		// The default tick is announced before it is written, and only when it differs, so setting
		// the same tick again raises no notification. Context ticks are stored without one.
		NotifyNetworkStateChange();
		m_nNextThinkTick = tick;
	}
	// Must follow the store: on a cancel, WillThink reads the ticks, and the old value would still
	// count as a pending think.
	CheckHasThinkFunction(tick != -1);
}

// A negative index means the default think here. A failed lookup by GetIndexForThinkContext gives
// -1, so check it before passing it on, or the default think gets rescheduled.
void CBaseEntity::SetNextThink(int contextIndex, float time)
{
	int tick = ThinkTimeToTick(time);
	if (contextIndex < 0)
	{
		if (tick != m_nNextThinkTick)
		{
			NotifyNetworkStateChange();
			m_nNextThinkTick = tick;
		}
	}
	else if (m_aThinkFunctions.IsValidIndex(contextIndex))
	{
		m_aThinkFunctions[contextIndex].m_nNextThinkTick = tick;
	}
	CheckHasThinkFunction(tick != -1);
}

int CBaseEntity::GetNextThinkTick(const char* context) const
{
	if (!context)
		return m_nNextThinkTick;
	int index = GetIndexForThinkContext(context);
	return index == -1 ? -1 : m_aThinkFunctions[index].m_nNextThinkTick;
}

int CBaseEntity::GetNextThinkTick(int contextIndex) const
{
	if (contextIndex < 0)
		return m_nNextThinkTick;
	return m_aThinkFunctions.IsValidIndex(contextIndex) ? m_aThinkFunctions[contextIndex].m_nNextThinkTick : -1;
}

// Keeps -1 as the mark for "not scheduled" instead of scaling it. With a tick of 0.015 s, tick 100
// gives 1.5, but tick -1 gives -1.0 and not -0.015.
float CBaseEntity::GetNextThink(const char* context) const
{
	int tick = GetNextThinkTick(context);
	return tick == -1 ? -1.0f : static_cast<float>(tick) * TickInterval();
}

int CBaseEntity::GetLastThinkTick(const char* context) const
{
	if (!context)
		return m_nLastThinkTick;
	int index = GetIndexForThinkContext(context);
	// An unregistered context has never thought.
	return index == -1 ? -1 : m_aThinkFunctions[index].m_nLastThinkTick;
}

float CBaseEntity::GetLastThink(const char* context) const
{
	return static_cast<float>(GetLastThinkTick(context)) * TickInterval();
}

void CBaseEntity::SetLastThink(int contextIndex, float time)
{
	int tick = ThinkTimeToTick(time);
	if (contextIndex < 0)
		m_nLastThinkTick = tick;
	else if (m_aThinkFunctions.IsValidIndex(contextIndex))
		m_aThinkFunctions[contextIndex].m_nLastThinkTick = tick;
}

// Only ticks above zero count as pending, so 0 and -1 both mean idle.
bool CBaseEntity::WillThink() const
{
	if (m_nNextThinkTick > 0)
		return true;
	for (int i = 0; i < m_aThinkFunctions.Count(); ++i)
	{
		if (m_aThinkFunctions[i].m_nNextThinkTick > 0)
			return true;
	}
	return false;
}

// Keeps EFLAG_NO_THINK_FUNCTION in step with the ticks and tells the entity list only when the
// flag flips. Cancelling one think is not enough to set it: if the default think is cancelled
// while a context waits for tick 50, WillThink is true and the flag stays clear.
void CBaseEntity::CheckHasThinkFunction(bool isThinking)
{
	if (IsEFlagSet(EFLAG_NO_THINK_FUNCTION) && isThinking)
	{
		RemoveEFlags(EFLAG_NO_THINK_FUNCTION);
		gEntList.SimThink_EntityChanged(this);
	}
	else if (!isThinking && !IsEFlagSet(EFLAG_NO_THINK_FUNCTION) && !WillThink())
	{
		AddEFlags(EFLAG_NO_THINK_FUNCTION);
		gEntList.SimThink_EntityChanged(this);
	}
}

// --- callbacks the save system stores by name ----------------------------------------------

void CBaseEntity::SUB_Remove()
{
	if (m_iHealth > 0)
	{
		NotifyHealthChange();
		m_iHealth = 0;
		DevWarning(2, "SUB_Remove called on entity with health > 0\n");
	}
	UTIL_Remove(this);
}

void CBaseEntity::SUB_DoNothing() {}

void CBaseEntity::SUB_CallUseToggle() { Use(this, this, USEMODE_TOGGLE, 0.0f); }

namespace
{
constexpr float kDefaultFadeDelay = 10.0f;
// A player nearer than this keeps the body in place whichever way he looks.
constexpr float kVanishNearDistance = 256.0f;
// From the near distance up to this one, only a player facing the body keeps it; farther players
// are ignored.
constexpr float kVanishSeenDistance = 1500.0f;
// How often a body waiting to vanish looks again for players.
constexpr float kVanishRetry = 0.1f;
constexpr int kDrawNormal = 0;
constexpr int kDrawTransTexture = 2;
// The physics object's held-by-the-player bit, and the entity flag of a body a barnacle lifts.
constexpr unsigned kPhysicsHeldByPlayer = 0x4;
constexpr int kEFlagLiftedByBarnacle = 0x100000;
} // namespace

// A body fades out once no one watches it; the delay lets a death be seen first.
void CBaseEntity::SUB_StartFadeOut() { SUB_StartFadeOut(kDefaultFadeDelay, true); }
void CBaseEntity::SUB_StartFadeOutInstant() { SUB_StartFadeOut(0.0f, true); }

void CBaseEntity::SUB_StartFadeOut(float delay, bool notSolid)
{
	SetThink(&CBaseEntity::SUB_FadeOut);
	SetNextThink(g_engineGlobals->curtime + delay);
	NetworkSet(m_clrRender.a, 255);
	NetworkSet(m_nRenderMode, kDrawNormal);
	if (notSolid)
	{
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetLocalAngularVelocity(QAngle(0, 0, 0));
	}
}

// Each run takes one step off the alpha and schedules the next, until zero removes the entity.
// Being held, lifted or looked at makes the body opaque again, so the fade restarts from 255.
void CBaseEntity::SUB_FadeOut()
{
	IPhysicsObject* physics = VPhysicsGetObject();
	const bool held = physics && (physics->GetGameFlags() & kPhysicsHeldByPlayer);
	if (held || IsEFlagSet(kEFlagLiftedByBarnacle))
	{
		SetNextThink(g_engineGlobals->curtime + 5.0f);
		NetworkSet(m_clrRender.a, 255);
		return;
	}
	if (g_engineGlobals->maxClients == 1)
	{
		auto* player = dynamic_cast<CBaseCombatCharacter*>(UTIL_GetLocalPlayer());
		if (player && player->FInViewConeEntity(this))
		{
			SetNextThink(g_engineGlobals->curtime + 0.1f);
			NetworkSet(m_clrRender.a, 255);
			return;
		}
	}
	NetworkSet(m_nRenderMode, kDrawTransTexture);
	// The fade runs at 256 alpha per second: a frame of 0.015 s gives 3.84, cut to 3. Frames count
	// for at most 0.1 s, so a hitch takes off no more than 25, and the minimum of 1 keeps the fade
	// moving at a frame time of zero.
	const float step = std::max(1.0f, 256.0f * std::min(g_engineGlobals->frametime, 0.1f));
	// Worked out in signed int, since 2 - 3 stored straight into the unsigned byte would wrap to
	// 255 and show the body again.
	const int alpha = static_cast<int>(m_clrRender.a) - static_cast<int>(step);
	NetworkSet(m_clrRender.a, static_cast<uint8_t>(alpha > 0 ? alpha : 0));
	if (m_clrRender.a > 0)
		SetNextThink(g_engineGlobals->curtime);
	else
		UTIL_Remove(this);
}

void CBaseEntity::SUB_Vanish()
{
	for (int i = 1; i <= g_engineGlobals->maxClients; ++i)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(i);
		if (!player)
			continue;
		Vector toMe = GetAbsOrigin() - player->GetAbsOrigin();
		const float distance = toMe.Length();
		if (distance < kVanishNearDistance)
		{
			SetNextThink(g_engineGlobals->curtime + kVanishRetry);
			return;
		}
		if (distance < kVanishSeenDistance)
		{
			Vector forward;
			AnglesToVectors(player->EyeAngles(), &forward, nullptr, nullptr);
			// Only the sign matters, so toMe needs no normalizing: anything in the half space
			// ahead of the eyes counts as seen, even behind a wall, as no trace is made.
			if (forward.Dot(toMe) > 0.0f)
			{
				SetNextThink(g_engineGlobals->curtime + kVanishRetry);
				return;
			}
		}
	}
	SetHealth(0);
	UTIL_Remove(this);
}

void CBaseEntity::SetShadowCastDistance(float distance, float delay)
{
	m_flDesiredShadowCastDistance = distance;
	// The named context leaves the entity's default think untouched. The think reads the wanted
	// distance when it runs, so the last of several calls wins.
	if (m_flDesiredShadowCastDistance != m_flShadowCastDistance)
		SetThink(&CBaseEntity::ShadowCastDistThink, Now() + delay, "ShadowCastDistThink");
}

void CBaseEntity::ShadowCastDistThink()
{
	if (m_flShadowCastDistance != m_flDesiredShadowCastDistance)
	{
		m_flShadowCastDistance = m_flDesiredShadowCastDistance;
		NetworkStateChanged();
	}
	SetThink(nullptr, 0.0f, "ShadowCastDistThink");
}
