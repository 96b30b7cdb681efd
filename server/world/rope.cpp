// Rope entities: keys, linking a chain at activation, end points and their
// watchers, the sent description, breaking, forces and the factories.
#include "server/world/rope.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/engine/dt_send.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/server_game_entities.h"
#include "server/animation/baseanimating.h"
#include "server/effects/effect_dispatch.h"
#include "server/entity/entitylist.h"
#include "server/entity/sendprop.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/usermessages.h"
#include "shared/physics/ropephysics.h"

namespace
{
// Both limits fit the four unsigned bits in which m_nSegments is sent, which hold 0 to 15. Raising
// the maximum past 15 needs a wider field in the send table.
constexpr int kMinSegments = 2;
constexpr int kMaxSegments = 10;
constexpr int kHangNodes = 10;

// Brings a requested count into 2 to 10: 0 becomes 2, 7 stays 7, 25 becomes 10. Init and
// CreateRope both store their count through this.
int ClampSegments(int segments)
{
	return segments < kMinSegments ? kMinSegments : (segments > kMaxSegments ? kMaxSegments : segments);
}

// The position an end point's entity gives: its attachment when it has a model, else its origin.
Vector HangPosition(CBaseEntity* entity, int attachment)
{
	// The origin is put in first so that an entity without a model still yields a usable position.
	// GetEndPointPos differs: with a positive attachment it reports failure instead of falling
	// back to the origin.
	Vector position = entity->GetAbsOrigin();
	CBaseAnimating* animating = entity->GetBaseAnimating();
	if (animating && entity->GetModel())
	{
		QAngle angles;
		animating->GetAttachment(attachment, position, angles);
	}
	return position;
}
} // namespace

// Key fields can also be filled from map keys under the quoted name, while plain fields are only
// saved and restored. The keys that need translating into flags, segments or a material are read
// in KeyValue.
DATA_BEGIN(CRopeKeyframe)
DATA_FIELD(m_RopeFlags, FIELD_INTEGER)
DATA_KEYFIELD(m_iNextLinkName, FIELD_STRING, "NextKey")
DATA_KEYFIELD(m_Slack, FIELD_INTEGER, "Slack")
DATA_KEYFIELD(m_Width, FIELD_FLOAT, "Width")
DATA_KEYFIELD(m_TextureScale, FIELD_FLOAT, "TextureScale")
DATA_FIELD(m_nSegments, FIELD_INTEGER)
DATA_FIELD(m_strRopeMaterialModel, FIELD_STRING)
DATA_FIELD(m_iRopeMaterialModel, FIELD_INTEGER)
DATA_KEYFIELD(m_Subdiv, FIELD_INTEGER, "Subdiv")
DATA_FIELD(m_RopeLength, FIELD_INTEGER)
DATA_FIELD(m_fLockedPoints, FIELD_INTEGER)
DATA_FIELD(m_bCreatedFromMapFile, FIELD_BOOLEAN)
DATA_KEYFIELD(m_flScrollSpeed, FIELD_FLOAT, "ScrollSpeed")
DATA_FIELD(m_bStartPointValid, FIELD_BOOLEAN)
DATA_FIELD(m_bEndPointValid, FIELD_BOOLEAN)
DATA_FIELD(m_hStartPoint, FIELD_EHANDLE)
DATA_FIELD(m_hEndPoint, FIELD_EHANDLE)
DATA_FIELD(m_iStartAttachment, FIELD_SHORT)
DATA_FIELD(m_iEndAttachment, FIELD_SHORT)
DATA_INPUTFUNC(FIELD_FLOAT, "SetScrollSpeed", InputSetScrollSpeed)
DATA_INPUTFUNC(FIELD_INPUT, "SetForce", InputSetForce)
DATA_INPUTFUNC(FIELD_VOID, "Break", InputBreak)
DATA_END()

// A rope sends its own description only, not the entity base's.
QV_SERVER_CLASS_IMPL(CRopeKeyframe, DT_RopeKeyframe)
SEND_TABLE_BEGIN(CRopeKeyframe, DT_RopeKeyframe)
SendPropEHandle(SEND_MEMBER(m_hStartPoint)), SendPropEHandle(SEND_MEMBER(m_hEndPoint)),
	SendPropInt(SEND_MEMBER(m_iStartAttachment), 5, 0), SendPropInt(SEND_MEMBER(m_iEndAttachment), 5, 0),
	SendPropInt(SEND_MEMBER(m_Slack), 12, 0), SendPropInt(SEND_MEMBER(m_RopeLength), 15, 0),
	SendPropInt(SEND_MEMBER(m_fLockedPoints), 4, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_RopeFlags), 9, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nSegments), 4, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_iRopeMaterialModel), 16, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_Subdiv), 4, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_TextureScale), 10, 0, 0.1f, 10.0f), SendPropFloat(SEND_MEMBER(m_Width), 0, PROPF_NOSCALE),
	SendPropFloat(SEND_MEMBER(m_flScrollSpeed), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vecOrigin), -1, PROPF_COORD),
	SendPropEHandle("moveparent", static_cast<int>(offsetof(CRopeKeyframe, m_hMoveParent)),
					static_cast<int>(sizeof(EHANDLE))),
	SendPropInt(SEND_MEMBER(m_iParentAttachment), 6, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(keyframe_rope, CRopeKeyframe);
// Both class names build the same class, so ropes made under either name behave alike and can be
// linked in one chain.
QV_ENTITY_FACTORY(move_rope, CRopeKeyframe);

CRopeKeyframe::CRopeKeyframe()
{
	// Damage has to be accepted for OnTakeDamage to be reached, where the breakable flag then
	// decides whether the rope gives way.
	SetTakeDamage(DAMAGEABLE_YES);
	AddEFlags(EFLAG_FORCE_CHECK_TRANSMIT);
	UpdateTransmitState();
}

// Turns map keys into flag bits and derived fields, then passes each key on to the base, including
// those handled here. The yes/no keys act only on the value 1: "0" or "2" leaves the bit as it was
// and doesn't clear it.
bool CRopeKeyframe::KeyValue(const char* keyName, const char* value)
{
	// A missing value or a text that isn't a number counts as 0, which for "Type" and "RopeShader"
	// is a real choice and not an error.
	const int number = value ? std::atoi(value) : 0;
	if (strcasecmp(keyName, "Breakable") == 0)
	{
		if (number == 1)
			NetworkSet(m_RopeFlags, m_RopeFlags | ROPE_BREAKABLE);
	}
	else if (strcasecmp(keyName, "Collide") == 0)
	{
		if (number == 1)
			NetworkSet(m_RopeFlags, m_RopeFlags | ROPE_COLLIDE);
	}
	else if (strcasecmp(keyName, "Barbed") == 0)
	{
		if (number == 1)
			NetworkSet(m_RopeFlags, m_RopeFlags | ROPE_BARBED);
	}
	else if (strcasecmp(keyName, "Dangling") == 0)
	{
		// A dangling rope is one whose far end isn't locked, so this key takes a bit away where
		// the others add one.
		if (number == 1)
			NetworkSet(m_fLockedPoints, m_fLockedPoints & ~ROPE_LOCK_END);
	}
	else if (strcasecmp(keyName, "Type") == 0)
	{
		// Higher types are coarser: 0 gives 10 segments, 1 gives 4 and anything else 2, all within
		// the range ClampSegments allows.
		NetworkSet(m_nSegments, number == 0 ? 10 : (number == 1 ? 4 : 2));
	}
	else if (strcasecmp(keyName, "RopeShader") == 0)
	{
		NetworkSet(m_iRopeMaterialModel,
				   PrecacheModel(number == 0 ? "cable/cable.vmt" : (number == 1 ? "cable/rope.vmt" : "cable/chain.vmt")));
	}
	else if (strcasecmp(keyName, "RopeMaterial") == 0 && value)
	{
		char material[512];
		// The extension is optional in the map: "cable/rope" becomes "cable/rope.vmt", while a
		// name that already contains ".vmt" in any letter case is kept. Names too long for the
		// buffer are cut off.
		if (strcasestr(value, ".vmt"))
			std::snprintf(material, sizeof(material), "%s", value);
		else
			std::snprintf(material, sizeof(material), "%s.vmt", value);
		SetMaterial(material);
	}
	return BaseClass::KeyValue(keyName, value);
}

void CRopeKeyframe::Precache()
{
	NetworkSet(m_iRopeMaterialModel, PrecacheModel(m_strRopeMaterialModel != STRING_NONE ? STRING(m_strRopeMaterialModel) : ""));
	BaseClass::Precache();
}

// Links a map rope to its neighbour once entities can be found by name. Ropes built by CreateRope
// clear m_bCreatedFromMapFile and leave early, so the end points they were given aren't replaced.
void CRopeKeyframe::Activate()
{
	BaseClass::Activate();
	if (!m_bCreatedFromMapFile)
		return;
	if (m_iRopeMaterialModel == -1)
		NetworkSet(m_iRopeMaterialModel, PrecacheModel("cable/cable.vmt"));

	// The next rope is looked up by name, and one without an edict counts as not found, since
	// clients couldn't be told of it.
	CBaseEntity* next = m_iNextLinkName != STRING_NONE ? gEntList.FindEntityByName(nullptr, m_iNextLinkName) : nullptr;
	if (next && next->edict())
	{
		SetEndPoint(next);
		if (m_spawnflags & 1)
			NetworkSet(m_RopeFlags, m_RopeFlags | ROPE_RESIZE);
	}
	else if (m_fLockedPoints & ROPE_LOCK_END)
	{
		// Nothing to hang to and a fixed end: nothing for the client to simulate.
		NetworkSet(m_RopeFlags, m_RopeFlags & ~ROPE_SIMULATE);
	}
	// A map rope starts at itself and ends at the next entity, so a chain is a row of ropes each
	// hanging from its own origin. Both ends must be set before Init, which measures between them.
	SetStartPoint(this);
	EndpointsChanged();
	Init();
}

// Derives length, bounds and validity from the end points, so these must be set beforehand. The
// closing state change also covers the segment count, which is assigned directly.
void CRopeKeyframe::Init()
{
	SetLocalAngles(QAngle(0, 0, 0));
	RecalculateLength();
	m_nSegments = ClampSegments(m_nSegments);
	UpdateBBox();
	RefreshEndPointValidity();
	NetworkStateChanged();
}

void CRopeKeyframe::RefreshEndPointValidity()
{
	m_bStartPointValid = m_hStartPoint.Get() != nullptr;
	m_bEndPointValid = m_hEndPoint.Get() != nullptr;
}

void CRopeKeyframe::RecalculateLength()
{
	CBaseEntity* start = m_hStartPoint.Get();
	CBaseEntity* end = m_hEndPoint.Get();
	// Measured between origins, not attachments, and cut to whole units: 120.7 is stored as 120.
	// With either end missing the length is 0. Slack isn't included here.
	NetworkSet(m_RopeLength, start && end ? static_cast<int>((end->GetAbsOrigin() - start->GetAbsOrigin()).Length()) : 0);
}

// Fits the collision box around the two end points. The bounds are relative to the rope's origin:
// with the origin and start at x 100 and the end at x 40, the box runs from -60 to 0 along x.
void CRopeKeyframe::UpdateBBox()
{
	Vector start, end;
	const bool haveStart = GetEndPointPos(0, start);
	const bool haveEnd = GetEndPointPos(1, end);
	Vector mins, maxs;
	const Vector origin = GetAbsOrigin();
	if (haveStart && haveEnd)
	{
		mins = Vector(std::min(start.x, end.x), std::min(start.y, end.y), std::min(start.z, end.z));
		maxs = Vector(std::max(start.x, end.x), std::max(start.y, end.y), std::max(start.z, end.z));
		mins -= origin;
		maxs -= origin;
	}
	else if (haveStart)
	{
		mins = maxs = start - origin;
	}
	// Bounds are set only when they differ, as this runs on each move of a watched end point.
	if (mins != CollisionProp()->OBBMins() || maxs != CollisionProp()->OBBMaxs())
		SetCollisionBounds(mins, maxs);
}

void CRopeKeyframe::EndpointsChanged()
{
	for (CBaseEntity* point : {m_hStartPoint.Get(), m_hEndPoint.Get()})
	{
		// A rope that is its own end point only needs telling when it moves with a parent.
		if (point && (point != this || GetMoveParent()))
			WatchPosition(this, point);
	}
}

void CRopeKeyframe::SetStartPoint(CBaseEntity* entity, int attachment)
{
	if (m_hStartPoint.Get() != entity || m_iStartAttachment != attachment)
	{
		m_hStartPoint = entity;
		m_iStartAttachment = static_cast<short>(attachment);
		NetworkStateChanged();
	}
	// Runs even when nothing changed, because whether a rope must watch itself depends on its
	// current move parent, not only on the end point.
	EndpointsChanged();
}

void CRopeKeyframe::SetEndPoint(CBaseEntity* entity, int attachment)
{
	if (m_hEndPoint.Get() != entity || m_iEndAttachment != attachment)
	{
		m_hEndPoint = entity;
		m_iEndAttachment = static_cast<short>(attachment);
		NetworkStateChanged();
	}
	EndpointsChanged();
}

// Index 0 is the start, any other value the end. Attachments of 0 or less mean the entity's
// origin. A positive one needs a model and an attachment that can be found, or the result is false
// and the position must not be used.
bool CRopeKeyframe::GetEndPointPos(int index, Vector& position)
{
	CBaseEntity* entity = index == 0 ? m_hStartPoint.Get() : m_hEndPoint.Get();
	const int attachment = index == 0 ? m_iStartAttachment : m_iEndAttachment;
	if (!entity)
		return false;
	if (attachment <= 0)
	{
		position = entity->GetAbsOrigin();
		return true;
	}
	CBaseAnimating* animating = entity->GetBaseAnimating();
	QAngle angles;
	return animating && entity->GetModel() && animating->GetAttachment(attachment, position, angles);
}

// Keeps the name and the model index in step, so that a later Precache, which works from the name,
// arrives at the same material. A null name is stored as an empty one.
void CRopeKeyframe::SetMaterial(const char* name)
{
	m_strRopeMaterialModel = AllocPooledString(name ? name : "");
	m_iRopeMaterialModel = PrecacheModel(STRING(m_strRopeMaterialModel));
	NetworkStateChanged();
}

void CRopeKeyframe::SetupHangDistance(float hangDistance)
{
	CBaseEntity* start = m_hStartPoint.Get();
	CBaseEntity* end = m_hEndPoint.Get();
	if (!start || !end)
		return;
	// The solver's nodes are too many for the stack.
	auto rope = std::make_unique<CHangRope>();
	float straight = 0.0f, slack = 0.0f;
	rope->SolveHang(HangPosition(start, m_iStartAttachment), HangPosition(end, m_iEndAttachment), kHangNodes,
					hangDistance, &straight, &slack);
	// Compared as whole units, so solver results that differ only in the fraction don't cause a
	// resend.
	const int length = static_cast<int>(straight);
	const int newSlack = static_cast<int>(slack);
	if (length != m_RopeLength || newSlack != m_Slack)
	{
		m_RopeLength = length;
		m_Slack = newSlack;
		NetworkStateChanged();
	}
}

void CRopeKeyframe::EnableWind(bool enable)
{
	if (enable)
		m_RopeFlags &= ~ROPE_NO_WIND;
	else
		m_RopeFlags |= ROPE_NO_WIND;
	NetworkStateChanged();
}

// Frees this rope's start and the end of each rope that names this one as its next link. In a
// chain A to B to C, breaking B lets go of B's start and A's end, while B stays fastened to C.
void CRopeKeyframe::Break()
{
	m_fLockedPoints &= ~ROPE_LOCK_START;
	NetworkStateChanged();
	// Neighbours are found by name, so a rope without one can only release its own start.
	const char* name = STRING(GetEntityName());
	if (!name || !*name)
		return;
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		// The link name is compared without regard to case, and the search goes on after a match,
		// since several ropes may lead to the same one.
		auto* rope = dynamic_cast<CRopeKeyframe*>(entity);
		if (!rope || rope->m_iNextLinkName == STRING_NONE || strcasecmp(STRING(rope->m_iNextLinkName), name) != 0)
			continue;
		rope->m_fLockedPoints &= ~ROPE_LOCK_END;
		rope->NetworkStateChanged();
	}
}

int CRopeKeyframe::OnTakeDamage(const CTakeDamageInfo&)
{
	if (m_RopeFlags & ROPE_BREAKABLE)
		Break();
	// Ropes keep no health: the amount of damage is ignored and one hit is enough for a breakable
	// rope.
	return 0;
}

void CRopeKeyframe::OnWatchedEntityMoved(CBaseEntity*)
{
	UpdateBBox();
	CBaseEntity* start = m_hStartPoint.Get();
	CBaseEntity* end = m_hEndPoint.Get();
	if ((m_RopeFlags & ROPE_RESIZE) && start && end && start->edict() && end->edict())
	{
		// Unlike RecalculateLength this adds the slack, so a resizing rope keeps its sag as its
		// ends move: slack 25 and a distance of 100.8 give 125.
		const int length = m_Slack + static_cast<int>((end->GetAbsOrigin() - start->GetAbsOrigin()).Length());
		if (length != m_RopeLength)
		{
			m_RopeLength = length;
			NetworkStateChanged();
		}
	}
	RefreshEndPointValidity();
}

int CRopeKeyframe::ShouldTransmit(const TransmitCheck*) { return FL_EDICT_ALWAYS; }

// Checked every frame: no fixed send state.
int CRopeKeyframe::UpdateTransmitState() { return SetTransmitState(0); }

void CRopeKeyframe::SetTransmit(TransmitCheck* info, bool always)
{
	// This check also ends the recursion. A map rope is its own start point, and chains can close
	// on themselves, so the base call must mark this rope before its end points are visited.
	if (info->m_pTransmitEdict->Get(entindex()))
		return;
	BaseClass::SetTransmit(info, always);
	// A client that has a rope always has both of its end points.
	if (CBaseEntity* start = m_hStartPoint.Get())
		start->SetTransmit(info, always);
	if (CBaseEntity* end = m_hEndPoint.Get())
		end->SetTransmit(info, always);
}

void CRopeKeyframe::InputSetScrollSpeed(InputData& data)
{
	// A value of any other type stops the scrolling.
	m_flScrollSpeed = data.value.FieldType() == FIELD_FLOAT ? data.value.Float() : 0.0f;
	NetworkStateChanged();
}

void CRopeKeyframe::InputSetForce(InputData& data)
{
	// Any value reaches here: a vector or a text that reads as one gives the
	// force, anything else none.
	Vector force(0, 0, 0);
	// Converted in a copy, so the caller's input data keeps its type.
	variant_t value = data.value;
	if (value.FieldType() == FIELD_STRING)
		value.Convert(FIELD_VECTOR);
	if (value.FieldType() == FIELD_VECTOR || value.FieldType() == FIELD_POSITION_VECTOR)
		value.Vector3D(force);
	// Along the chain while its end points are ropes; a chain that closes on
	// itself (here or further on) stops at the first rope told twice.
	std::vector<CRopeKeyframe*> told;
	// The walk also ends at an end point that is missing or isn't a rope. With A to B to C and
	// back to A, each of the three is told once.
	for (CRopeKeyframe* rope = this; rope && std::find(told.begin(), told.end(), rope) == told.end();
		 rope = dynamic_cast<CRopeKeyframe*>(rope->m_hEndPoint.Get()))
	{
		told.push_back(rope);
		if (EntityMessageBegin(rope, false))
		{
			WriteFloat(force.x);
			WriteFloat(force.y);
			WriteFloat(force.z);
			MessageEnd();
		}
	}
}

void CRopeKeyframe::InputBreak(InputData&) { Break(); }

// Sent as an effect for clients to act on; no rope entity on the server is changed.
void CRopeKeyframe::ShakeRopes(const Vector& position, float radius, float magnitude)
{
	CEffectData data;
	data.m_vOrigin = position;
	data.m_flRadius = radius;
	data.m_flMagnitude = magnitude;
	data.m_flScale = 1.0f;
	DispatchEffect("ShakeRopes", data);
}

// Builds a rope in code instead of from map keys. The end points go in before Init, which measures
// them. Segments are set after it and so need their own clamping. Returns null if the entity can't
// be created.
CRopeKeyframe* CRopeKeyframe::CreateRope(CBaseEntity* start, CBaseEntity* end, int startAttachment, int endAttachment,
										 int width, const char* material, int segments)
{
	auto* rope = dynamic_cast<CRopeKeyframe*>(CreateEntityByName("keyframe_rope"));
	if (!rope)
		return nullptr;
	rope->SetStartPoint(start, startAttachment);
	rope->SetEndPoint(end, endAttachment);
	rope->m_bCreatedFromMapFile = false;
	rope->NetworkSet(rope->m_RopeFlags, rope->m_RopeFlags & ~ROPE_INITIAL_HANG);
	rope->Init();
	rope->SetMaterial(material);
	rope->NetworkSet(rope->m_Width, static_cast<float>(width));
	rope->NetworkSet(rope->m_nSegments, ClampSegments(segments));
	return rope;
}

CRopeKeyframe* CRopeKeyframe::CreateHangingRope(CBaseEntity* start, int startAttachment, int length, int width,
												const char* material, int segments, bool settle)
{
	CRopeKeyframe* rope = CreateRope(start, nullptr, startAttachment, 0, width, material, segments);
	if (!rope)
		return nullptr;
	// Assigned outright, not added, so the start is the only locked point and the other end hangs
	// free.
	rope->NetworkSet(rope->m_fLockedPoints, ROPE_LOCK_START);
	// Must follow CreateRope: with no end point, Init has just set the length to 0.
	rope->NetworkSet(rope->m_RopeLength, length);
	if (settle)
		rope->NetworkSet(rope->m_RopeFlags, rope->m_RopeFlags | ROPE_INITIAL_HANG);
	else
		rope->NetworkSet(rope->m_RopeFlags, rope->m_RopeFlags & ~ROPE_INITIAL_HANG);
	return rope;
}
