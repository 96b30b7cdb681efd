/*
 * Holds one record per player slot, filled from the network, and answers game-resource queries
 * from it. Scores, ping, deaths, health and camera zone come straight from the received arrays,
 * while names and the fake-player and relay flags are asked of the engine at each call. Team names
 * and scores are looked up in the team entities instead. An index that is out of range, or a slot
 * that fails the check its query makes, yields a fixed default rather than an error.
 */
#include "client/player/c_playerresource.h"

#include <cstdio>
#include <cstring>

#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_team.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"

// Follows the lifetime of the table entity, so it is null before the first one is built and after
// the current one is destroyed.
C_PlayerResource* g_PR = nullptr;

QV_CLIENT_CLASS_IMPL(C_PlayerResource, DT_PlayerResource, CPlayerResource);
// Each array takes a pair of entries: the first describes one element, the second repeats it over
// kSlots with the element's size as stride, so a pair must stay together and in order. m_szName
// and m_Colors have no entry and are filled on the client.
RECV_TABLE_BEGIN(C_PlayerResource, DT_PlayerResource)
RecvPropInt(RECV_MEMBER_ARRAY(m_iPing)), RecvPropArray(C_PlayerResource::kSlots, sizeof(int), "m_iPing"),
	RecvPropInt(RECV_MEMBER_ARRAY(m_iScore)), RecvPropArray(C_PlayerResource::kSlots, sizeof(int), "m_iScore"),
	RecvPropInt(RECV_MEMBER_ARRAY(m_iDeaths)), RecvPropArray(C_PlayerResource::kSlots, sizeof(int), "m_iDeaths"),
	RecvPropInt(RECV_MEMBER_ARRAY(m_bConnected)), RecvPropArray(C_PlayerResource::kSlots, sizeof(bool), "m_bConnected"),
	RecvPropInt(RECV_MEMBER_ARRAY(m_iTeam)), RecvPropArray(C_PlayerResource::kSlots, sizeof(int), "m_iTeam"),
	RecvPropInt(RECV_MEMBER_ARRAY(m_bAlive)), RecvPropArray(C_PlayerResource::kSlots, sizeof(bool), "m_bAlive"),
	RecvPropInt(RECV_MEMBER_ARRAY(m_iHealth)), RecvPropArray(C_PlayerResource::kSlots, sizeof(int), "m_iHealth"),
	RecvPropInt(RECV_MEMBER_ARRAY(m_intCameraZone)),
	RecvPropArray(C_PlayerResource::kSlots, sizeof(int), "m_intCameraZone"),
RECV_TABLE_END()

IGameResources* GetGameResources() { return g_PR; }

C_PlayerResource::C_PlayerResource()
{
	// The arrays have no initialisers in the class, so clearing them makes every slot read as
	// disconnected until data arrives.
	std::memset(m_szName, 0, sizeof(m_szName));
	std::memset(m_iPing, 0, sizeof(m_iPing));
	std::memset(m_iScore, 0, sizeof(m_iScore));
	std::memset(m_iDeaths, 0, sizeof(m_iDeaths));
	std::memset(m_bConnected, 0, sizeof(m_bConnected));
	std::memset(m_iTeam, 0, sizeof(m_iTeam));
	std::memset(m_bAlive, 0, sizeof(m_bAlive));
	std::memset(m_iHealth, 0, sizeof(m_iHealth));
	std::memset(m_intCameraZone, 0, sizeof(m_intCameraZone));
	for (Color& color : m_Colors)
		color = Color(204, 204, 204, 255);
	g_PR = this;
}

C_PlayerResource::~C_PlayerResource()
{
	// If a newer table was built before this one goes away, g_PR already points to the newer one
	// and must be left alone.
	if (g_PR == this)
		g_PR = nullptr;
}

const char* C_PlayerResource::GetTeamName(int team)
{
	C_Team* found = FindTeamByNumber(team);
	return found ? found->GetTeamNameText() : "Unknown";
}

int C_PlayerResource::GetTeamScore(int team)
{
	C_Team* found = FindTeamByNumber(team);
	return found ? found->GetTeamScoreValue() : 0;
}

const Color& C_PlayerResource::GetTeamColor(int team)
{
	// The result is a reference, so the fallback has to outlive the call. Team 31 is the last with
	// a colour of its own; -1 and 32 both get this fully transparent one.
	static const Color kNone(0, 0, 0, 0);
	return team >= 0 && team < kTeamColors ? m_Colors[team] : kNone;
}

bool C_PlayerResource::IsConnected(int index) { return Connected(index); }
// Tests only the range, not the connected flag, so the answer is whatever alive flag the slot last
// received.
bool C_PlayerResource::IsAlive(int index) { return InSlots(index) && m_bAlive[index]; }

bool C_PlayerResource::IsFakePlayer(int index)
{
	player_info_t info;
	// The order of the tests matters: info is uninitialised until the query succeeds, so its flag
	// is read last.
	return Connected(index) && engine && engine->QueryPlayerInfo(index, &info) && info.fakeplayer;
}

bool C_PlayerResource::IsLocalPlayer(int index)
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	return local && local->entindex() == index;
}

const char* C_PlayerResource::GetPlayerName(int index)
{
	// The two fallback texts tell the cases apart: an index outside 0 to 32 here, an empty slot or
	// a failed engine query below.
	if (!InSlots(index))
		return "ERRORNAME";
	player_info_t info;
	if (!m_bConnected[index] || !engine || !engine->QueryPlayerInfo(index, &info))
		return "unconnected";
	// info dies with this call, so the name is copied into the slot's own buffer and cut to 31
	// characters. The returned pointer stays usable as long as the table does, but the next call
	// for the same slot rewrites its text.
	std::snprintf(m_szName[index], sizeof(m_szName[index]), "%s", info.name);
	return m_szName[index];
}

int C_PlayerResource::GetPlayerScore(int index) { return Connected(index) ? m_iScore[index] : 0; }
int C_PlayerResource::GetPing(int index) { return Connected(index) ? m_iPing[index] : 0; }
int C_PlayerResource::GetDeaths(int index) { return Connected(index) ? m_iDeaths[index] : 0; }
// The game keeps no frag count apart from the score; the number marks a question nobody should ask.
int C_PlayerResource::GetFrags(int) { return 666; }
// Like IsAlive, this skips the connected test, so a slot without a player still reports its stored
// team.
int C_PlayerResource::GetTeam(int index) { return InSlots(index) ? m_iTeam[index] : 0; }
int C_PlayerResource::GetHealth(int index) { return Connected(index) ? m_iHealth[index] : 0; }

bool C_PlayerResource::IsBroadcastRelay(int index)
{
	player_info_t info;
	return Connected(index) && engine && engine->QueryPlayerInfo(index, &info) && info.isRelay;
}

int C_PlayerResource::GetCameraZone(int index) { return Connected(index) ? m_intCameraZone[index] : 0; }

