// The beam entity: set-up by kind, its ends, look, damage and sparks, whom it
// is sent to, and "info_target"'s two helpers for map beams.
#include "server/effects/beam.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "platform/engine/server_game_entities.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "shared/effects/ieffects.h"

namespace
{
constexpr int kSpriteModelType = 2;
constexpr int kDmgShock = 0x100;
constexpr int kDmgEnergyBeam = 0x400;
constexpr int kEffectNoReceiveShadow = 0x40;
constexpr int kTextOverlayBit = 0x1;
} // namespace

// Both the attachment slots and m_hEndEntity are saved. The ScrollSpeed input writes its field
// directly, while Width needs a function because it sets two fields.
DATA_BEGIN(CBeam)
DATA_FIELD(m_nHaloIndex, FIELD_MODELINDEX)
DATA_FIELD(m_nBeamType, FIELD_INTEGER)
DATA_FIELD(m_nBeamFlags, FIELD_INTEGER)
DATA_FIELD(m_nNumBeamEnts, FIELD_INTEGER)
DATA_ARRAY(m_hAttachEntity, FIELD_EHANDLE, kMaxBeamEnts)
DATA_ARRAY(m_nAttachIndex, FIELD_INTEGER, kMaxBeamEnts)
DATA_FIELD(m_fWidth, FIELD_FLOAT)
DATA_FIELD(m_fEndWidth, FIELD_FLOAT)
DATA_FIELD(m_fFadeLength, FIELD_FLOAT)
DATA_FIELD(m_fHaloScale, FIELD_FLOAT)
DATA_FIELD(m_fAmplitude, FIELD_FLOAT)
DATA_FIELD(m_fStartFrame, FIELD_FLOAT)
DATA_KEYFIELD(m_fSpeed, FIELD_FLOAT, "ScrollSpeed")
DATA_FIELD(m_flFrameRate, FIELD_FLOAT)
DATA_FIELD(m_flFrame, FIELD_FLOAT)
DATA_KEYFIELD(m_flDamage, FIELD_FLOAT, "damage")
DATA_FIELD(m_flFireTime, FIELD_TIME)
DATA_FIELD(m_vecEndPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_hEndEntity, FIELD_EHANDLE)
DATA_KEYFIELD(m_nDissolveType, FIELD_INTEGER, "dissolvetype")
DATA_INPUTFUNC(FIELD_FLOAT, "Width", InputWidth)
DATA_INPUTFUNC(FIELD_FLOAT, "Noise", InputNoise)
DATA_INPUT(m_fSpeed, FIELD_FLOAT, "ScrollSpeed")
DATA_END()

namespace
{
// The id of a beam a player's command made goes to that player only, and only
// while the player owns the beam.
void* SendProxy_SendBeamPredictableId(const SendProp*, const void* structBase, const void* data,
									  CSendProxyRecipients* recipients, int)
{
	const CBeam* beam = static_cast<const CBeam*>(structBase);
	CBaseEntity* owner = beam->GetOwnerEntity();
	// Player slots count from 0 and entity indexes from 1, so the player at index 2 matches an id
	// made for slot 1. Returning null withholds the nested table from everyone; otherwise SetOnly
	// narrows it to the owner.
	if (!beam->m_PredictableID.IsActive() || !owner || !owner->IsPlayer() ||
		beam->m_PredictableID.GetPlayer() != owner->entindex() - 1)
		return nullptr;
	recipients->SetOnly(owner->entindex() - 1);
	return const_cast<void*>(data);
}
} // namespace

// A table of its own, nested in DT_Beam, so that one proxy decides for both properties together.
SEND_TABLE_BEGIN(CBeam, DT_BeamPredictableId)
SendPropPredictableId(SEND_MEMBER(m_PredictableID)), SendPropInt(SEND_MEMBER(m_bIsPlayerSimulated), 1, PROPF_UNSIGNED),
	SEND_TABLE_END()

// What a predicting client keeps of a beam its player makes ahead of the server.
DATA_PRED_BEGIN(CBeam)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nBeamType)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nNumBeamEnts)
DATA_PRED_NETWORKED_ARRAY(FIELD_EHANDLE, m_hAttachEntity, kMaxBeamEnts)
DATA_PRED_NETWORKED_ARRAY(FIELD_INTEGER, m_nAttachIndex, kMaxBeamEnts)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nHaloIndex)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_fHaloScale)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_fWidth)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_fEndWidth)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_fFadeLength)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_fAmplitude)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_fStartFrame)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_fSpeed)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nRenderFX)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nRenderMode)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flFrameRate)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flFrame)
DATA_PRED_NETWORKED_FIELD(FIELD_COLOR32, m_clrRender)
DATA_PRED_NETWORKED_FIELD_TOL(FIELD_VECTOR, m_vecEndPos, 0.125f)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nModelIndex)
DATA_PRED_NETWORKED_FIELD_TOL(FIELD_VECTOR, m_vecOrigin, 0.125f)
DATA_PRED_END()

	// A beam carries all its client needs in its own table, without the entity base's.
	QV_SERVER_CLASS_IMPL(CBeam, DT_Beam) SEND_TABLE_BEGIN(CBeam, DT_Beam)
		SendPropInt(SEND_MEMBER(m_nBeamType), 3, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nBeamFlags), 16, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nNumBeamEnts), 5, PROPF_UNSIGNED), SendPropEHandle(SEND_MEMBER_ARRAY(m_hAttachEntity)),
	SendPropArray(kMaxBeamEnts, static_cast<int>(sizeof(EHANDLE)), "m_hAttachEntity"),
	SendPropInt(SEND_MEMBER_ARRAY(m_nAttachIndex), 5, PROPF_UNSIGNED),
	SendPropArray(kMaxBeamEnts, static_cast<int>(sizeof(int)), "m_nAttachIndex"),
	SendPropInt(SEND_MEMBER(m_nHaloIndex), 16, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_fHaloScale), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_fWidth), 10, PROPF_ROUNDUP, 0.0f, kMaxBeamWidth),
	SendPropFloat(SEND_MEMBER(m_fEndWidth), 10, PROPF_ROUNDUP, 0.0f, kMaxBeamWidth),
	SendPropFloat(SEND_MEMBER(m_fFadeLength), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_fAmplitude), 8, PROPF_ROUNDDOWN, 0.0f, kMaxBeamNoise),
	SendPropFloat(SEND_MEMBER(m_fStartFrame), 8, PROPF_ROUNDDOWN, 0.0f, 256.0f),
	SendPropFloat(SEND_MEMBER(m_fSpeed), 0, PROPF_NOSCALE), SendPropInt(SEND_MEMBER(m_nRenderFX), 8, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nRenderMode), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flFrameRate), 10, PROPF_ROUNDUP, -25.0f, 25.0f),
	SendPropFloat(SEND_MEMBER(m_flFrame), 20, PROPF_ROUNDDOWN, 0.0f, 256.0f),
	SendPropInt(SEND_MEMBER(m_clrRender), 32, PROPF_UNSIGNED, SendProxy_Color32ToInt),
	SendPropVector(SEND_MEMBER(m_vecEndPos), -1, PROPF_COORD), SendPropInt(SEND_MEMBER(m_nModelIndex), 11, 0),
	SendPropVector(SEND_MEMBER(m_vecOrigin), 19, 0, -16384.0f, 16384.0f),
	SendPropEHandle("moveparent", static_cast<int>(offsetof(CBeam, m_hMoveParent)), 0,
					static_cast<int>(sizeof(EHANDLE))),
	SendPropDataTable("beampredictable_id", 0, &REFERENCE_SEND_TABLE(DT_BeamPredictableId),
					  SendProxy_SendBeamPredictableId),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(beam, CBeam);

CBeam::CBeam()
{
	// The handles start empty here because a beam may be spawned without BeamInit. BeamInit clears
	// the slots again but leaves m_hEndEntity alone.
	for (EHANDLE& handle : m_hAttachEntity)
		handle = nullptr;
	m_hEndEntity = nullptr;
}

// Module and line name the calling place and become part of the predicted id, so they should be
// the caller's own. A null player gives a beam with no owner and no player simulation.
CBeam* CBeam::BeamCreatePredictable(const char* module, int line, bool, const char* spriteName, float width,
									CBasePlayer* player)
{
	CBaseEntity* entity = CreatePredictedEntityByName("beam", module, line);
	CBeam* beam = dynamic_cast<CBeam*>(entity);
	if (!beam)
	{
		// Something was created but it is not a beam: it is removed here, since the caller gets
		// null and could not do so.
		if (entity)
			UTIL_Remove(entity);
		return nullptr;
	}
	beam->BeamInit(spriteName, width);
	beam->SetOwnerEntity(player);
	if (player)
		beam->StartPlayerSimulation(player);
	return beam;
}

CBeam* CBeam::BeamCreate(const char* spriteName, float width)
{
	CBaseEntity* entity = CreateEntityByName("beam");
	CBeam* beam = dynamic_cast<CBeam*>(entity);
	if (!beam)
	{
		Warning("classname %s used to create wrong class type\n", "beam");
		if (entity)
			UTIL_Remove(entity);
		return nullptr;
	}
	beam->BeamInit(spriteName, width);
	return beam;
}

// Sets the defaults that the kind-specific set-ups build on. It leaves the entity count as it was,
// 0 in a new beam, so one of those set-ups has to follow before the end slot means anything.
void CBeam::BeamInit(const char* spriteName, float width)
{
	SetColor(255, 255, 255);
	SetBrightness(255);
	SetNoise(0);
	SetFrame(0);
	SetScrollRate(0);
	// A null or empty name gives a beam with no model name and model index 0, and nothing is
	// precached.
	const bool named = spriteName && spriteName[0];
	m_ModelName = named ? AllocPooledString(spriteName) : STRING_NONE;
	UpdateTransmitState();
	NetworkSet(m_nRenderMode, 2);
	SetModelIndex(named ? PrecacheModel(spriteName) : 0);
	SetWidth(width);
	SetEndWidth(width);
	SetFadeLength(0);
	for (int i = 0; i < kMaxBeamEnts; ++i)
	{
		m_hAttachEntity[i] = nullptr;
		m_nAttachIndex[i] = 0;
	}
	// The slots above are written directly, not through NetworkSet, so the change has to be
	// announced by hand.
	NetworkStateChanged();
	SetHaloTexture(0);
	SetHaloScale(10);
	SetType(BEAM_TYPE_POINTS);
	SetBeamFlags(0);
}

void CBeam::PointsInit(const Vector& start, const Vector& end)
{
	SetType(BEAM_TYPE_POINTS);
	SetNumBeamEnts(2);
	SetStartPos(start);
	SetEndPos(end);
	SetStartAttachment(0);
	SetEndAttachment(0);
	RelinkBeam();
}

// The direction is stored in the end-point field as it is, so GetAbsEndPos on an unparented hose
// gives back the direction and not a place the hose reaches.
void CBeam::HoseInit(const Vector& start, const Vector& direction)
{
	SetType(BEAM_TYPE_HOSE);
	SetNumBeamEnts(2);
	SetStartPos(start);
	SetEndPos(direction);
	SetStartAttachment(0);
	SetEndAttachment(0);
	RelinkBeam();
}

// Only the end is an entity: slot 0 is left alone, and the owner is not changed, unlike in the
// set-ups that take a start entity.
void CBeam::PointEntInit(const Vector& start, CBaseEntity* endEntity)
{
	SetType(BEAM_TYPE_POINT_TO_ENTITY);
	SetNumBeamEnts(2);
	SetStartPos(start);
	SetEndEntity(endEntity);
	SetStartAttachment(0);
	SetEndAttachment(0);
	RelinkBeam();
}

void CBeam::EntsInit(CBaseEntity* startEntity, CBaseEntity* endEntity)
{
	TwoEntitiesInit(BEAM_TYPE_ENTITIES, startEntity, endEntity);
}

void CBeam::LaserInit(CBaseEntity* startEntity, CBaseEntity* endEntity)
{
	// The difference from EntsInit shows in GetAbsStartPos: a laser starts at the beam's own
	// origin, even though it has a start entity in slot 0.
	TwoEntitiesInit(BEAM_TYPE_LASER, startEntity, endEntity);
}

void CBeam::TwoEntitiesInit(int type, CBaseEntity* startEntity, CBaseEntity* endEntity)
{
	SetType(type);
	// The count must come before the end setters, which write to slot count - 1. With 2 that is
	// slot 1; with a new beam's 0 it would clamp to slot 0 and overwrite the start entity.
	SetNumBeamEnts(2);
	SetStartEntity(startEntity);
	SetEndEntity(endEntity);
	SetStartAttachment(0);
	SetEndAttachment(0);
	RelinkBeam();
}

// A bad count is reported but the set-up still goes through: 12 keeps 10 entities, 1 keeps that
// one, -3 keeps none.
void CBeam::SplineInit(int count, CBaseEntity** entities, const int* attachments)
{
	if (count < 2)
		Msg("ERROR: Min of 2 ents required for spline beam.\n");
	else if (count > kMaxBeamEnts)
		Msg("ERROR: Max of %i ents allowed for spline beam.\n", kMaxBeamEnts);
	// The slots hold ten entities: a longer list keeps its first ten, none or fewer keeps nothing.
	const int kept = std::max(0, std::min(count, kMaxBeamEnts));
	SetType(BEAM_TYPE_SPLINE);
	// A null array stands for empty handles or attachment 0. Slots past the kept ones are not
	// cleared, so a beam reused with a shorter list still holds its old handles there.
	for (int i = 0; i < kept; ++i)
	{
		m_hAttachEntity[i] = entities ? entities[i] : nullptr;
		m_nAttachIndex[i] = attachments ? attachments[i] : 0;
	}
	NetworkStateChanged();
	SetNumBeamEnts(kept);
	RelinkBeam();
}

void CBeam::SetEndPos(const Vector& position) { NetworkSet(m_vecEndPos, position); }

// The inverse of the transform in GetAbsEndPos, so a point stored through here reads back
// unchanged. With an unrotated beam at (100, 0, 10), the world point (150, 0, 0) becomes (50, 0,
// -10).
Vector CBeam::WorldToBeamSpace(const Vector& position) const
{
	Vector local;
	MatrixInverseTransformPoint(position, EntityToWorldTransform(), local);
	return local;
}

void CBeam::SetAbsStartPos(const Vector& position)
{
	if (!GetMoveParent())
	{
		SetStartPos(position);
		return;
	}
	// The start is the beam's origin, which lives in its parent's space.
	SetAbsOrigin(position);
}

// The end is stored in world coordinates without a parent and in the beam's own space with one. On
// a parented beam set the start first: moving the origin later carries the stored end along.
void CBeam::SetAbsEndPos(const Vector& position)
{
	if (!GetMoveParent())
	{
		SetEndPos(position);
		return;
	}
	SetEndPos(WorldToBeamSpace(position));
}

Vector CBeam::GetAbsStartPos() const
{
	CBaseEntity* start = m_hAttachEntity[0].Get();
	// Only the entities kind follows its start entity. The world, index 0, does not count as a
	// start, and a removed entity's handle reads null; both fall back to the beam's origin.
	if (m_nBeamType == BEAM_TYPE_ENTITIES && start && start->entindex() != 0)
		return start->GetAbsOrigin();
	return GetAbsOrigin();
}

CBaseEntity* CBeam::GetEndEntityPtr() const
{
	// The end is the last slot in use. The count can be set freely through SetNumBeamEnts, so it
	// is checked against 1..10 before it indexes the array.
	return m_nNumBeamEnts >= 1 && m_nNumBeamEnts <= kMaxBeamEnts ? m_hAttachEntity[m_nNumBeamEnts - 1].Get() : nullptr;
}

// Looks for the end in order: the end entity for kinds that use one, then the stored point, which
// is taken as a world position without a parent and transformed out of beam space with one.
Vector CBeam::GetAbsEndPos() const
{
	if (m_nBeamType != BEAM_TYPE_POINTS && m_nBeamType != BEAM_TYPE_HOSE)
	{
		CBaseEntity* end = GetEndEntityPtr();
		if (end && end->entindex() != 0)
			return end->GetAbsOrigin();
	}
	if (!GetMoveParent())
		return m_vecEndPos;
	Vector world;
	MatrixTransformPoint(m_vecEndPos, EntityToWorldTransform(), world);
	return world;
}

void CBeam::SetStartEntity(CBaseEntity* entity)
{
	m_hAttachEntity[0] = entity;
	NetworkStateChanged();
	// The start entity also becomes the owner, and a null entity clears it. Precache goes the
	// other way and makes the owner the start entity.
	SetOwnerEntity(entity);
	RelinkBeam();
}

void CBeam::SetEndEntity(CBaseEntity* entity)
{
	// Counts are clamped before use: 2 gives slot 1, 0 gives slot 0, and 20 gives slot 9, the last
	// there is.
	const int slot = std::max(0, std::min(m_nNumBeamEnts, kMaxBeamEnts) - 1);
	m_hAttachEntity[slot] = entity;
	// Kept apart from the slots as well, so that Precache can put the end back into whichever slot
	// the count then names.
	m_hEndEntity = entity;
	NetworkStateChanged();
	RelinkBeam();
}

void CBeam::SetStartAttachment(int attachment) { NetworkSet(m_nAttachIndex[0], attachment); }

void CBeam::SetEndAttachment(int attachment)
{
	NetworkSet(m_nAttachIndex[std::max(0, std::min(m_nNumBeamEnts, kMaxBeamEnts) - 1)], attachment);
}

// Refits the collision bounds to the two ends, so it has to run after anything that moves them.
// SetStartPos, SetEndPos and the Abs setters do not call it.
void CBeam::RelinkBeam()
{
	const Vector start = GetAbsStartPos();
	const Vector end = GetAbsEndPos();
	const Vector& origin = GetAbsOrigin();
	Vector mins, maxs;
	for (int k = 0; k < 3; ++k)
	{
		// Bounds are offsets from the origin, sorted on each axis because either end may be the
		// lower one. Ends (10, 0, 0) and (0, 20, 0) with origin (1, 1, 1) give (-1, -1, -1) to (9,
		// 19, -1). The beam's width is not added.
		mins[k] = std::min(start[k], end[k]) - origin[k];
		maxs[k] = std::max(start[k], end[k]) - origin[k];
	}
	SetCollisionBounds(mins, maxs);
}

// Capped at the top of the range the send table encodes: 150 becomes 102.3. There is no lower
// limit here, so -5 is stored as -5.
void CBeam::SetWidth(float width) { NetworkSet(m_fWidth, std::min(width, kMaxBeamWidth)); }

void CBeam::SetEndWidth(float width) { NetworkSet(m_fEndWidth, std::min(width, kMaxBeamWidth)); }

// Each channel is cut to a byte, so 256 would wrap to 0; callers pass 0 to 255. Alpha is set
// separately, through SetBrightness.
void CBeam::SetColor(int r, int g, int b)
{
	SetRenderColorRGB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
}

void CBeam::SetBrightness(int brightness) { NetworkSet(m_clrRender.a, static_cast<uint8_t>(brightness)); }

void CBeam::DoSparks(const Vector& start, const Vector& end)
{
	if (!g_pEffectsInterface)
		return;
	if (m_spawnflags & SF_BEAM_SPARK_START)
		g_pEffectsInterface->Sparks(start, 1, 1, nullptr);
	if (m_spawnflags & SF_BEAM_SPARK_END)
		g_pEffectsInterface->Sparks(end, 1, 1, nullptr);
}

// Charges for the time since m_flFireTime, so a caller stamps that with SetFireTime before the
// first call. From its initial 0, the first hit would be billed for the whole server clock so far.
void CBeam::BeamDamage(TraceResult* trace)
{
	RelinkBeam();
	CBaseEntity* hit = trace ? UTIL_EntityFromHandle(trace->m_pEnt) : nullptr;
	if (trace && trace->fraction != 1.0f && hit)
	{
		// Emptied first so that damage gathered earlier by someone else is not delivered along
		// with this hit by ApplyMultiDamage below.
		ClearMultiDamage();
		Vector direction = trace->endpos - GetAbsOrigin();
		NormalizeVector(direction);
		// A negative dissolve type is plain energy damage, 0 is dissolve alone, and 1 or more is
		// dissolve with shock.
		const int type =
			m_nDissolveType < 0 ? kDmgEnergyBeam : (m_nDissolveType == 0 ? DMG_DISSOLVE : DMG_DISSOLVE | kDmgShock);
		// Half a second at 100 a second deals 50; a second call in the same tick computes 0.
		CTakeDamageInfo info(this, this, (Now() - m_flFireTime) * m_flDamage, type);
		CalculateMeleeDamageForce(&info, direction, trace->endpos, 1.0f);
		hit->DispatchTraceAttack(info, direction, trace);
		ApplyMultiDamage();
		if ((m_spawnflags & SF_BEAM_DECALS) && hit->IsBSPModel())
			UTIL_DecalTrace(trace, "BigShot");
	}
	// Stamped on a miss too, so time spent off target is not charged to the next thing hit.
	m_flFireTime = Now();
}

// Backdating the stamp by one second makes elapsed time times rate come out as the given damage.
// The rate stays behind in m_flDamage, so later BeamDamage calls use it unless it is set again.
void CBeam::BeamDamageInstant(TraceResult* trace, float damage)
{
	m_flDamage = damage;
	m_flFireTime = Now() - 1.0f;
	BeamDamage(trace);
}

// Takes over the beam's think function, so it does not suit a beam that needs a think of its own.
void CBeam::LiveForTime(float seconds)
{
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now() + seconds);
}

void CBeam::InputWidth(InputData& data)
{
	SetWidth(data.value.Float());
	SetEndWidth(data.value.Float());
}

void CBeam::InputNoise(InputData& data) { SetNoise(data.value.Float()); }

// The beam's own no-draw flag wins; after that a parent's answer replaces the beam's entirely, so
// a beam on a hidden parent is hidden as well.
int CBeam::ShouldTransmit(const TransmitCheck* info)
{
	if (IsEffectActive(EFFECTF_NODRAW))
		return FL_EDICT_DONTSEND;
	if (CBaseEntity* parent = GetMoveParent())
		return parent->ShouldTransmit(info);
	return BaseClass::ShouldTransmit(info);
}

int CBeam::UpdateTransmitState()
{
	// For a parented beam the answer depends on the parent, which ShouldTransmit consults, so the
	// base class's state is not used.
	if (GetMoveParent())
		return SetTransmitState(0);
	return BaseClass::UpdateTransmitState();
}

void CBeam::SetTransmit(TransmitCheck* info, bool always)
{
	// A beam already marked for this client is done. This avoids repeated work and ends a chain of
	// attached entities that leads back to the beam.
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);
	// What the beam is attached to reaches every client that gets the beam, in
	// every slot: an owner set as start entity before the beam was given its ends counts too.
	for (int i = 0; i < kMaxBeamEnts; ++i)
	{
		if (CBaseEntity* attached = m_hAttachEntity[i].Get())
			attached->SetTransmit(info, always);
	}
}

void CBeam::Spawn()
{
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_NONE);
	// Repeated from BeamInit for beams that are spawned without it.
	NetworkSet(m_nRenderMode, 2);
	AddEffects(EFFECTF_NOSHADOW | kEffectNoReceiveShadow);
	Precache();
}

void CBeam::Precache()
{
	// Passing the owner and the stored end through the setters again fills the slots and refits
	// the bounds to match them.
	if (CBaseEntity* owner = GetOwnerEntity())
		SetStartEntity(owner);
	if (CBaseEntity* end = m_hEndEntity.Get())
		SetEndEntity(end);
}

void CBeam::SetModel(const char* modelName)
{
	if (modelinfo && modelName)
	{
		// Only a model that is found and is not a sprite is reported. The report does not stop the
		// change: the model is set below either way.
		const model_t* model = modelinfo->GetModel(modelinfo->GetModelIndex(modelName));
		if (model && modelinfo->GetModelType(model) != kSpriteModelType)
			Msg("Setting CBeam to non-sprite model %s\n", modelName);
	}
	UTIL_SetModel(this, modelName);
}

int CBeam::ObjectCaps()
{
	// A beam is kept out of level transitions whatever its flags; the temporary flag leaves it out
	// of saved games as well.
	int caps = BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION;
	if (m_spawnflags & SF_BEAM_TEMPORARY)
		caps |= CAPS_DONT_SAVE;
	return caps;
}

int CBeam::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (m_debugOverlays & kTextOverlayBit)
	{
		char text[256];
		// Shows the raw values: the beam's origin even when the start follows an entity, and the
		// end as stored, which is in beam space under a parent.
		const Vector& start = GetAbsOrigin();
		snprintf(text, sizeof(text), "start: (%.2f,%.2f,%.2f)", start.x, start.y, start.z);
		EntityText(line++, text, 0);
		snprintf(text, sizeof(text), "end  : (%.2f,%.2f,%.2f)", m_vecEndPos.x, m_vecEndPos.y, m_vecEndPos.z);
		EntityText(line++, text, 0);
	}
	return line;
}

// The reference points into a ring of temporaries shared with other callers, so it holds only
// until the ring comes round. Copy it to keep it.
const Vector& CBeam::WorldSpaceCenter() const
{
	Vector& centre = NextTemporaryVector();
	centre = (GetAbsStartPos() + GetAbsEndPos()) * 0.5f;
	return centre;
}

bool IsFixedPointEntity(CBaseEntity* entity)
{
	if (!entity || entity->GetMoveParent())
		return false;
	// Without a model the class does not matter; an entity with a model must be one of the listed
	// classes.
	if (entity->GetModelIndex() == 0)
		return true;
	for (const char* fixed : {"info_target", "info_landmark", "path_corner"})
	{
		if (entity->ClassMatches(fixed))
			return true;
	}
	return false;
}

// Picks in one pass without counting first: the nth match replaces the choice with chance 1/n. Of
// three, the third is taken 1/3 of the time, the second stays with 1/2 times 2/3, and the first
// likewise, so each has 1/3.
CBaseEntity* PickRandomEntityByName(const char* name)
{
	CBaseEntity* chosen = nullptr;
	int seen = 0;
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name); entity;
		 entity = gEntList.FindEntityByName(entity, name))
	{
		if (EngineRandomInt(0, seen) == 0)
			chosen = entity;
		++seen;
	}
	return chosen;
}
