/*
 * Keeps the client's useable ladders in one class-wide list and answers where a player can mount
 * them. A ladder enters the list as it is constructed and leaves it as it is destroyed. Its two
 * mount points come from the receive table or from map keys, and are stored relative to the
 * ladder's origin. Map keys have to be applied before Spawn, because Spawn is what sorts the two
 * points by height and settles them. World positions are worked out anew at each request, so they
 * follow a parent that moves or turns.
 */
#include "client/gameplay/c_func_ladder.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstddef>
#include <vector>

#include "brodel1/mempool/libraryowned.h"
#include "client/entry/c_descfield.h"
#include "client/entry/c_gamerules.h"
#include "client/entry/c_tracefilters.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "brodel1/math/collision.h"
#include "shared/entity/entity_consts.h"
#include "shared/entity/text_values.h"

EXTERN_RECV_TABLE(DT_BaseEntity);

namespace
{
// What a mount point settles onto: the world and what the player stands on.
constexpr unsigned kLadderMask = 0x1400B;
constexpr int kPlayerMovementGroup = 8;
// The sweep starts this far above the point and ends at the point itself, so settling can raise a
// point by up to 4 units but never lower it.
constexpr float kSettleDrop = 4.0f;
constexpr int kEFlagNoThinkFunction = 0x80;
constexpr int kFuncLadderEffectNoDraw = 0x20;
} // namespace

QV_CLIENT_CLASS_IMPL(C_FuncLadder, DT_FuncLadder, CFuncLadder);
// Neither m_bDisabled nor m_Dismounts is in this table, so an update from the server leaves both
// as they were.
RECV_TABLE_BEGIN(C_FuncLadder, DT_FuncLadder)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)),
	RecvPropVector(RECV_MEMBER(m_vecPlayerMountPositionTop)), RecvPropVector(RECV_MEMBER(m_vecPlayerMountPositionBottom)),
	RecvPropVector(RECV_MEMBER(m_vecLadderDir)), RecvPropInt(RECV_MEMBER(m_bFakeLadder)),
RECV_TABLE_END()

QV_CLIENT_CLASS_IMPL(C_InfoLadderDismount, DT_InfoLadderDismount, CInfoLadderDismount);
RECV_TABLE_BEGIN(C_InfoLadderDismount, DT_InfoLadderDismount)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseEntity)), RECV_TABLE_END()

// Freed only as the library unloads, after its other statics: the entity list releases its
// ladders then, after statics like a plain vector would be gone.
std::vector<C_FuncLadder*>& C_FuncLadder::s_LadderList = *LibraryOwned(new std::vector<C_FuncLadder*>);

QV_ENTITY_FACTORY(func_useableladder, C_FuncLadder);
QV_ENTITY_FACTORY(info_ladder_dismount, C_InfoLadderDismount);

C_FuncLadder::C_FuncLadder() { s_LadderList.push_back(this); }

C_FuncLadder::~C_FuncLadder()
{
	// Erasing keeps the order of the rest and moves later ladders down by one, so an index is no
	// lasting name for a ladder.
	auto& ladders = s_LadderList;
	ladders.erase(std::remove(ladders.begin(), ladders.end(), this), ladders.end());
}

int C_FuncLadder::LadderCount() { return static_cast<int>(s_LadderList.size()); }

C_FuncLadder* C_FuncLadder::LadderAt(int index)
{
	return index >= 0 && index < LadderCount() ? s_LadderList[index] : nullptr;
}

C_BaseEntity* C_FuncLadder::DismountAt(int index) const
{
	if (index < 0 || index >= m_Dismounts.Count())
		return nullptr;
	return ClientEntityFromHandle(m_Dismounts[index]);
}

// Only the parent's turn is applied, not the ladder's own angles. With a local origin of (10, 0,
// 0) and a point of (0, 0, 100), the parent is handed (10, 0, 100).
Vector C_FuncLadder::ToWorld(const Vector& point) const
{
	const Vector local = GetLocalOrigin() + point;
	// Without a parent, local space is already world space.
	if (!GetMoveParent())
		return local;
	Vector world;
	ParentSpacePointToWorld(local, world);
	return world;
}

void C_FuncLadder::Spawn()
{
	C_BaseEntity::Spawn();
	SetSolid(0);
	SetMoveType(MOVETYPE_NONE, 0);
	SetCollisionGroup(0);
	SetModelName(nullptr);
	AddEffects(kFuncLadderEffectNoDraw);
	AddEFlags(kEFlagNoThinkFunction);
	SettleMountPoints(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom);
}

Vector C_FuncLadder::SettleOnFloor(const Vector& point) const
{
	Vector mins(-16, -16, 0), maxs(16, 16, 72);
	if (C_GameRules* rules = GameRules())
	{
		mins = rules->GetViewVectors()->m_vHullMin;
		maxs = rules->GetViewVectors()->m_vHullMax;
	}
	TraceResult trace;
	// With a floor at z 0, a point at z -2 is swept from 2 down to -2 and stops at about 0. A
	// point at z 2 is swept from 6 to 2, meets nothing and comes back unchanged.
	UTIL_TraceHull(point + Vector(0, 0, kSettleDrop), point, mins, maxs, kLadderMask, nullptr, kPlayerMovementGroup,
				   &trace);
	// A hull that begins inside something solid has found no floor, so the given point stands.
	return trace.startsolid ? point : trace.endpos;
}

// Spawn passes the members themselves, so both references may alias the fields written here. They
// must not be read after the swap, when they would name the exchanged values.
void C_FuncLadder::SettleMountPoints(const Vector& top, const Vector& bottom)
{
	if (m_vecPlayerMountPositionTop != top)
		m_vecPlayerMountPositionTop = top;
	if (m_vecPlayerMountPositionBottom != bottom)
		m_vecPlayerMountPositionBottom = bottom;
	if (m_vecPlayerMountPositionBottom.z > m_vecPlayerMountPositionTop.z)
		std::swap(m_vecPlayerMountPositionTop, m_vecPlayerMountPositionBottom);
	m_vecPlayerMountPositionTop = SettleOnFloor(m_vecPlayerMountPositionTop);
	m_vecPlayerMountPositionBottom = SettleOnFloor(m_vecPlayerMountPositionBottom);
}

// A null key skips the loop and goes straight to the base. Keys match without regard to case, and
// the first match ends the search.
bool C_FuncLadder::KeyValue(const char* key, const char* value)
{
	// Only the ladder's own keys (vectors and flags): the entity base reads its keys itself.
	const datadesc_t* own = C_FuncLadder::GetDataDescMap();
	for (int i = 0; key && i < own->dataNumFields; ++i)
	{
		const fielddesc_t& field = own->dataDesc[i];
		// Fields that are saved but have no map key carry a null name, which must be ruled out
		// before the compare.
		if (!(field.flags & FDESC_KEY) || !field.externalName || strcasecmp(field.externalName, key) != 0)
			continue;
		char* dest = reinterpret_cast<char*>(this) + field.fieldOffset;
		// Whatever is not a vector is written as a bool, so a keyed field of another type needs
		// its own branch here.
		if (field.fieldType == FIELD_VECTOR)
			UTIL_StringToVector(reinterpret_cast<float*>(dest), value ? value : "");
		else
			*reinterpret_cast<bool*>(dest) = value && std::atoi(value) != 0;
		return true;
	}
	return C_BaseEntity::KeyValue(key, value);
}

// The tables read inherited members of classes with virtual functions.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

namespace
{
fielddesc_t KeyField(fielddesc_t field, const char* key)
{
	field.externalName = key;
	if (key)
		field.flags |= FDESC_KEY;
	return field;
}
} // namespace

datadesc_t* C_FuncLadder::GetDataDescMap()
{
	// Both tables are static because the returned map points into the field array and callers keep
	// using it after the return.
	static fielddesc_t fields[] = {
		KeyField(DESC_FIELD(C_FuncLadder, FIELD_VECTOR, m_vecPlayerMountPositionTop, FDESC_SAVE), "point0"),
		KeyField(DESC_FIELD(C_FuncLadder, FIELD_VECTOR, m_vecPlayerMountPositionBottom, FDESC_SAVE), "point1"),
		KeyField(DESC_FIELD(C_FuncLadder, FIELD_VECTOR, m_vecLadderDir, FDESC_SAVE), nullptr),
		KeyField(DESC_FIELD(C_FuncLadder, FIELD_BOOLEAN, m_bFakeLadder, FDESC_SAVE), nullptr),
		KeyField(DESC_FIELD(C_FuncLadder, FIELD_BOOLEAN, m_bDisabled, FDESC_SAVE), "StartDisabled"),
	};
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_FuncLadder",
							 C_BaseEntity::GetDataDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

_Pragma("GCC diagnostic pop")
