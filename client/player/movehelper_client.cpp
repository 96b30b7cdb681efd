/*
 * Carries out what player movement asks of the client and bends the local player's command away
 * from nearby props. Touches are gathered in a list holding one record per entity, and both sound
 * calls drop empty names and then emit from a position through a local-player filter. For the
 * push, AvoidPushawayProps has GetPushawayEnts run a box query, the enumerator filters the
 * elements into a stack array, and each prop found then adds to the command's forward and side
 * moves. The command is changed in place, so the push has to run before movement reads it.
 */
#include "client/player/movehelper_client.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/multiplayer_physics.h"
#include "client/physics/physics.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ienginesound.h"
#include "platform/engine/spatial_partition.h"
#include "shared/entry/usercmd.h"
#include "shared/sound/emitsound.h"

// The code divides this by the distance once, so doubling the distance halves the push.
ConVar
	sv_pushaway_player_force("sv_pushaway_player_force", "200000", 0x2000,
							 "How hard the player is pushed away from physics objects (falls off with inverse square "
							 "of distance).");
// Limits the push of each prop separately; the sum over several props can exceed it.
ConVar sv_pushaway_max_player_force("sv_pushaway_max_player_force", "10000", 0x2000,
									"Maximum of how hard the player is pushed away from physics objects.");
// Declared for the server's values; nothing on the client reads them.
ConVar sv_pushaway_force("sv_pushaway_force", "30000", 0x2000);
ConVar sv_pushaway_min_player_speed("sv_pushaway_min_player_speed", "75", 0x2000);
ConVar sv_pushaway_max_force("sv_pushaway_max_force", "1000", 0x2000);
ConVar sv_pushaway_clientside("sv_pushaway_clientside", "0", 0x2000);
extern ConVar sv_pushaway_clientside_size; // shared/physics/props_data.cpp

namespace
{
// Movement sounds come from a place, not from an entity.
constexpr int kNoEntity = -1;

} // namespace

IterationReply CPushAwayEnumerator::EnumElement(IHandleEntity* handleEntity)
{
	C_BaseEntity* entity = handleEntity ? ClientEntityList().GetBaseEntityFromHandle(handleEntity->GetRefHandle()) : nullptr;
	// Once the array is full, further props are dropped while the enumeration runs on, so the
	// count never passes the capacity.
	if (entity && entity->m_CollisionGroup == COLGROUP_PUSHAWAY && m_count < m_capacity)
		m_entities[m_count++] = entity;
	return ITERATION_CONTINUE;
}

CMoveHelperClient::CMoveHelperClient() : CMoveHelperShared(32) {}

bool CMoveHelperClient::AddToTouched(const TraceResult& trace, const Vector& velocity)
{
	// Entities are compared by pointer, and the first touch wins: a later one leaves the stored
	// velocity and trace unchanged.
	for (const TouchRecord& touch : m_TouchList)
		if (touch.trace.m_pEnt == trace.m_pEnt)
			return false;
	m_TouchList.push_back({velocity, trace});
	return true;
}

void CMoveHelperClient::PrintOnConsoleLine(int line, const char* format, ...)
{
	char text[8192];
	va_list args;
	va_start(args, format);
	// Longer text is cut to 8191 characters plus the terminator.
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	if (engine)
		engine->Con_NPrintf(line, "%s", text);
}

bool IsRepeatedPrediction() { return prediction && prediction->InPrediction() && !prediction->IsFirstTimePredicted(); }

void CMoveHelperClient::StartSound(const Vector& origin, const char* soundName)
{
	if (!soundName || !soundName[0])
		return;
	// A script name: its waves, volume and level come from the sound scripts.
	CLocalPlayerFilter filter;
	filter.UsePredictionRules();
	C_BaseEntity::EmitSound(filter, kNoEntity, soundName, &origin);
}

void CMoveHelperClient::StartSound(const Vector& origin, int channel, const char* sample, float volume, int soundLevel,
								   int /*flags*/, int pitch)
{
	if (!sample || !sample[0])
		return;
	CLocalPlayerFilter filter;
	filter.UsePredictionRules();
	EmitSoundParams params;
	params.m_nChannel = channel;
	params.m_pSoundName = sample;
	params.m_flVolume = volume;
	params.m_SoundLevel = soundLevel;
	// The caller's flags are ignored; the sound is always emitted with none.
	params.m_nFlags = 0;
	params.m_nPitch = pitch;
	// Points at the caller's vector, so params must not be kept beyond this call.
	params.m_pOrigin = &origin;
	params.m_bEmitCloseCaption = true;
	C_BaseEntity::EmitSound(filter, kNoEntity, params);
}

IPhysicsSurfaceTable* CMoveHelperClient::GetSurfaceProps() { return g_SurfaceProps; }

bool CMoveHelperClient::IsWorldEntity(const CHandleBase& handle)
{
	C_BaseEntity* world = ClientEntityList().GetBaseEntity(0);
	// While entity 0 does not exist, an invalid handle counts as the world.
	return world ? handle == world->GetRefEHandle() : !handle.IsValid();
}

int GetPushawayEnts(C_BasePlayer* player, C_BaseEntity** entities, int capacity, float extra, int partitionMask,
					CPushAwayEnumerator* enumerator)
{
	// The array and capacity matter only when no enumerator is passed.
	if (!player || !partition || (!enumerator && (!entities || capacity <= 0)))
		return 0;
	const CCollisionProperty* collision = player->CollisionProp();
	const Vector grow(extra, extra, extra);
	const Vector mins = player->GetAbsOrigin() + collision->m_vecMins - grow;
	const Vector maxs = player->GetAbsOrigin() + collision->m_vecMaxs + grow;
	CPushAwayEnumerator own(entities, capacity);
	CPushAwayEnumerator* through = enumerator ? enumerator : &own;
	partition->EnumerateElementsInBox(partitionMask, mins, maxs, false, through);
	return through->Count();
}

void AvoidPushawayProps(C_BasePlayer* player, CUserCmd* command)
{
	if (!player || !command)
		return;
	Vector forward, right;
	AnglesToVectors(command->viewAngles, &forward, &right, nullptr);
	constexpr int kMaxProps = 512;
	C_BaseEntity* props[kMaxProps];
	// With no extra margin, only props reaching the player's own box are found.
	const int count = GetPushawayEnts(player, props, kMaxProps, 0.0f, SPATIAL_CLIENT_SOLID_EDICTS);
	const Vector playerCentre = player->WorldSpaceCenter();
	for (int i = 0; i < count; ++i)
	{
		// Props without the multiplayer physics interface keep this mass, which gives the full
		// factor of 1.
		float mass = 30.0f;
		if (auto* physics = dynamic_cast<IMultiplayerPhysics*>(props[i]))
		{
			if (physics->GetMultiplayerPhysicsMode() != 1)
				continue;
			// Keeps the mass factor below between one third and 1.
			mass = std::clamp(physics->GetMass(), 10.0f, 30.0f);
		}
		Vector away = playerCentre - props[i]->WorldSpaceCenter();
		// Measured before the vector is normalized, and at least 1 so that coinciding centres do
		// not divide by zero.
		const float distance = std::max(away.Length(), 1.0f);
		NormalizeVector(away);
		// With the defaults, mass 15 at distance 50 gives 0.5 * 200000 / 50 = 2000; mass 30 at
		// distance 10 would give 20000 and is cut to 10000.
		const float force = std::min(mass / 30.0f * sv_pushaway_player_force.GetFloat() / distance,
									 sv_pushaway_max_player_force.GetFloat());
		away *= force;
		// Added to the player's own input, so the push can weaken or reverse a move towards the
		// prop.
		command->forwardMove += DotProduct(forward, away);
		command->sideMove += DotProduct(right, away);
	}
}
