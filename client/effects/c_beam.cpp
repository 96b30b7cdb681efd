/*
 * Keeps the client's copy of a beam: its fields name up to ten attached ends plus a stored origin
 * and end vector, from which world positions and bounds are worked out. Fields arrive from the
 * network or from the Init methods, which expect BeamInit to have run first, as BeamCreate does.
 * Data updates, Simulate and the Init methods rebuild the collision bounds, while SetStartPos and
 * SetEndPos leave that to a RelinkBeam call. DrawModel passes the beam to the beam service.
 */
#include "client/effects/c_beam.h"

#include <algorithm>

#include "brodel1/math/mathlib.h"
#include "client/effects/c_sprite.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_basecombatweapon.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "client/view/viewrender_state.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/modelinfo.h"
#include "shared/entity/entity_consts.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

namespace
{
constexpr int kBeamSpriteModel = 2;

// The received scroll speed is sent ten times over.
void RecvProxy_BeamSpeed(const RecvProxyInput* data, void* object, void* out)
{
	// The value is copied first and scaled in place, so a received 50 is stored as 5.
	RecvProxy_CopyFloat(data, object, out);
	*static_cast<float*>(out) *= 0.1f;
}

// A count from the network indexes the ten ends: it is kept to 0..10.
void RecvProxy_BeamEnts(const RecvProxyInput* data, void* object, void* out)
{
	RecvProxy_IntToInt(data, object, out);
	// The clamp works on the stored field after the copy: 14 becomes 10 and -1 becomes 0.
	int& count = *static_cast<int*>(out);
	count = std::clamp(count, 0, MAX_BEAM_ENTITIES);
}

void Grow(Vector& mins, Vector& maxs, const Vector& point)
{
	for (int i = 0; i < 3; ++i)
	{
		mins[i] = std::min(mins[i], point[i]);
		maxs[i] = std::max(maxs[i], point[i]);
	}
}
} // namespace

// Which predicted beam this is, and whether its player simulates it.
RECV_TABLE_BEGIN(C_Beam, DT_BeamPredictableId)
RecvPropPredictableId(RECV_MEMBER(m_PredictableID)), RecvPropInt(RECV_MEMBER(m_bIsPlayerSimulated)),
	RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_Beam, DT_Beam, CBeam);
// The base entity's table is not chained in here, so an inherited field is received only if this
// table lists it, as it does the colour, model index and move parent. The origin travels as
// m_vecOrigin but is written to m_vecNetworkOrigin.
RECV_TABLE_BEGIN(C_Beam, DT_Beam)
RecvPropInt(RECV_MEMBER(m_nBeamType)), RecvPropInt(RECV_MEMBER(m_nBeamFlags)),
	RecvPropInt(RECV_MEMBER(m_nNumBeamEnts), 0, RecvProxy_BeamEnts),
	RecvPropEHandle(RECV_MEMBER_ELEMENT(m_hAttachEntity, "m_hAttachEntity[0]"), RecvProxy_IntToEHandle),
	RecvPropArray(MAX_BEAM_ENTITIES, sizeof(CHandleBase), "m_hAttachEntity"),
	RecvPropInt(RECV_MEMBER_ELEMENT(m_nAttachIndex, "m_nAttachIndex[0]")),
	RecvPropArray(MAX_BEAM_ENTITIES, sizeof(int), "m_nAttachIndex"),
	RecvPropInt(RECV_MEMBER(m_nHaloIndex)), RecvPropFloat(RECV_MEMBER(m_fHaloScale)), RecvPropFloat(RECV_MEMBER(m_fWidth)),
	RecvPropFloat(RECV_MEMBER(m_fEndWidth)), RecvPropFloat(RECV_MEMBER(m_fFadeLength)),
	RecvPropFloat(RECV_MEMBER(m_fAmplitude)), RecvPropFloat(RECV_MEMBER(m_fStartFrame)),
	RecvPropFloat(RECV_MEMBER(m_fSpeed), 0, RecvProxy_BeamSpeed), RecvPropFloat(RECV_MEMBER(m_flFrameRate)),
	RecvPropInt(RECV_MEMBER(m_clrRender), 0, RecvProxy_IntToColor32), RecvPropInt(RECV_MEMBER(m_nRenderFX)),
	RecvPropInt(RECV_MEMBER(m_nRenderMode)), RecvPropFloat(RECV_MEMBER(m_flFrame)),
	RecvPropVector(RECV_MEMBER(m_vecEndPos)), RecvPropInt(RECV_MEMBER(m_nModelIndex)),
	RecvPropVector(RECV_MEMBER_NAMED(m_vecNetworkOrigin, m_vecOrigin)),
	RecvPropInt("moveparent", static_cast<int>(offsetof(C_Beam, m_hNetworkMoveParent)), 4, 0, RecvProxy_IntToMoveParent),
	RecvPropDataTable("beampredictable_id", 0, 0, &REFERENCE_RECV_TABLE(DT_BeamPredictableId)),
RECV_TABLE_END()

QV_ENTITY_FACTORY(beam, C_Beam);

C_Beam::C_Beam() { m_fHaloScale = 10.0f; }

// Clamps again because the count is a public field that can be set without going through the
// receive proxy.
int C_Beam::NumEnds() const { return std::clamp(m_nNumBeamEnts, 0, MAX_BEAM_ENTITIES); }

C_BaseEntity* C_Beam::EndEntity(int i) const
{
	// Callers may pass any index: one outside the array and an end that was never set both give
	// null, as does a handle that no longer resolves.
	if (i < 0 || i >= MAX_BEAM_ENTITIES || !m_hAttachEntity[i].IsValid())
		return nullptr;
	return g_EntityList.GetBaseEntityFromHandle(m_hAttachEntity[i]);
}

// Point and hose beams ignore attached entities. The other types use end 0's attachment point and
// fall back to the beam's own origin when that entity is gone.
Vector C_Beam::GetAbsStartPos() const
{
	if (m_nBeamType != BEAM_POINTS && m_nBeamType != BEAM_HOSE)
		if (C_BaseEntity* start = EndEntity(0))
		{
			Vector point;
			BeamGetAttachmentPoint(start, m_nAttachIndex[0], false, point);
			return point;
		}
	return GetAbsOrigin();
}

Vector C_Beam::GetAbsEndPos() const
{
	// The last end in use decides the position: with three ends that is index 2. The count is
	// tested first, since a count of 0 would ask for index -1.
	if (m_nBeamType != BEAM_POINTS && m_nBeamType != BEAM_HOSE && NumEnds() > 0)
		if (C_BaseEntity* end = EndEntity(NumEnds() - 1))
		{
			Vector point;
			BeamGetAttachmentPoint(end, m_nAttachIndex[NumEnds() - 1], false, point);
			return point;
		}
	if (GetMoveParent())
	{
		Vector point;
		MatrixTransformPoint(m_vecEndPos, EntityToWorldTransform(), point);
		return point;
	}
	return m_vecEndPos;
}

void C_Beam::SetStartPos(const Vector& point)
{
	// The origin is stored in the parent's space, so a world point is converted first; without a
	// parent it is kept as given.
	Vector local = point;
	if (C_BaseEntity* parent = GetMoveParent())
		MatrixInverseTransformPoint(point, parent->EntityToWorldTransform(), local);
	SetLocalOrigin(local);
}

void C_Beam::SetEndPos(const Vector& point)
{
	Vector local = point;
	if (C_BaseEntity* parent = GetMoveParent())
		MatrixInverseTransformPoint(point, parent->EntityToWorldTransform(), local);
	m_vecEndPos = local;
}

// Spans a box between the two outer ends, relative to the origin. With start and origin at
// (10,0,0) and the end at (0,5,0), mins are (-10,0,0) and maxs (0,5,0). A spline's middle ends are
// counted only by ComputeRenderBox.
void C_Beam::RelinkBeam()
{
	const Vector start = GetAbsStartPos();
	const Vector end = GetAbsEndPos();
	Vector mins = start, maxs = start;
	Grow(mins, maxs, end);
	const Vector& origin = GetAbsOrigin();
	CollisionProp()->SetCollisionBounds(mins - origin, maxs - origin);
}

void C_Beam::ComputeRenderBox(Vector& mins, Vector& maxs) const
{
	const Vector start = GetAbsStartPos();
	const Vector end = GetAbsEndPos();
	if (m_nBeamType == BEAM_ENTPOINT || m_nBeamType == BEAM_ENTS || m_nBeamType == BEAM_SPLINE ||
		m_nBeamType == BEAM_LASER)
	{
		// The box starts inside out so that the first point added sets both corners.
		mins = Vector(99999.0f, 99999.0f, 99999.0f);
		maxs = Vector(-99999.0f, -99999.0f, -99999.0f);
		Vector previous = start;
		for (int i = 0; i < NumEnds(); ++i)
		{
			Vector point;
			C_BaseEntity* entity = EndEntity(i);
			// An end without an entity still adds a point: the start for index 0, the end for
			// index 1, and the last point added for later ones. An end whose attachment lookup
			// fails adds nothing.
			if (!entity)
				point = i == 0 ? start : (i == 1 ? end : previous);
			else if (!BeamGetAttachmentPoint(entity, m_nAttachIndex[i], false, point))
				continue;
			Grow(mins, maxs, point);
			previous = point;
		}
		// With no ends the loop adds no point and the box would stay inside out, so it is spanned
		// from start to end.
		if (NumEnds() == 0)
		{
			mins = maxs = start;
			Grow(mins, maxs, end);
		}
	}
	else
	{
		mins = maxs = start;
		Grow(mins, maxs, end);
	}
	// Points are gathered in world space, so the origin comes off only once the box is complete.
	mins -= GetAbsOrigin();
	maxs -= GetAbsOrigin();
}

void C_Beam::GetRenderBounds(Vector& mins, Vector& maxs) { ComputeRenderBox(mins, maxs); }

namespace
{
// The local player's first view model when ENTITY is a weapon that player carries, else none.
C_BaseEntity* ViewModelOfCarriedWeapon(C_BaseEntity* entity)
{
	C_BasePlayer* local = C_BasePlayer::GetLocalPlayer();
	// A null entity fails the cast as well, so callers can pass an empty end straight in.
	if (!local || !dynamic_cast<C_BaseCombatWeapon*>(entity))
		return nullptr;
	if (g_EntityList.GetBaseEntityFromHandle(entity->GetOwnerEntityHandle()) != local)
		return nullptr;
	return local->GetViewModel(0);
}
} // namespace

void C_Beam::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseEntity::OnDataChanged(updateType);
	if (modelinfo)
		SetModelPointer(modelinfo->GetModel(GetModelIndex()));
	// A beam from the player's own weapon starts where the player sees the weapon: on the view model.
	for (int i = 0; i < MAX_BEAM_ENTITIES; ++i)
		if (C_BaseEntity* viewModel = ViewModelOfCarriedWeapon(EndEntity(i)))
			m_hAttachEntity[i] = viewModel->GetRefEHandle();
	// The bounds come after the swap to the view model, so that they enclose the ends now in use.
	Vector mins, maxs;
	ComputeRenderBox(mins, maxs);
	CollisionProp()->SetCollisionBounds(mins, maxs);
}

bool C_Beam::Simulate()
{
	// Attached entities can move between data updates, so the bounds follow them here. Only the
	// first two ends are tested: a beam with neither keeps the bounds it has.
	if (ShouldDraw() && (EndEntity(0) || EndEntity(1)))
	{
		Vector mins, maxs;
		ComputeRenderBox(mins, maxs);
		CollisionProp()->SetCollisionBounds(mins, maxs);
	}
	return C_BaseEntity::Simulate();
}

void C_Beam::Spawn()
{
	SetMoveType(MOVETYPE_NONE);
	CollisionProp()->m_Solid = SHAPE_NONE;
	m_nRenderMode = 2;
	AddEffects(0x10 | 0x40);
	RelinkEnds();
}

// The owner and m_hEndEntity are the handles that SetStartEntity and SetEndEntity record, so the
// attachments can be rebuilt from them. A handle that does not resolve leaves its end as it was
// instead of clearing it.
void C_Beam::RelinkEnds()
{
	if (C_BaseEntity* owner = g_EntityList.GetBaseEntityFromHandle(GetOwnerEntityHandle()))
		SetStartEntity(owner);
	if (C_BaseEntity* end = g_EntityList.GetBaseEntityFromHandle(m_hEndEntity))
		SetEndEntity(end);
}

void C_Beam::SetStartEntity(C_BaseEntity* entity)
{
	m_hAttachEntity[0] = entity ? entity->GetRefEHandle() : CHandleBase();
	// The start entity also becomes the beam's owner, and null clears both.
	m_hOwnerEntity = entity ? entity->GetRefEHandle() : CHandleBase();
	RelinkBeam();
}

void C_Beam::SetEndEntity(C_BaseEntity* entity)
{
	// The slot depends on the count, so set the count first: 2 ends give index 1, while 0 or 1
	// gives index 0, which is also the start's slot.
	const int last = std::max(0, NumEnds() - 1);
	m_hAttachEntity[last] = entity ? entity->GetRefEHandle() : CHandleBase();
	m_hEndEntity = m_hAttachEntity[last];
	RelinkBeam();
}

// Each channel is cut to a byte, so 256 wraps to 0. Alpha is left alone, as SetBrightness owns it.
void C_Beam::SetColor(int r, int g, int b)
{
	m_clrRender.r = static_cast<uint8_t>(r);
	m_clrRender.g = static_cast<uint8_t>(g);
	m_clrRender.b = static_cast<uint8_t>(b);
}

int C_Beam::DrawModel(int)
{
	if (!GetModel() || IsMarkedForDeletion())
		return 0;
	// A beam with any end on a view model is left out of save game screenshots.
	if (IsRenderingSaveGameScreenshot())
		for (int i = 0; i < MAX_BEAM_ENTITIES; ++i)
			if (IsViewModelEntity(EndEntity(i)))
				return 0;
	beams->DrawBeam(this);
	return 0;
}

bool C_Beam::OnPredictedEntityRemove(bool beingRemoved, C_BaseEntity* predicted)
{
	C_BaseEntity::OnPredictedEntityRemove(beingRemoved, predicted);
	C_Beam* beam = dynamic_cast<C_Beam*>(predicted);
	// When the predicted beam is already marked for deletion, this one is flagged to go too and
	// the answer is false. The base class's own answer is not used.
	if (beam && beam->IsMarkedForDeletion())
	{
		AddEFlags(EFLAG_KILLME);
		return false;
	}
	return true;
}

bool C_Beam::SetModel(const char* name)
{
	if (modelinfo && name)
	{
		const model_t* model = modelinfo->GetModel(modelinfo->GetModelIndex(name));
		if (model && modelinfo->GetModelType(model) != kBeamSpriteModel)
			Msg("Setting CBeam to non-sprite model %s\n", name);
	}
	return C_BaseEntity::SetModel(name);
}

// Resets the beam to plain white at full brightness. It clears all ten ends, the type and the
// flags, so it must run before the other Init methods and before SetFlags, or their work is lost.
void C_Beam::BeamInit(const char* spriteName, float width)
{
	SetColor(255, 255, 255);
	SetBrightness(255);
	SetNoise(0.0f);
	SetFrame(0.0f);
	SetScrollRate(0.0f);
	SetModelName(spriteName);
	m_nRenderMode = 2;
	SetModel(spriteName);
	SetWidth(width);
	SetEndWidth(width);
	SetFadeLength(0.0f);
	for (int i = 0; i < MAX_BEAM_ENTITIES; ++i)
	{
		m_hAttachEntity[i] = CHandleBase();
		m_nAttachIndex[i] = 0;
	}
	m_nHaloIndex = 0;
	m_fHaloScale = 10.0f;
	m_nBeamType = 0;
	m_nBeamFlags = 0;
}

void C_Beam::PointsInit(const Vector& start, const Vector& end)
{
	SetType(BEAM_POINTS);
	m_nNumBeamEnts = 2;
	// Both points are stored as given, without the conversion to the parent's space that
	// SetStartPos and SetEndPos make.
	SetLocalOrigin(start);
	m_vecEndPos = end;
	m_nAttachIndex[0] = m_nAttachIndex[1] = 0;
	RelinkBeam();
}

void C_Beam::HoseInit(const Vector& start, const Vector& direction)
{
	SetType(BEAM_HOSE);
	m_nNumBeamEnts = 2;
	SetLocalOrigin(start);
	// The direction goes into the field that other types use for the end position.
	m_vecEndPos = direction;
	m_nAttachIndex[0] = m_nAttachIndex[1] = 0;
	RelinkBeam();
}

void C_Beam::PointEntInit(const Vector& start, C_BaseEntity* endEntity)
{
	SetType(BEAM_ENTPOINT);
	// The count has to be 2 before SetEndEntity picks its slot; with 0 it would write the start's
	// slot. Slot 0 is not touched here, so after BeamInit it is empty and the start comes from the
	// origin.
	m_nNumBeamEnts = 2;
	SetLocalOrigin(start);
	SetEndEntity(endEntity);
	m_nAttachIndex[0] = m_nAttachIndex[1] = 0;
	RelinkBeam();
}

void C_Beam::EntsInit(C_BaseEntity* startEntity, C_BaseEntity* endEntity)
{
	SetType(BEAM_ENTS);
	m_nNumBeamEnts = 2;
	SetStartEntity(startEntity);
	SetEndEntity(endEntity);
	m_nAttachIndex[0] = m_nAttachIndex[1] = 0;
	// The setters above already relinked, but with the old attachment indices, so the bounds are
	// worked out again now that these are 0.
	RelinkBeam();
}

void C_Beam::LaserInit(C_BaseEntity* startEntity, C_BaseEntity* endEntity)
{
	EntsInit(startEntity, endEntity);
	// The type is set last because EntsInit writes BEAM_ENTS. The bounds still hold, since both
	// types find their ends in the same way.
	SetType(BEAM_LASER);
}

void C_Beam::SplineInit(int count, C_BaseEntity** entities, int* attachments)
{
	if (count < 2)
		Msg("ERROR: Min of 2 ents required for spline beam.\n");
	if (count > MAX_BEAM_ENTITIES)
	{
		Msg("ERROR: Max of %i ents allowed for spline beam.\n", MAX_BEAM_ENTITIES);
		// Only the first ten fit the ends.
		count = MAX_BEAM_ENTITIES;
	}
	SetType(BEAM_SPLINE);
	for (int i = 0; i < count; ++i)
	{
		// A null array or a null entry leaves that end empty, and without an attachment list each
		// index is 0.
		m_hAttachEntity[i] = entities && entities[i] ? entities[i]->GetRefEHandle() : CHandleBase();
		m_nAttachIndex[i] = attachments ? attachments[i] : 0;
	}
	// The count must be stored before the relink, which uses it to find the last end.
	m_nNumBeamEnts = count;
	RelinkBeam();
}

C_Beam* C_Beam::BeamCreate(const char* spriteName, float width)
{
	C_BaseEntity* entity = CreateEntityByName("beam");
	C_Beam* beam = dynamic_cast<C_Beam*>(entity);
	// The cast gives null both when nothing was created and when the object is of another class,
	// so one warning covers both.
	if (!beam)
	{
		Warning("classname %s used to create wrong class type\n", "beam");
		return nullptr;
	}
	beam->BeamInit(spriteName, width);
	return beam;
}

C_Beam* C_Beam::BeamCreatePredictable(const char* module, int line, bool persist, const char* spriteName, float width,
									  C_BaseEntity* player)
{
	C_Beam* beam = dynamic_cast<C_Beam*>(CreatePredictedEntity("beam", module, line, persist));
	if (!beam)
		return nullptr;
	beam->BeamInit(spriteName, width);
	// Only the owner is set; slot 0 stays empty until an Init method or SetStartEntity fills it.
	// SetStartEntity also replaces this owner with the start entity.
	beam->m_hOwnerEntity = player ? player->GetRefEHandle() : CHandleBase();
	// The player that made it runs it from now on, as it runs its own predicted entities.
	beam->MarkPlayerSimulated(dynamic_cast<C_BasePlayer*>(player));
	return beam;
}
