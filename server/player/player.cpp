#include "server/player/player.h"

#include <cstring>

#include "platform/engine/eiface.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/iservergameents.h"
#include "platform/quenlib/strtools.h"
#include "server/entity/predictablelist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "platform/brodel0/dbg.h"
#include "server/entry/util_trace.h"
#include "server/entity/entitylist.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/player/gamerules.h"
#include "server/entity/sendprop.h"
#include "platform/engine/dt_send.h"

LINK_ENTITY_TO_CLASS(player, CBasePlayer);

namespace
{
// The player's own client, and no other, receives its local data.
void* SendProxy_LocalDataOwnerOnly(const SendProp*, const void* structBase, const void* data,
								   CSendProxyRecipients* recipients, int)
{
	recipients->ClearAllRecipients();
	recipients->SetRecipient(static_cast<const CBaseEntity*>(structBase)->entindex() - 1);
	return const_cast<void*>(data);
}
} // namespace

BEGIN_SEND_TABLE(CBasePlayer, DT_LocalPlayerExclusive)
SendPropFloat(SENDINFO_VECTORELEM(m_vecVelocity, 0), 20, SPROP_CHANGES_OFTEN, -2048.0f, 2048.0f),
	SendPropFloat(SENDINFO_VECTORELEM(m_vecVelocity, 1), 20, SPROP_CHANGES_OFTEN, -2048.0f, 2048.0f),
	SendPropFloat(SENDINFO_VECTORELEM(m_vecVelocity, 2), 16, SPROP_CHANGES_OFTEN, -2048.0f, 2048.0f),
	SendPropInt(SENDINFO(m_nTickBase), -1, SPROP_CHANGES_OFTEN), END_SEND_TABLE()

		EXTERN_SEND_TABLE(DT_BaseEntity);

IMPLEMENT_SERVERCLASS(CBasePlayer, DT_BasePlayer)
BEGIN_SEND_TABLE(CBasePlayer, DT_BasePlayer)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropDataTable("localdata", 0, &REFERENCE_SEND_TABLE(DT_LocalPlayerExclusive), SendProxy_LocalDataOwnerOnly),
	END_SEND_TABLE()

namespace
{
// The edict the next player constructed takes: its client's slot.
edict_t* s_PlayerEdict = nullptr;
} // namespace

CBasePlayer* ToBasePlayer(CBaseEntity* entity)
{
	return entity && entity->IsPlayer() ? static_cast<CBasePlayer*>(entity) : nullptr;
}

CBasePlayer::CBasePlayer()
{
	if (s_PlayerEdict)
	{
		AddEFlags(EFL_NO_AUTO_EDICT_ATTACH);
		NetworkProp()->AttachEdict(s_PlayerEdict);
		s_PlayerEdict = nullptr;
	}
	m_PlayerInfo.SetParent(this);
}

CBasePlayer::~CBasePlayer() = default;

void CBasePlayer::PostConstructor(const char* className)
{
	BaseClass::PostConstructor(className);
	AddToPredictableList(this);
}

CBasePlayer* CBasePlayer::CreatePlayer(const char* className, edict_t* edict)
{
	s_PlayerEdict = edict;
	CBasePlayer* player = ToBasePlayer(CreateEntityByName(className));
	s_PlayerEdict = nullptr;
	return player;
}

int CBasePlayer::UpdateTransmitState()
{
	// Which clients see a player is decided per client.
	return SetTransmitState(0);
}

int CBasePlayer::ShouldTransmit(const CCheckTransmitInfo* info)
{
	if (info && info->m_pClientEnt == edict())
		return FL_EDICT_ALWAYS;
	if (IsEffectActive(EF_NODRAW))
		return FL_EDICT_DONTSEND;
	return BaseClass::ShouldTransmit(info);
}

void CBasePlayer::Spawn()
{
	SharedSpawn();
	SetMaxHealth(GetHealth());
	const bool fake = (GetFlags() & FL_FAKECLIENT) != 0;
	ClearFlags();
	AddFlag(FL_CLIENT | (fake ? FL_FAKECLIENT : 0) | FL_AIMTARGET);
	SetEffects(GetEffects() & EF_NOSHADOW);
	m_afPhysicsFlags = 0;
	m_Local.m_bDucked = false;
	m_Local.m_bDucking = false;
	m_Local.m_bInDuckJump = false;
	m_Local.m_flDucktime = m_Local.m_flDuckJumpTime = m_Local.m_flJumpTime = 0.0f;
	SetGroundEntity(nullptr);
	if (g_pGameRules)
		g_pGameRules->GetPlayerSpawnSpot(this);
	if (const ViewVectors* view = g_pGameRules ? g_pGameRules->GetViewVectors() : nullptr)
		SetViewOffset(view->m_vView);
	SetCollisionGroup(5); // the players' own collision group
}

namespace
{
// The spot the last spawn used: a handle, so a spot removed since is forgotten.
EHANDLE g_hLastSpawn;

CBaseEntity* NextSpot(const char* className)
{
	CBaseEntity* spot = gEntList.FindEntityByClassname(g_hLastSpawn.Get(), className);
	if (!spot)
		spot = gEntList.FindEntityByClassname(nullptr, className);
	return spot;
}
} // namespace

CBaseEntity* CBasePlayer::EntSelectSpawnPoint()
{
	CBaseEntity* spot = nullptr;
	if (g_pGameRules && g_pGameRules->IsCoOp())
	{
		spot = NextSpot("info_player_coop");
		if (!spot)
			spot = NextSpot("info_player_start");
	}
	if (!spot)
	{
		for (CBaseEntity* start = gEntList.FindEntityByClassname(nullptr, "info_player_start"); start && !spot;
			 start = gEntList.FindEntityByClassname(start, "info_player_start"))
			if (start->m_spawnflags & 1)
				spot = start;
		if (!spot)
			spot = gEntList.FindEntityByClassname(nullptr, "info_player_start");
	}
	if (spot)
	{
		g_hLastSpawn = spot;
		return spot;
	}
	DevMsg("PutClientInServer: no info_player_start on level\n");
	return CBaseEntity::FromEdictIndex(0);
}

void CBasePlayer::OnKilled(const CTakeDamageInfo&)
{
	SetTakeDamage(DAMAGE_NO);
	SetLifeState(LIFE_DEAD);
	pl.deadflag = true;
	if (GetHealth() > 0)
		SetHealth(0);
}

void CBasePlayer::CommitSuicide()
{
	if (GetLifeState() != LIFE_ALIVE || (gpGlobals && gpGlobals->curtime < m_fNextSuicideTime))
		return;
	m_fNextSuicideTime = (gpGlobals ? gpGlobals->curtime : 0.0f) + 5.0f;
	OnKilled(CTakeDamageInfo(this, this, 0.0f, DMG_NEVERGIB));
}

CBaseEntity* CBasePlayer::GiveNamedItem(const char* className, int)
{
	CBaseEntity* item = CreateEntityByName(className);
	if (!item)
	{
		Msg("NULL Ent in GiveNamedItem!\n");
		return nullptr;
	}
	item->SetLocalOrigin(GetLocalOrigin());
	DispatchSpawn(item);
	return item;
}

void CBasePlayer::SetDefaultFOV(int fov)
{
	int value = fov != 0 ? fov : (g_pGameRules ? g_pGameRules->DefaultFOV() : 0);
	if (value != m_iDefaultFOV)
	{
		m_iDefaultFOV = value;
		NetworkStateChanged();
	}
}

void CBasePlayer::SnapEyeAngles(const QAngle& angles)
{
	pl.v_angle = angles;
	pl.fixangle = 1;
}

void CBasePlayer::SetViewEntity(CBaseEntity* viewEntity)
{
	m_hViewEntity = viewEntity;
	if (!engine)
		return;
	CBaseEntity* view = m_hViewEntity.Get();
	engine->SetView(edict(), view ? view->edict() : edict());
}

void CBasePlayer::EnableControl(bool on)
{
	if (on)
		RemoveFlag(FL_FROZEN);
	else
		AddFlag(FL_FROZEN);
}

void CBasePlayer::ChangeTeam(int team) { BaseClass::ChangeTeam(team); }

void CBasePlayer::InitialSpawn() { m_iConnectionState = 0; }

void CBasePlayer::SetPlayerName(const char* name)
{
	pl.netname = name ? AllocPooledString(name) : NULL_STRING;
	Q_strncpy(m_szNetname, name ? name : "", sizeof(m_szNetname));
	NetworkStateChanged();
}

int CBasePlayer::GetUserID() const { return engine ? engine->GetPlayerUserId(edict()) : -1; }

const char* CBasePlayer::GetNetworkIDString()
{
	const char* id = engine ? engine->GetPlayerNetworkIDString(edict()) : nullptr;
	Q_strncpy(m_szNetworkIDString, id ? id : "", sizeof(m_szNetworkIDString));
	return m_szNetworkIDString;
}

void CBasePlayer::SetupVisibility(CBaseEntity*, unsigned char*, int)
{
	if (engine)
		engine->AddOriginToPVS(EyePosition());
}

void CBasePlayer::EyeVectors(Vector* forward, Vector* right, Vector* up)
{
	// A vehicle's view will take over here once players can ride in one.
	AnglesToVectors(EyeAngles(), forward, right, up);
}

void CBasePlayer::UpdateAreaBits()
{
	if (!engine)
		return;
	unsigned char bits[sizeof(m_chAreaBits)] = {};
	engine->GetAreaBits(engine->GetArea(EyePosition()), bits, sizeof(bits));
	if (memcmp(bits, m_chAreaBits, sizeof(bits)) != 0)
	{
		memcpy(m_chAreaBits, bits, sizeof(bits));
		NetworkStateChanged();
	}
}

CBaseEntity* FindEntityPlayerLooksAt(CBasePlayer* player)
{
	if (!player)
		return nullptr;
	Vector forward;
	player->EyeVectors(&forward);
	Vector eye = player->EyePosition();
	TraceResult trace;
	UTIL_TraceLine(eye, eye + forward * 16384.0f, MASK_SOLID, player, 0, &trace);
	if (trace.fraction < 1.0f && DidHitNonWorldEntity(trace))
		return TraceHitEntity(trace);
	return gEntList.FindEntityNearestFacing(player->WorldSpaceCenter(), forward, 0.95f);
}

// --- the game's client steps ---------------------------------------------------------

void ClientPutInServer(edict_t* edict, const char* playerName)
{
	CBasePlayer* player = CBasePlayer::CreatePlayer("player", edict);
	if (player)
		player->SetPlayerName(playerName);
}

void ClientActive(edict_t* edict, bool loadGame)
{
	CBasePlayer* player = edict ? ToBasePlayer(CBaseEntity::FromEdict(edict)) : nullptr;
	if (!player)
		return;
	player->InitialSpawn();
	if (!loadGame)
		player->Spawn();
}

// --- what plug-ins see -------------------------------------------------------------------

namespace
{
// The fields a bot's command shares with a user command.
template <class To, class From> void CopyStandardCommandFields(To& to, const From& from)
{
	to.commandNumber = from.commandNumber;
	to.tickCount = from.tickCount;
	to.viewAngles = from.viewAngles;
	to.forwardMove = from.forwardMove;
	to.sideMove = from.sideMove;
	to.upMove = from.upMove;
	to.buttons = from.buttons;
	to.impulse = from.impulse;
	to.weaponSelect = from.weaponSelect;
	to.weaponSubtype = from.weaponSubtype;
	to.randomSeed = from.randomSeed;
	to.mouseDx = from.mouseDx;
	to.mouseDy = from.mouseDy;
	to.hasBeenPredicted = from.hasBeenPredicted;
}
} // namespace

bool CPlayerInfo::IsBot() const { return m_pParent && m_pParent->IsBot(); }

const char* CPlayerInfo::GetName()
{
	const char* name = m_pParent ? m_pParent->GetPlayerName() : nullptr;
	return name ? name : "";
}

int CPlayerInfo::GetUserID() { return m_pParent ? m_pParent->GetUserID() : -1; }

const char* CPlayerInfo::GetNetworkIDString()
{
	Q_strncpy(m_szNetworkIDString, m_pParent ? m_pParent->GetNetworkIDString() : "", sizeof(m_szNetworkIDString));
	return m_szNetworkIDString;
}

int CPlayerInfo::GetTeamIndex() { return m_pParent ? m_pParent->GetTeamNumber() : 0; }

void CPlayerInfo::ChangeTeam(int team)
{
	if (m_pParent)
		m_pParent->ChangeTeam(team);
}

int CPlayerInfo::GetFragCount() { return m_pParent ? m_pParent->m_iFrags : 0; }
int CPlayerInfo::GetDeathCount() { return m_pParent ? m_pParent->m_iDeaths : 0; }
bool CPlayerInfo::IsConnected() { return m_pParent && m_pParent->IsConnected(); }
int CPlayerInfo::GetArmorValue() { return m_pParent ? m_pParent->m_ArmorValue : 0; }
bool CPlayerInfo::IsRelay() { return m_pParent && m_pParent->pl.relay; }
bool CPlayerInfo::IsPlayer() { return m_pParent && m_pParent->IsPlayer(); }
bool CPlayerInfo::IsFakeClient() { return m_pParent && m_pParent->IsFakeClient(); }
bool CPlayerInfo::IsDead() { return m_pParent && m_pParent->GetLifeState() == LIFE_DEAD; }
bool CPlayerInfo::IsInAVehicle() { return false; }
bool CPlayerInfo::IsObserver() { return m_pParent && (m_pParent->m_afPhysicsFlags & 0x8) != 0; }
const Vector CPlayerInfo::GetAbsOrigin() { return m_pParent ? m_pParent->GetAbsOrigin() : Vector(); }
const QAngle CPlayerInfo::GetAbsAngles() { return m_pParent ? m_pParent->GetAbsAngles() : QAngle(); }

const Vector CPlayerInfo::GetPlayerMins() { return m_pParent ? m_pParent->GetPlayerMins() : Vector(); }
const Vector CPlayerInfo::GetPlayerMaxs() { return m_pParent ? m_pParent->GetPlayerMaxs() : Vector(); }

const char* CPlayerInfo::GetWeaponName() { return nullptr; }
const char* CPlayerInfo::GetModelName() { return m_pParent ? STRING(m_pParent->GetModelName()) : ""; }
int CPlayerInfo::GetHealth() { return m_pParent ? m_pParent->GetHealth() : 0; }
int CPlayerInfo::GetMaxHealth() { return m_pParent ? m_pParent->GetMaxHealth() : 0; }

CBotCmd CPlayerInfo::GetLastUserCommand()
{
	CBotCmd out;
	if (m_pParent)
		CopyStandardCommandFields(out, m_pParent->GetLastUserCommand());
	return out;
}

void CPlayerInfo::SetAbsOrigin(const Vector& origin)
{
	if (IsBot())
		m_pParent->SetAbsOrigin(origin);
}

void CPlayerInfo::SetAbsAngles(const QAngle& angles)
{
	if (IsBot())
		m_pParent->SetAbsAngles(angles);
}

void CPlayerInfo::SetLocalOrigin(const Vector& origin)
{
	if (IsBot())
		m_pParent->SetLocalOrigin(origin);
}

const Vector CPlayerInfo::GetLocalOrigin() { return IsBot() ? m_pParent->GetLocalOrigin() : Vector(); }

void CPlayerInfo::SetLocalAngles(const QAngle& angles)
{
	if (IsBot())
		m_pParent->SetLocalAngles(angles);
}

const QAngle CPlayerInfo::GetLocalAngles() { return IsBot() ? m_pParent->GetLocalAngles() : QAngle(); }

void CPlayerInfo::RemoveAllItems(bool removeSuit)
{
	if (IsBot())
		m_pParent->RemoveAllItems(removeSuit);
}

// Until weapons land a bot has nothing to equip.
void CPlayerInfo::SetActiveWeapon(const char*) {}

void CPlayerInfo::ClearNoInterpolationEffect()
{
	if (IsBot())
		m_pParent->RemoveEffects(EF_NOINTERP);
}

bool CPlayerInfo::IsEFlagSet(int mask) { return IsBot() && m_pParent->IsEFlagSet(mask); }

// A bot's command runs as one of its own, with none of the game layer's fields.
void CPlayerInfo::RunPlayerMove(CBotCmd* command)
{
	if (!IsBot() || !command)
		return;
	CUserCmd cmd;
	CopyStandardCommandFields(cmd, *command);
	m_pParent->ProcessUsercmds(&cmd, 1, 1, 0, false);
}

void CPlayerInfo::SetLastUserCommand(const CBotCmd& command)
{
	if (!IsBot())
		return;
	// A bot's command has none of the game layer's fields.
	CUserCmd cmd;
	CopyStandardCommandFields(cmd, command);
	m_pParent->SetLastUserCommand(cmd);
}
