/*
 * Serves the movement code while it moves one player at a time on the server. SetHost has to come
 * first: it binds the player and empties the touch list, and without a host the sound, animation,
 * impact and fall calls do nothing. During the move AddToTouched gathers contacts, and
 * ProcessImpacts afterwards replays them as touches, each with the velocity the player had at that
 * contact. The remaining methods answer single questions about entities and surfaces, or pass
 * sounds, fall damage and console lines on to the server.
 */
#include "server/sound/soundemittersystem.h"
#include "server/player/movehelper_server.h"

#include <cstdarg>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ienginesound.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util_messages.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/world/world.h"

// Movement settings the server's console offers beside the player's movement; the
// client's prediction has no use for them.
ConVar sv_backspeed("sv_backspeed", "0.6", 0x2080, "How much to slow down backwards motion");
ConVar sv_waterdist("sv_waterdist", "12", 0x2000, "Vertical view fixup when eyes are near water plane.");

CMoveHelperServer::CMoveHelperServer() : CMoveHelperShared(128) {}

void CMoveHelperServer::SetHost(CBasePlayer* host)
{
	m_pHost = host;
	// Contacts gathered for the previous player must not be replayed against the new one.
	m_TouchList.clear();
}

const char* CMoveHelperServer::GetName(const CHandleBase& handle) const
{
	CBaseEntity* entity = EntityFromHandle(handle);
	if (entity && entity != GetWorldEntity())
	{
		const char* model = STRING(entity->GetModelName());
		if (model && model[0])
			return model;
		const char* name = entity->GetClassname();
		return name ? name : "";
	}
	// The world and a handle that resolves to nothing both end here and are named after the map;
	// the result is never null.
	return g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
}

bool CMoveHelperServer::AddToTouched(const TraceResult& trace, const Vector& velocity)
{
	// Both sides are compared as IHandleEntity pointers, the type the trace holds.
	if (!trace.m_pEnt || trace.m_pEnt == static_cast<IHandleEntity*>(m_pHost))
		return false;
	// One record per entity and move: a second contact is refused, so the trace and velocity of
	// the first one stand.
	for (auto touch = m_TouchList.rbegin(); touch != m_TouchList.rend(); ++touch)
		if (touch->trace.m_pEnt == trace.m_pEnt)
			return false;
	m_TouchList.push_back({velocity, trace});
	return true;
}

void CMoveHelperServer::ProcessImpacts()
{
	if (!m_pHost)
		return;
	// Triggers come before the solidity test, so a host that is not solid still touches them but
	// reports no impacts.
	m_pHost->TouchTriggersAfterMove(nullptr);
	if (m_pHost->GetSolidFlags() & SOLIDF_NOT_SOLID)
		return;
	const Vector saved = m_pHost->GetAbsVelocity();
	for (TouchRecord& touch : m_TouchList)
	{
		// The entity may have gone while the player moved.
		CBaseEntity* entity = static_cast<CBaseEntity*>(touch.trace.m_pEnt);
		CBaseEntity* fresh = entity ? CBaseEntity::FromEdictIndex(entity->entindex()) : nullptr;
		if (!fresh || fresh != entity || fresh == m_pHost)
			continue;
		m_pHost->SetAbsVelocity(touch.velocity);
		m_pHost->PhysicsReportImpact(fresh, touch.trace);
	}
	// Puts back the velocity the move ended with, which also overwrites any velocity the impacts
	// gave the host.
	m_pHost->SetAbsVelocity(saved);
	m_TouchList.clear();
}

void CMoveHelperServer::PrintOnConsoleLine(int line, const char* format, ...)
{
	char text[8192];
	va_list args;
	va_start(args, format);
	// Text beyond 8191 characters is cut; the buffer stays terminated.
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	// The host has no console overlay of numbered lines: the developer log takes them.
	DevMsg("%d: %s\n", line, text);
}

void CMoveHelperServer::StartSound(const Vector& origin, const char* soundName)
{
	if (!m_pHost || !soundName || !soundName[0])
		return;
	CPASFilter filter(origin);
	CBaseEntity::EmitSound(filter, m_pHost->entindex(), soundName);
}

void CMoveHelperServer::StartSound(const Vector& origin, int channel, const char* sample, float volume, int soundLevel,
								   int flags, int pitch)
{
	if (!m_pHost || !sample || !sample[0])
		return;
	CPASFilter filter(origin);
	// The predicting client makes this sound itself.
	if (g_engineGlobals && g_engineGlobals->maxClients > 1)
		filter.UsePredictionRules();
	EmitSoundParams params;
	params.m_nChannel = channel;
	params.m_pSoundName = sample;
	params.m_flVolume = volume;
	params.m_SoundLevel = soundLevel;
	params.m_nFlags = flags;
	params.m_nPitch = pitch;
	// Only the address is stored, so params must not outlive the caller's vector.
	params.m_pOrigin = &origin;
	CBaseEntity::EmitSound(filter, m_pHost->entindex(), params);
}

// Returns whether the host is alive after the landing; with no host the answer is true.
bool CMoveHelperServer::PlayerFallingDamage()
{
	if (!m_pHost)
		return true;
	const float damage = g_gameRules ? g_gameRules->PlayerFallDamage(m_pHost) : 0.0f;
	if (damage > 0.0f)
	{
		CBaseEntity* world = GetWorldEntity();
		m_pHost->TakeDamage(CTakeDamageInfo(world, world, damage, DMG_FALL));
		StartSound(m_pHost->GetAbsOrigin(), "Player.FallDamage");
	}
	// Tested even when the fall did no damage, so a host who was already dead gives false too.
	if (m_pHost->GetHealth() > 0)
		return true;
	if (g_gameRules && g_gameRules->FallDeathFadesScreen(m_pHost))
		UTIL_ScreenFade(m_pHost, color32{0, 0, 0, 255}, 0.0f, 9999.0f, 0xA);
	return false;
}

void CMoveHelperServer::PlayerSetAnimation(int animation)
{
	if (m_pHost)
		m_pHost->SetAnimation(animation);
}

IPhysicsSurfaceTable* CMoveHelperServer::GetSurfaceProps() { return physprops; }

bool CMoveHelperServer::IsWorldEntity(const CHandleBase& handle)
{
	CBaseEntity* entity = EntityFromHandle(handle);
	CBaseEntity* world = GetWorldEntity();
	// An unresolved handle counts as the world only while there is no world entity.
	return entity ? entity == world : world == nullptr;
}
