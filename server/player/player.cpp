/*
 * Describes the base player to the network and save systems and implements its creation, removal,
 * scoring, armour, view and aim searches. A joining client is given a player through a file-level
 * edict pointer that the constructor picks up; a later activation step initialises it and, unless
 * a game is being loaded, spawns it. Frag and death counts are held twice, in the player and in
 * its networked state, and are written together. The CPlayerInfo half is a facade over the owning
 * player: most queries answer for whoever owns it, while the calls that alter position, weapons or
 * commands act on bots alone.
 */
#include "server/player/player.h"

#include <cstring>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entity/predictablelist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "platform/brodel0/dbg.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entity/entitylist.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/player/gamerules.h"
#include "server/player/team.h"
#include "server/sound/soundemittersystem.h"
#include "shared/entity/saverestore_utlvector.h"
#include "server/entity/variant.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/sendprop.h"
#include "platform/engine/dt_send.h"

// "player" is the game layer's player, a class built on this one.

// --- the player state ------------------------------------------------------------------------

DATA_BEGIN_PLAIN(CPlayerState)
DATA_FIELD(v_angle, FIELD_VECTOR)
DATA_FIELD(deadflag, FIELD_BOOLEAN)
DATA_END()

SEND_TABLE_BEGIN(CPlayerState, DT_PlayerState)
SendPropInt(SEND_MEMBER(deadflag), 1, PROPF_UNSIGNED), SEND_TABLE_END()

// --- the player's tables ---------------------------------------------------------------------

SEND_TABLE_BEGIN(CBasePlayer, DT_LocalPlayerExclusive)
SendPropDataTable("m_Local", static_cast<int>(offsetof(CBasePlayer, m_Local)), &REFERENCE_SEND_TABLE(DT_Local)),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecViewOffset, 0), 8, 0, -32.0f, 32.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecViewOffset, 1), 8, 0, -32.0f, 32.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecViewOffset, 2), 10, PROPF_CHANGES_OFTEN, 0.0f, 128.0f),
	SendPropFloat(SEND_MEMBER(m_flFriction), 8, PROPF_ROUNDDOWN, 0.0f, 4.0f),
	SendPropArrayTable("m_iAmmo", static_cast<int>(offsetof(CBasePlayer, m_iAmmo)), sizeof(int32_t), MAX_AMMO_SLOTS,
					   SendPropInt(nullptr, 0, sizeof(int32_t), 10, PROPF_UNSIGNED)),
	SendPropInt(SEND_MEMBER(m_fOnTarget), 2, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nTickBase), -1, PROPF_CHANGES_OFTEN),
	SendPropInt(SEND_MEMBER(m_nNextThinkTick)), SendPropEHandle(SEND_MEMBER(m_hLastWeapon)),
	SendPropEHandle("m_hGroundEntity", static_cast<int>(offsetof(CBasePlayer, m_hGroundEntity)), PROPF_CHANGES_OFTEN,
					sizeof(EHANDLE)),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecVelocity, 0), 20, PROPF_CHANGES_OFTEN, -2048.0f, 2048.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecVelocity, 1), 20, PROPF_CHANGES_OFTEN, -2048.0f, 2048.0f),
	SendPropFloat(SEND_MEMBER_VECTOR_ELEM(m_vecVelocity, 2), 16, PROPF_CHANGES_OFTEN, -2048.0f, 2048.0f),
	SendPropVector(SEND_MEMBER(m_vecBaseVelocity), 20, 0, -1000.0f, 1000.0f),
	SendPropEHandle(SEND_MEMBER_ARRAY(m_hViewModel)), SendPropArray(2, sizeof(EHANDLE), "m_hViewModel"),
	SendPropEHandle(SEND_MEMBER(m_hConstraintEntity)), SendPropVector(SEND_MEMBER(m_vecConstraintCenter), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flConstraintRadius), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flConstraintWidth), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flConstraintSpeedFactor), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flDeathTime), 0, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_nWaterLevel), 2, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flLaggedMovementValue), 0, PROPF_NOSCALE), SEND_TABLE_END()

		EXTERN_SEND_TABLE(DT_BaseCombatCharacter);

// The ranges here limit what clients can see: health is sent as a signed 10-bit number, so it
// holds -512 to 511, and the top speed has 12 bits over 0 to 2048, steps of about half a unit.
// Flags pass through a proxy that crops them to the 9 bits sent. The local table goes through an
// owner-only proxy, so values other clients need belong in this table instead.
QV_SERVER_CLASS_IMPL(CBasePlayer, DT_BasePlayer)
SEND_TABLE_BEGIN(CBasePlayer, DT_BasePlayer)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatCharacter)),
	SendPropDataTable("pl", static_cast<int>(offsetof(CBasePlayer, pl)), &REFERENCE_SEND_TABLE(DT_PlayerState)),
	SendPropEHandle(SEND_MEMBER(m_hVehicle)), SendPropInt(SEND_MEMBER(m_MoveType), 4, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iHealth), 10), SendPropInt(SEND_MEMBER(m_intCameraZone), 10),
	SendPropInt(SEND_MEMBER(m_lifeState), 3, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flMaxspeed), 12, PROPF_ROUNDDOWN, 0.0f, 2048.0f),
	SendPropInt(SEND_MEMBER(m_fFlags), 9, PROPF_UNSIGNED | PROPF_CHANGES_OFTEN, SendProxy_CropFlagsToPlayerFlagBitsLength),
	SendPropInt(SEND_MEMBER(m_iObserverMode), 3, PROPF_UNSIGNED), SendPropEHandle(SEND_MEMBER(m_hObserverTarget)),
	SendPropEHandle(SEND_MEMBER_ARRAY(m_hObserverViewModel)), SendPropArray(2, sizeof(EHANDLE), "m_hObserverViewModel"),
	SendPropString(SEND_MEMBER(m_szLastPlaceName), 0),
	SendPropDataTable("localdata", 0, &REFERENCE_SEND_TABLE(DT_LocalPlayerExclusive), SendProxy_LocalDataOwnerOnly),
	SEND_TABLE_END()

// --- the save description -----------------------------------------------------------------------

DATA_BEGIN(CBasePlayer)
DATA_EMBEDDED(m_Local)
DATA_UTLVECTOR(m_hTriggerSoundscapeList, FIELD_EHANDLE)
DATA_EMBEDDED(pl)
DATA_FIELD(m_StuckLast, FIELD_INTEGER)
DATA_FIELD(m_nButtons, FIELD_INTEGER)
DATA_FIELD(m_afButtonLast, FIELD_INTEGER)
DATA_FIELD(m_afButtonPressed, FIELD_INTEGER)
DATA_FIELD(m_afButtonReleased, FIELD_INTEGER)
DATA_FIELD(m_iObserverMode, FIELD_INTEGER)
DATA_FIELD(m_iObserverLastMode, FIELD_INTEGER)
DATA_FIELD(m_hObserverTarget, FIELD_EHANDLE)
DATA_FIELD(m_bForcedObserverMode, FIELD_BOOLEAN)
DATA_AUTO_ARRAY(m_szAnimExtension, FIELD_CHARACTER)
DATA_FIELD(m_nUpdateRate, FIELD_INTEGER)
DATA_FIELD(m_fLerpTime, FIELD_FLOAT)
DATA_FIELD(m_bLagCompensation, FIELD_BOOLEAN)
DATA_FIELD(m_bPredictWeapons, FIELD_BOOLEAN)
DATA_FIELD(m_vecAdditionalPVSOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecCameraPVSOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_hUseEntity, FIELD_EHANDLE)
DATA_FIELD(m_iTrain, FIELD_INTEGER)
DATA_FIELD(m_iRespawnFrames, FIELD_FLOAT)
DATA_FIELD(m_afPhysicsFlags, FIELD_INTEGER)
DATA_FIELD(m_hVehicle, FIELD_EHANDLE)
DATA_AUTO_ARRAY(m_szNetworkIDString, FIELD_CHARACTER)
DATA_FIELD(m_oldOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecSmoothedVelocity, FIELD_VECTOR)
DATA_FIELD(m_iTargetVolume, FIELD_INTEGER)
DATA_AUTO_ARRAY(m_rgItems, FIELD_INTEGER)
DATA_FIELD(m_flTimeStepSound, FIELD_TIME)
DATA_FIELD(m_flSwimTime, FIELD_TIME)
DATA_FIELD(m_flDuckTime, FIELD_TIME)
DATA_FIELD(m_flDuckJumpTime, FIELD_TIME)
DATA_FIELD(m_flSuitUpdate, FIELD_TIME)
DATA_AUTO_ARRAY(m_rgSuitPlayList, FIELD_INTEGER)
DATA_FIELD(m_iSuitPlayNext, FIELD_INTEGER)
DATA_AUTO_ARRAY(m_rgiSuitNoRepeat, FIELD_INTEGER)
DATA_AUTO_ARRAY(m_rgflSuitNoRepeatTime, FIELD_TIME)
DATA_FIELD(m_lastDamageAmount, FIELD_INTEGER)
DATA_FIELD(m_tbdPrev, FIELD_TIME)
DATA_FIELD(m_idrowndmg, FIELD_INTEGER)
DATA_FIELD(m_idrownrestored, FIELD_INTEGER)
DATA_FIELD(m_nPoisonDmg, FIELD_INTEGER)
DATA_FIELD(m_nPoisonRestored, FIELD_INTEGER)
DATA_FIELD(m_bitsHUDDamage, FIELD_INTEGER)
DATA_FIELD(m_fInitHUD, FIELD_BOOLEAN)
DATA_FIELD(m_flDeathTime, FIELD_TIME)
DATA_FIELD(m_iFrags, FIELD_INTEGER)
DATA_FIELD(m_iDeaths, FIELD_INTEGER)
DATA_FIELD(m_flNextDecalTime, FIELD_TIME)
DATA_FIELD(m_ArmorValue, FIELD_INTEGER)
DATA_FIELD(m_DmgOrigin, FIELD_VECTOR)
DATA_FIELD(m_DmgTake, FIELD_FLOAT)
DATA_FIELD(m_DmgSave, FIELD_FLOAT)
DATA_FIELD(m_AirFinished, FIELD_TIME)
DATA_FIELD(m_PainFinished, FIELD_TIME)
DATA_FIELD(m_iPlayerLocked, FIELD_INTEGER)
DATA_AUTO_ARRAY(m_hViewModel, FIELD_EHANDLE)
DATA_AUTO_ARRAY(m_hObserverViewModel, FIELD_EHANDLE)
DATA_FIELD(m_flMaxspeed, FIELD_FLOAT)
DATA_FIELD(m_flWaterJumpTime, FIELD_TIME)
DATA_FIELD(m_vecWaterJumpVel, FIELD_VECTOR)
DATA_FIELD(m_nImpulse, FIELD_INTEGER)
DATA_FIELD(m_flStepSoundTime, FIELD_TIME)
DATA_FIELD(m_flSwimSoundTime, FIELD_TIME)
DATA_FIELD(m_vecLadderNormal, FIELD_VECTOR)
DATA_FIELD(m_flFlashTime, FIELD_TIME)
DATA_FIELD(m_nDrownDmgRate, FIELD_INTEGER)
DATA_FIELD(m_bitsDamageType, FIELD_INTEGER)
DATA_AUTO_ARRAY(m_rgbTimeBasedDamage, FIELD_CHARACTER)
DATA_FIELD(m_fLastPlayerTalkTime, FIELD_FLOAT)
DATA_FIELD(m_hLastWeapon, FIELD_EHANDLE)
DATA_FIELD(m_flOldPlayerZ, FIELD_FLOAT)
DATA_FIELD(m_flOldPlayerViewOffsetZ, FIELD_FLOAT)
DATA_FIELD(m_bPlayerUnderwater, FIELD_BOOLEAN)
DATA_FIELD(m_hViewEntity, FIELD_EHANDLE)
DATA_FIELD(m_hConstraintEntity, FIELD_EHANDLE)
DATA_FIELD(m_vecConstraintCenter, FIELD_VECTOR)
DATA_FIELD(m_flConstraintRadius, FIELD_FLOAT)
DATA_FIELD(m_flConstraintWidth, FIELD_FLOAT)
DATA_FIELD(m_flConstraintSpeedFactor, FIELD_FLOAT)
DATA_FIELD(m_hZoomOwner, FIELD_EHANDLE)
DATA_FIELD(m_flLaggedMovementValue, FIELD_FLOAT)
DATA_FIELD(m_vNewVPhysicsPosition, FIELD_VECTOR)
DATA_FIELD(m_vNewVPhysicsVelocity, FIELD_VECTOR)
DATA_THINKFUNC(PlayerDeathThink)
DATA_INPUTFUNC(FIELD_INTEGER, "SetHealth", InputSetHealth)
DATA_END()

datadesc_t* CBasePlayer::GetPredictionDescMap()
{
	// The map adds no fields of its own and only chains to the base class's map. Being static, it
	// is built on the first call and the returned pointer stays valid afterwards.
	static datadesc_t predMap = {nullptr, 0, "CBasePlayer", BaseClass::GetPredictionDescMap(), 0, 0, 0};
	return &predMap;
}

namespace
{
// The edict the next player constructed takes: its client's slot.
EdictSlot* s_PlayerEdict = nullptr;
} // namespace

// Null is accepted and gives null. The static cast is not checked at run time, so it relies on
// IsPlayer being true only for classes built on CBasePlayer.
CBasePlayer* ToBasePlayer(CBaseEntity* entity)
{
	return entity && entity->IsPlayer() ? static_cast<CBasePlayer*>(entity) : nullptr;
}

// Takes the reserved edict first, so that the set-up below it runs on a player that already has
// its slot when it belongs to a client.
CBasePlayer::CBasePlayer()
{
	// A player made by name from map text has no reserved edict: it takes one, else no list slot would hold it.
	if (s_PlayerEdict)
	{
		// The flag is set before attaching, to mark that this player brings its own edict and must
		// not be handed another one automatically.
		AddEFlags(EFLAG_NO_AUTO_EDICT_ATTACH);
		NetworkProp()->AttachEdict(s_PlayerEdict);
		// Cleared as soon as it is used, so another player built before CreatePlayer returns
		// cannot attach to the same slot.
		s_PlayerEdict = nullptr;
	}
	m_Local.SetOwner(this);
	// A player can be constructed while no game rules exist; the default field of view is then 0.
	m_Local.m_iDefaultFOV = g_gameRules ? g_gameRules->DefaultFOV() : 0;
	SetHealth(0);
	m_impactEnergyScale = 1.0f;
	Weapon_SetLast(nullptr);
	ResetObserverMode();
	// The facade reaches the player only through this pointer; until it is set, its queries return
	// their fallback values.
	m_PlayerInfo.SetParent(this);
}

// UpdateOnRemove destroys the physics object too, so a player that was removed first reaches this
// call a second time. It is repeated here for a player deleted without passing through removal.
CBasePlayer::~CBasePlayer()
{
	VPhysicsDestroyObject();
	m_SimulatedByThisPlayer.clear();
	m_CommandBatches.clear();
	m_hTriggerSoundscapeList.Purge();
}

// The base step comes first, so the predictable list and the sound index are given a player whose
// base set-up has finished.
void CBasePlayer::PostConstructor(const char* className)
{
	BaseClass::PostConstructor(className);
	AddToPredictableList(this);
	m_iPlayerSound = CSoundEnt::ClientSoundIndex(this);
}

// Creation by name has no parameter for an edict, so the slot is handed to the constructor through
// s_PlayerEdict. The call is therefore not reentrant. The result is null when nothing was created
// or when the class is not a player.
CBasePlayer* CBasePlayer::CreatePlayer(const char* className, EdictSlot* edict)
{
	s_PlayerEdict = edict;
	CBasePlayer* player = ToBasePlayer(CreateEntityByName(className));
	// The constructor normally clears this already. Clearing it again covers a creation that never
	// reached the constructor; otherwise the next unrelated player would take this client's slot.
	s_PlayerEdict = nullptr;
	return player;
}

int CBasePlayer::UpdateTransmitState()
{
	// Which clients see a player is decided per client.
	return SetTransmitState(0);
}

// The player leaves its team before the base class removes it, so the team does not keep a pointer
// to an entity that is going away. A team number with no team behind it is skipped.
void CBasePlayer::UpdateOnRemove()
{
	VPhysicsDestroyObject();
	if (CTeam* team = GetGlobalTeam(GetTeamNumber()))
		team->RemovePlayer(this);
	BaseClass::UpdateOnRemove();
}

const char* CBasePlayer::GetTracerType()
{
	// The weapon in hand decides the tracer, and the base class answers only for an unarmed
	// player. DoImpactEffect and MakeTracer choose in the same way.
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		return weapon->GetTracerType();
	return BaseClass::GetTracerType();
}

void CBasePlayer::DoImpactEffect(TraceResult& trace, int damageType)
{
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
	{
		weapon->DoImpactEffect(trace, damageType);
		// Returning here keeps the base class from drawing a second effect for the same hit.
		return;
	}
	BaseClass::DoImpactEffect(trace, damageType);
}

Vector CBasePlayer::GetSmoothedVelocity()
{
	// A passenger moves with the vehicle, so the vehicle's velocity is reported. If the player is
	// in a vehicle but no vehicle entity is found, the player's own smoothed value is used.
	if (CBaseEntity* vehicle = IsInAVehicle() ? GetVehicleEntity() : nullptr)
		return vehicle->GetSmoothedVelocity();
	return m_vecSmoothedVelocity;
}

void CBasePlayer::MakeTracer(const Vector& source, const TraceResult& trace, int tracerType)
{
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
	{
		weapon->MakeTracer(source, trace, tracerType);
		return;
	}
	BaseClass::MakeTracer(source, trace, tracerType);
}

// --- identity, score and armour ------------------------------------------------------------------

void CBasePlayer::InitialSpawn() { m_iConnectionState = 0; }

// The name is kept twice, as a pooled string in the player state and as a copy in a fixed buffer,
// which cuts off a name that is too long. A null name becomes STRING_NONE in the first and an
// empty string in the second.
void CBasePlayer::SetPlayerName(const char* name)
{
	pl.netname = name ? AllocPooledString(name) : STRING_NONE;
	Q_strncpy(m_szNetname, name ? name : "", sizeof(m_szNetname));
	NetworkStateChanged();
}

// The answer is -1 while there is no engine interface, the same value the facade gives when it has
// no player.
int CBasePlayer::GetUserID() const { return engine ? engine->GetPlayerUserId(edict()) : -1; }

const char* CBasePlayer::GetNetworkIDString()
{
	const char* id = engine ? engine->GetPlayerNetworkIDString(edict()) : nullptr;
	// The engine's string is copied into the player's own buffer, so the returned pointer lasts as
	// long as the player, though the next call rewrites its contents. A missing id becomes an
	// empty string.
	Q_strncpy(m_szNetworkIDString, id ? id : "", sizeof(m_szNetworkIDString));
	return m_szNetworkIDString;
}

// Several bits may be passed at once; bits outside the mask keep their state.
void CBasePlayer::SetPhysicsFlag(int flags, bool on)
{
	if (on)
		m_afPhysicsFlags |= flags;
	else
		m_afPhysicsFlags &= ~flags;
}

// m_iFrags is the working count and pl.frags its networked copy. Code that changes one must change
// the other, as the methods below do, or readers of the two will disagree.
void CBasePlayer::ResetFragCount()
{
	m_iFrags = 0;
	NetworkSet(pl.frags, 0);
}

void CBasePlayer::ResetDeathCount()
{
	m_iDeaths = 0;
	NetworkSet(pl.deaths, 0);
}

void CBasePlayer::IncrementFragCount(int count)
{
	m_iFrags += count;
	// The total is copied rather than the increment being added again, so the copy matches even if
	// the two had drifted apart.
	NetworkSet(pl.frags, m_iFrags);
}

void CBasePlayer::IncrementDeathCount(int count)
{
	m_iDeaths += count;
	NetworkSet(pl.deaths, m_iDeaths);
}

// The second argument is ignored, so a negative score is passed to the team unclamped. A player
// without a team changes nothing.
void CBasePlayer::AddPointsToTeam(int score, bool)
{
	if (CTeam* team = GetTeam())
		team->AddScore(score);
}

// With 3 frags and a score of -5, the score is cut to -3 and the count ends at 0; with
// allowNegative it ends at -2. A count already at -2 stays there when negatives are not allowed.
void CBasePlayer::AddPoints(int score, bool allowNegative)
{
	if (score < 0 && !allowNegative)
	{
		// A score already below zero is left alone; one above goes no lower than zero.
		if (m_iFrags < 0)
			return;
		if (-score > m_iFrags)
			score = -m_iFrags;
	}
	m_iFrags += score;
	NetworkSet(pl.frags, m_iFrags);
}

void CBasePlayer::SetArmorValue(int value)
{
	// The hook runs before the write, so while it runs m_ArmorValue still holds the old value.
	// IncrementArmorValue keeps the same order.
	OnArmorValueChanged();
	m_ArmorValue = value;
}

// A maxValue of zero or less means no upper limit. With 80 armour, a count of 30 and a limit of
// 100, the value goes to 110 and then to 100, and the hook runs twice, seeing 80 and then 110.
// There is no lower limit for a negative count.
void CBasePlayer::IncrementArmorValue(int count, int maxValue)
{
	OnArmorValueChanged();
	m_ArmorValue += count;
	if (maxValue > 0 && m_ArmorValue > maxValue)
	{
		OnArmorValueChanged();
		m_ArmorValue = maxValue;
	}
}

// --- what the client sees --------------------------------------------------------------------------

void CBasePlayer::SetViewEntity(CBaseEntity* entity)
{
	// The choice is stored even without an engine; only the notice to the client is skipped.
	m_hViewEntity = entity;
	if (!engine)
		return;
	// Reading the entity back through the handle yields null if it is not valid, and the view then
	// returns to the player's own edict. Passing null is thus the way to restore the normal view.
	CBaseEntity* view = m_hViewEntity.Get();
	engine->SetView(edict(), view ? view->edict() : edict());
}

void CBasePlayer::SetupVisibility(CBaseEntity* viewEntity, unsigned char*, int)
{
	// The eye position is added only when the player sees through its own eyes; with a separate
	// view entity this method adds nothing.
	if (!viewEntity && engine)
		engine->AddOriginToPVS(EyePosition());
}

void CBasePlayer::UpdateAreaBits()
{
	if (!engine)
		return;
	// The buffer takes its size from the networked array, so the loop below stays in bounds of
	// both if that array is resized.
	uint8_t bits[sizeof(m_Local.m_chAreaBits)] = {};
	engine->GetAreaBits(engine->GetArea(EyePosition()), bits, sizeof(bits));
	for (size_t i = 0; i < sizeof(bits); ++i)
	{
		// Only bytes that differ are written and marked, so a player who stays in one area with
		// unchanged bits causes no network update.
		if (bits[i] != m_Local.m_chAreaBits[i])
		{
			m_Local.Set(m_Local.m_chAreaBits[i], bits[i]);
			m_Local.MarkChanged();
		}
	}
}

// Traces from the eyes along the view for 16384 units, passing the player as the entity to ignore.
// The solid argument picks which mask the ray uses. A miss, a hit on the world or a null player
// gives null.
CBaseEntity* FindEntityLookedAt(CBasePlayer* player, bool solid)
{
	if (!player)
		return nullptr;
	Vector forward;
	player->EyeVectors(&forward);
	const Vector eye = player->EyePosition();
	TraceResult trace;
	UTIL_TraceLine(eye, eye + forward * 16384.0f, solid ? HITS_SOLID : HITS_SHOT, player, 0, &trace);
	return trace.fraction < 1.0f && trace.DidHitNonWorldEntity() ? TraceHitEntity(trace) : nullptr;
}

CBaseEntity* FindEntityOfClassLookedAt(CBasePlayer* player, const char* className)
{
	CBaseEntity* entity = FindEntityLookedAt(player, true);
	// Only the first thing hit is tested, so an entity of the right class standing behind another
	// one is not found.
	return entity && className && entity->ClassMatches(className) ? entity : nullptr;
}

CBaseEntity* FindEntityOfClassFacing(CBasePlayer* player, const char* className)
{
	// An exact hit wins over a merely near one. This runs before the null checks because the
	// called search copes with a null player and a null class name itself.
	if (CBaseEntity* entity = FindEntityOfClassLookedAt(player, className))
		return entity;
	if (!player || !className)
		return nullptr;
	Vector forward;
	player->EyeVectors(&forward);
	// Nothing of the class lay directly under the view, so the entity list is asked for the one
	// nearest to the facing direction.
	return gEntList.FindEntityClassNearestFacing(player->EyePosition(), forward, 0.95f, className);
}

CBaseEntity* FindEntityPlayerLooksAt(CBasePlayer* player)
{
	if (CBaseEntity* entity = FindEntityLookedAt(player, true))
		return entity;
	if (!player)
		return nullptr;
	Vector forward;
	player->EyeVectors(&forward);
	// Unlike the search by class, this fallback measures from the centre of the player's body and
	// not from the eyes, although the direction is still that of the view.
	return gEntList.FindEntityNearestFacing(player->WorldSpaceCenter(), forward, 0.95f);
}

// The ray is 1024 units long only if direction has unit length. The first hit counts: a miss, the
// world or an entity that is not an NPC gives the fallback, which may itself be null.
CBaseEntity* FindNPCAlongLine(CBaseEntity* entity, const Vector& start, const Vector& direction, CBaseEntity* fallback)
{
	TraceResult trace;
	UTIL_TraceLine(start, start + direction * 1024.0f, HITS_SHOT, entity, 0, &trace);
	CBaseEntity* hit = TraceHitEntity(trace);
	return hit && hit->IsNPC() ? hit : fallback;
}

namespace
{
CAI_NodeEditorData* NodeGraphEditorData()
{
	// Both the manager and its editor data may be absent, so callers must take null to mean there
	// is no graph to search.
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	return manager ? manager->GetEditorData() : nullptr;
}
} // namespace

CAI_Node* FindNodePlayerLooksAt(CBasePlayer* player, int nodeType)
{
	// Node and link searches need the graph's editor data; without it, or without a player, they
	// return null before touching the view.
	CAI_NodeEditorData* editor = NodeGraphEditorData();
	if (!player || !editor)
		return nullptr;
	Vector forward;
	player->EyeVectors(&forward);
	return editor->FindNodeInView(player->EyePosition(), forward, 0.9f, nodeType);
}

CAI_Link* FindLinkPlayerLooksAt(CBasePlayer* player)
{
	CAI_NodeEditorData* editor = NodeGraphEditorData();
	if (!player || !editor)
		return nullptr;
	Vector forward;
	player->EyeVectors(&forward);
	return editor->FindLinkInView(player->EyePosition(), forward, 0.9f);
}

// --- the game's client steps ---------------------------------------------------------

void ClientPutInServer(EdictSlot* edict, const char* playerName)
{
	// The name must be registered to a class built on CBasePlayer, or the result is null and the
	// client is left without a player.
	CBasePlayer* player = CBasePlayer::CreatePlayer("player", edict);
	if (!player)
		return;
	player->SetPlayerName(playerName);
	// Without an engine the client counts as an ordinary one, not a relay.
	player->PlayerData()->relay = engine && engine->IsRelayClient(edict);
}

void ClientActive(EdictSlot* edict, bool loadGame)
{
	// The edict may be null, or may hold an entity that is not a player; both end the step
	// quietly.
	CBasePlayer* player = edict ? ToBasePlayer(CBaseEntity::FromEdict(edict)) : nullptr;
	if (!player)
		return;
	player->InitialSpawn();
	// A loaded game has already given the player its saved state, which Spawn would reset.
	// InitialSpawn runs in both cases because the connection state belongs to the new session.
	if (!loadGame)
		player->Spawn();
}

// --- what plug-ins see -------------------------------------------------------------------

namespace
{
// The fields a bot's command shares with a user command.
template <class To, class From> void CopyStandardCommandFields(To& to, const From& from)
{
	// Being a template on both types, one list serves bot to user and user to bot, so a field
	// added here must exist under the same name in both. Fields of the target that are not listed
	// keep the values they were constructed with.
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

// False without a parent as well as for a human player. The methods below that test IsBot rely on
// this and use m_pParent without checking it again.
bool CPlayerInfo::IsBot() const { return m_pParent && m_pParent->IsBot(); }

const char* CPlayerInfo::GetName()
{
	const char* name = m_pParent ? m_pParent->GetPlayerName() : nullptr;
	// Callers can print the result directly, as it is never null.
	return name ? name : "";
}

int CPlayerInfo::GetUserID() { return m_pParent ? m_pParent->GetUserID() : -1; }

const char* CPlayerInfo::GetNetworkIDString()
{
	// This copy lives in the facade's own buffer, apart from the player's, and is likewise
	// rewritten by the next call.
	Q_strncpy(m_szNetworkIDString, m_pParent ? m_pParent->GetNetworkIDString() : "", sizeof(m_szNetworkIDString));
	return m_szNetworkIDString;
}

int CPlayerInfo::GetTeamIndex() { return m_pParent ? m_pParent->GetTeamNumber() : 0; }

void CPlayerInfo::ChangeTeam(int team)
{
	if (m_pParent)
		m_pParent->ChangeTeam(team);
}

// The counts come from the player's own fields and not from the networked copies in pl.
int CPlayerInfo::GetFragCount() { return m_pParent ? m_pParent->m_iFrags : 0; }
int CPlayerInfo::GetDeathCount() { return m_pParent ? m_pParent->m_iDeaths : 0; }
bool CPlayerInfo::IsConnected() { return m_pParent && m_pParent->IsConnected(); }
int CPlayerInfo::GetArmorValue() { return m_pParent ? m_pParent->m_ArmorValue : 0; }
bool CPlayerInfo::IsRelay() { return m_pParent && m_pParent->pl.relay; }
bool CPlayerInfo::IsPlayer() { return m_pParent && m_pParent->IsPlayer(); }
bool CPlayerInfo::IsFakeClient() { return m_pParent && m_pParent->IsFakeClient(); }
// Only the final dead state counts; a player in any other life state is reported as not dead.
bool CPlayerInfo::IsDead() { return m_pParent && m_pParent->GetLifeState() == LIFESTATE_DEAD; }
bool CPlayerInfo::IsInAVehicle() { return m_pParent && m_pParent->IsInAVehicle(); }
// The answer comes from a bit in the physics flags, not from m_iObserverMode, so code that changes
// the mode must keep this bit in step for callers here to notice.
bool CPlayerInfo::IsObserver() { return m_pParent && (m_pParent->m_afPhysicsFlags & 0x8) != 0; }
const Vector CPlayerInfo::GetAbsOrigin() { return m_pParent ? m_pParent->GetAbsOrigin() : Vector(); }
const QAngle CPlayerInfo::GetAbsAngles() { return m_pParent ? m_pParent->GetAbsAngles() : QAngle(); }

const Vector CPlayerInfo::GetPlayerMins() { return m_pParent ? m_pParent->GetPlayerMins() : Vector(); }
const Vector CPlayerInfo::GetPlayerMaxs() { return m_pParent ? m_pParent->GetPlayerMaxs() : Vector(); }

const char* CPlayerInfo::GetWeaponName()
{
	CBaseCombatWeapon* weapon = m_pParent ? m_pParent->GetActiveWeapon() : nullptr;
	// No weapon in hand gives null, unlike the player and model names, so the caller has to test
	// the result.
	return weapon ? weapon->GetName() : nullptr;
}
const char* CPlayerInfo::GetModelName() { return m_pParent ? STRING(m_pParent->GetModelName()) : ""; }
int CPlayerInfo::GetHealth() { return m_pParent ? m_pParent->GetHealth() : 0; }
int CPlayerInfo::GetMaxHealth() { return m_pParent ? m_pParent->GetMaxHealth() : 0; }

// Returns a separate copy, so changing it does not affect the player. Without a parent it is a
// command with its default values.
CBotCmd CPlayerInfo::GetLastUserCommand()
{
	CBotCmd out;
	if (m_pParent)
		CopyStandardCommandFields(out, m_pParent->GetLastUserCommand());
	return out;
}

// For a human player the call does nothing and reports nothing. The other setters here follow the
// same rule.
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

// This query is limited to bots too: a human player yields a default-constructed vector, whereas
// GetAbsOrigin answers for both.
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

// A new weapon is created on each call, even if the bot already carries one of that class.
void CPlayerInfo::SetActiveWeapon(const char* className)
{
	if (!IsBot())
		return;
	CBaseEntity* created = m_pParent->Weapon_Create(className);
	// The cast gives null both when creation failed and when the class is not a weapon; the
	// created pointer is kept so the second case can be cleaned up.
	CBaseCombatWeapon* weapon = dynamic_cast<CBaseCombatWeapon*>(created);
	if (!weapon)
	{
		// A class that is not a weapon is no use to the bot.
		if (created)
			UTIL_Remove(created);
		return;
	}
	// The weapon is equipped first so that it belongs to the bot by the time the switch asks for
	// it.
	m_pParent->Weapon_Equip(weapon);
	m_pParent->Weapon_Switch(weapon);
}

void CPlayerInfo::ClearNoInterpolationEffect()
{
	if (IsBot())
		m_pParent->RemoveEffects(EFFECTF_NOINTERP);
}

// False for a human player whatever its flags are, so a false result does not prove that the flag
// is clear.
bool CPlayerInfo::IsEFlagSet(int mask) { return IsBot() && m_pParent->IsEFlagSet(mask); }

// A bot's command runs as one of its own, with none of the game layer's fields.
void CPlayerInfo::RunPlayerMove(CBotCmd* command)
{
	if (!IsBot() || !command)
		return;
	// The user command starts from its defaults, and only the shared fields are overwritten from
	// the bot's command.
	CUserCmd cmd;
	CopyStandardCommandFields(cmd, *command);
	m_pParent->RunCommandOnServerClock(cmd);
	// The reset comes after the run, so a value the command itself put in pl.fixangle is cleared
	// as well.
	m_pParent->NetworkSet(m_pParent->pl.fixangle, 0);
}

void CPlayerInfo::SetLastUserCommand(const CBotCmd& command)
{
	if (!IsBot())
		return;
	// A bot's command has none of the game layer's fields.
	CUserCmd cmd;
	CopyStandardCommandFields(cmd, command);
	// This only records the command as the last one; unlike RunPlayerMove it does not execute it.
	m_pParent->SetLastUserCommand(cmd);
}
