// Breakable glass and tile surfaces that break pane by pane, and the panes
// that fall out of them.
#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/material_system.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/random.h"
#include "server/animation/baseanimating.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/temp_entities.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_impact.h"
#include "server/world/breakable.h"
#include "server/world/glass.h"

namespace
{
constexpr int kGlassGroup = 6; // breakable surfaces and their falling panes
constexpr float kPaneSize = 12.0f;
// Edge length of a single shard in the effect, not of a pane.
constexpr float kShardSize = 4.0f;
// Glass shards are white on both sides; tile shards show the tile's face and its back.
constexpr unsigned char kGlassColour[3] = {255, 255, 255};
constexpr unsigned char kTileFrontColour[3] = {89, 120, 83};
constexpr unsigned char kTileBackColour[3] = {99, 76, 21};

// Gives the angles that look along v, with no roll. A vertical vector has no yaw, so it is set to
// 0: (0, 0, 1) gives pitch -90, yaw 0.
QAngle VectorToAngles(const Vector& v)
{
	const float toDegrees = 180.0f / 3.14159265358979f;
	float yaw = (v.x == 0.0f && v.y == 0.0f) ? 0.0f : std::atan2(v.y, v.x) * toDegrees;
	float pitch = std::atan2(-v.z, std::sqrt(v.x * v.x + v.y * v.y)) * toDegrees;
	return QAngle(pitch, yaw, 0.0f);
}

// The right and up vectors of angles without roll.
void RightAndUp(const QAngle& angles, Vector* right, Vector* up)
{
	const float toRadians = 3.14159265358979f / 180.0f;
	float sp = std::sin(angles.x * toRadians), cp = std::cos(angles.x * toRadians);
	float sy = std::sin(angles.y * toRadians), cy = std::cos(angles.y * toRadians);
	*right = Vector(sy, -cy, 0.0f);
	*up = Vector(sp * cy, sp * sy, cp);
}

void TE_ShatterSurface(const Vector& position, const QAngle& angles, const Vector& push, const Vector& pushPosition,
					   float width, float height, int surfaceType, const unsigned char front[3],
					   const unsigned char back[3])
{
	// Chosen by who could hear the spot, which takes in more players than those who can see it.
	CPASFilter filter(position);
	g_pTempEntsSystem->ShatterSurface(filter, 0.0f, &position, &angles, &push, &pushPosition, width, height, kShardSize,
									  surfaceType, front[0], front[1], front[2], back[0], back[1], back[2]);
}
} // namespace

// --- window_pane -----------------------------------------------------------------------------

class CWindowPane : public CBaseAnimating
{
public:
	QV_CLASS(CWindowPane, CBaseAnimating);
	DATA_DECLARE();

	void Precache() override { PrecacheModel("models/brokenglass_piece.mdl"); }
	void Spawn() override
	{
		Precache();
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_FLYGRAVITY);
		SetTakeDamage(DAMAGEABLE_YES);
		SetCollisionGroup(kGlassGroup);
		SetModel("models/brokenglass_piece.mdl");
	}
	void PaneTouch(CBaseEntity* other)
	{
		// Panes share the group with the surface they fall from and with each other, so they do
		// not shatter while they drop past their own window.
		if (other && other->GetCollisionGroup() != kGlassGroup)
			Die();
	}
	void Die()
	{
		// The effect is sent before removal because it needs the pane's position, angles and
		// speed.
		TE_ShatterSurface(GetAbsOrigin(), GetAbsAngles(), GetAbsVelocity(), GetAbsOrigin(), 12.0f, 12.0f, 0, kGlassColour,
						  kGlassColour);
		UTIL_Remove(this);
	}
};

DATA_BEGIN(CWindowPane)
DATA_THINKFUNC(Die)
DATA_ENTITYFUNC(PaneTouch)
DATA_END()

QV_ENTITY_FACTORY(window_pane, CWindowPane);

// Creates the pane unspawned, places it, then spawns it and gives it a random slow spin and one of
// three bodies. Returns null if the entity could not be made, so callers must check.
static CBaseEntity* CreateWindowPane(const Vector& position, const QAngle& angles)
{
	auto* pane = static_cast<CWindowPane*>(CBaseEntity::CreateNoSpawn("window_pane", position, angles));
	if (!pane)
	{
		Msg("NULL Ent in CreateWindowPane!\n");
		return nullptr;
	}
	pane->SetLocalOrigin(position);
	pane->SetLocalAngles(angles);
	pane->Spawn();
	// Without this the pane would fall but never break, as Spawn does not set a touch function.
	pane->SetTouch(&CWindowPane::PaneTouch);
	const Vector spin = RandomVectorInRange(-50.0f, 50.0f);
	pane->SetLocalAngularVelocity(QAngle(spin.x, spin.y, spin.z));
	pane->NetworkSet(pane->m_nBody, EngineRandomInt(0, 2));
	return pane;
}

// --- func_breakable_surf ---------------------------------------------------------------------

DATA_BEGIN(CBreakableSurface)
DATA_FIELD(m_nNumWide, FIELD_INTEGER)
DATA_FIELD(m_nNumHigh, FIELD_INTEGER)
DATA_FIELD(m_flPanelWidth, FIELD_FLOAT)
DATA_FIELD(m_flPanelHeight, FIELD_FLOAT)
DATA_FIELD(m_vNormal, FIELD_VECTOR)
DATA_FIELD(m_vCorner, FIELD_POSITION_VECTOR)
DATA_FIELD(m_bIsBroken, FIELD_BOOLEAN)
DATA_KEYFIELD(m_nSurfaceType, FIELD_INTEGER, "surfacetype")
DATA_FIELD(m_nNumBrokenPanes, FIELD_INTEGER)
DATA_ARRAY(m_flSupport, FIELD_FLOAT, CBreakableSurface::kMaxPanes * CBreakableSurface::kMaxPanes)
DATA_KEYFIELD(m_nFragility, FIELD_INTEGER, "fragility")
DATA_KEYFIELD(m_vLLVertex, FIELD_VECTOR, "lowerleft")
DATA_KEYFIELD(m_vULVertex, FIELD_VECTOR, "upperleft")
DATA_KEYFIELD(m_vLRVertex, FIELD_VECTOR, "lowerright")
DATA_KEYFIELD(m_vURVertex, FIELD_VECTOR, "upperright")
DATA_KEYFIELD(m_nQuadError, FIELD_INTEGER, "error")
DATA_ARRAY(m_RawPanelBitVec, FIELD_BOOLEAN, CBreakableSurface::kMaxPanes * CBreakableSurface::kMaxPanes)
DATA_INPUTFUNC(FIELD_VECTOR, "Shatter", InputShatter)
DATA_THINKFUNC(BreakThink)
DATA_ENTITYFUNC(SurfaceTouch)
DATA_END()

QV_ENTITY_FACTORY(func_breakable_surf, CBreakableSurface);

EXTERN_SEND_TABLE(DT_BaseEntity);

// Clients get one bit per pane, not its support value. The pane counts travel in 8 unsigned bits,
// so kMaxPanes must not go above 255, and the surface type has room only for 0 to 3.
QV_SERVER_CLASS_IMPL(CBreakableSurface, DT_BreakableSurface)
SEND_TABLE_BEGIN(CBreakableSurface, DT_BreakableSurface)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_nNumWide), 8, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nNumHigh), 8, PROPF_UNSIGNED),
	SendPropFloat(SEND_MEMBER(m_flPanelWidth), 0, PROPF_NOSCALE), SendPropFloat(SEND_MEMBER(m_flPanelHeight), 0, PROPF_NOSCALE),
	SendPropVector(SEND_MEMBER(m_vNormal), -1, PROPF_COORD), SendPropVector(SEND_MEMBER(m_vCorner), -1, PROPF_COORD),
	SendPropInt(SEND_MEMBER(m_bIsBroken), 1, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nSurfaceType), 2, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER_ARRAY(m_RawPanelBitVec), 1, PROPF_UNSIGNED),
	SendPropArray(CBreakableSurface::kMaxPanes * CBreakableSurface::kMaxPanes, sizeof(bool), "m_RawPanelBitVec"),
SEND_TABLE_END()

void CBreakableSurface::Precache()
{
	// Panes are created in the middle of play, when it is too late to load their model without a
	// hitch.
	UTIL_PrecacheOther("window_pane");
	// The broken edges the clients draw round every hole.
	static const char* const kBrokenGlass[] = {
		"models/brokenglass/glassbroken_solid", "models/brokenglass/glassbroken_01a",
		"models/brokenglass/glassbroken_01b",	"models/brokenglass/glassbroken_01c",
		"models/brokenglass/glassbroken_01d",	"models/brokenglass/glassbroken_02a",
		"models/brokenglass/glassbroken_02b",	"models/brokenglass/glassbroken_02c",
		"models/brokenglass/glassbroken_02d",	"models/brokenglass/glassbroken_03a",
		"models/brokenglass/glassbroken_03b",	"models/brokenglass/glassbroken_03c",
		"models/brokenglass/glassbroken_03d",
	};
	for (const char* material : kBrokenGlass)
		PrecacheMaterial(material);
	BaseClass::Precache();
}

void CBreakableSurface::Spawn()
{
	BaseClass::Spawn();
	SetCollisionGroup(kGlassGroup);
	SetNetworkField(m_bIsBroken, false);
	if (m_nQuadError == 1)
	{
		Warning("Rejecting func_breakablesurf.  Has multiple faces that aren't NODRAW.\n");
		UTIL_Remove(this);
	}
	else if (m_nQuadError == 2)
	{
		Warning("Rejecting func_breakablesurf.  Drawn face isn't a quad.\n");
		UTIL_Remove(this);
	}
	// The clients crack the one material the face is drawn with; anything else they cannot draw.
	const model_t* model = GetModel();
	const int materialCount = modelinfo && model ? modelinfo->GetModelMaterialCount(model) : 0;
	IMaterial* material = nullptr;
	// The array passed has room for one pointer, so the call is made only when the count is
	// exactly one.
	if (materialCount == 1)
		modelinfo->GetModelMaterials(model, 1, &material);
	else
	{
		Warning("Encountered func_breakablesurf that has a material applied to more than one surface!\n");
		UTIL_Remove(this);
	}
	bool found = false;
	// The crack material is named inside the face's own material. A missing variable or a blank
	// name is allowed and simply precaches nothing.
	IMaterialVar* crack = material ? material->FindMaterialVariable("$crackmaterial", &found, false) : nullptr;
	if (found && crack && crack->GetStringValue() && crack->GetStringValue()[0])
		PrecacheMaterial(crack->GetStringValue());
	// True means whole, so the surface starts with no holes.
	for (bool& whole : m_RawPanelBitVec)
		SetNetworkField(whole, true);
}

bool CBreakableSurface::InRange(int across, int up) const
{
	return across >= 0 && across < m_nNumWide && up >= 0 && up < m_nNumHigh;
}

// A pane is broken when its support is negative; 0 is still whole. Places outside the grid count
// as broken too, which lets callers try neighbours past the edge without testing first.
bool CBreakableSurface::IsBroken(int across, int up) const
{
	return !InRange(across, up) || m_flSupport[across * kMaxPanes + up] < 0.0f;
}

// The one place where pane state changes, keeping the server's support values and the clients'
// bits in step. m_nNumWide must be set beforehand because the bit index depends on it.
void CBreakableSurface::SetSupport(int across, int up, float value)
{
	if (across < 0 || across >= kMaxPanes || up < 0 || up >= kMaxPanes)
		return;
	m_flSupport[across * kMaxPanes + up] = value;
	// The two arrays are laid out differently: support runs up each column with a fixed stride,
	// the bits run along each row by the real width. In a grid 8 wide, pane (3, 2) has bit 19.
	int bit = across + up * m_nNumWide;
	if (bit >= 0 && bit < CBreakableSurface::kMaxPanes * CBreakableSurface::kMaxPanes)
		SetNetworkField(m_RawPanelBitVec[bit], value >= 0.0f);
}

// Broken panes give 0 instead of their negative mark, so they add nothing to a neighbour. There is
// no range test here; the caller must stay inside the array.
float CBreakableSurface::GetSupport(int across, int up) const
{
	return std::max(0.0f, m_flSupport[across * kMaxPanes + up]);
}

// Adds up what the eight neighbours carry. The frame counts as a full neighbour, so edge panes
// hold well, and the tests for it also keep GetSupport inside the grid. Below weighs 1.25, the
// sides and lower corners 1, the upper corners only 0.25.
float CBreakableSurface::ComputeSupport(int a, int h) const
{
	const bool top = h == m_nNumHigh - 1, bottom = h == 0, first = a == 0, last = a == m_nNumWide - 1;
	float support = 0.0f;
	support += top ? 1.01f : GetSupport(a, h + 1) + 0.01f;
	support += bottom ? 1.25f : 1.25f * GetSupport(a, h - 1);
	support += first ? 1.0f : GetSupport(a - 1, h);
	support += last ? 1.0f : GetSupport(a + 1, h);
	support += (bottom || first) ? 1.0f : GetSupport(a - 1, h - 1);
	support += (bottom || last) ? 1.0f : GetSupport(a + 1, h - 1);
	support += (top || last) ? 0.25f : 0.25f * GetSupport(a + 1, h + 1);
	support += (top || first) ? 0.25f : 0.25f * GetSupport(a - 1, h + 1);
	return support;
}

// The view into the face, against the normal. The pane axes are the right and up vectors of this
// view.
QAngle CBreakableSurface::FacingAngles() const { return VectorToAngles(m_vNormal * -1.0f); }

void CBreakableSurface::PaneAxes(Vector* width, Vector* height) const
{
	RightAndUp(FacingAngles(), width, height);
}

// Turns a world point into pane units counted from m_vCorner. With panes 12.5 wide, a point 40
// units along gives 3.2, which is pane 3, a fifth of the way across. Results may lie outside the
// grid. The surface must already be broken up, since the pane sizes are divisors.
void CBreakableSurface::PanePos(const Vector& point, float* across, float* up) const
{
	Vector widthDir, heightDir;
	PaneAxes(&widthDir, &heightDir);
	Vector delta = point - m_vCorner;
	*across = delta.Dot(widthDir) / m_flPanelWidth;
	*up = delta.Dot(heightDir) / m_flPanelHeight;
}

// The reverse of PanePos for whole numbers: it gives the pane's low corner, not its centre.
Vector CBreakableSurface::PanePosition(int across, int up) const
{
	Vector widthDir, heightDir;
	PaneAxes(&widthDir, &heightDir);
	return m_vCorner + widthDir * (across * m_flPanelWidth) + heightDir * (up * m_flPanelHeight);
}

// Turns the solid surface into a grid of whole panes; breaking single panes is left to the caller.
// It works once, as later calls return at the guard. Everything in the file that needs pane sizes,
// axes or counts relies on this having run.
void CBreakableSurface::BreakSurface(CBaseEntity* breaker, const Vector& direction)
{
	if (m_bIsBroken)
		return;
	// Must come before VPhysicsDestroyObject below, because the sound is chosen from the physics
	// object.
	PhysBreakSound(this, VPhysicsGetObject(), GetAbsOrigin());
	SetNetworkField(m_bIsBroken, true);
	SetHealth(0);
	m_OnBreak.FireOutput(breaker ? breaker : this, this);

	float sign = -1.0f;
	if (direction.LengthSqr() > 0.001f && direction.Dot(m_vNormal) < 0.0f)
	{
		m_vLLVertex += m_vNormal;
		m_vULVertex += m_vNormal;
		m_vLRVertex += m_vNormal;
		m_vURVertex += m_vNormal;
		SetNetworkField(m_vNormal, m_vNormal * -1.0f);
		sign = 1.0f;
	}
	Vector width = m_vLLVertex - m_vLRVertex;
	Vector height = m_vLLVertex - m_vULVertex;
	Vector normal = width.Cross(height);
	// A face with no area gives a zero cross product; the test avoids dividing by 0 and keeps the
	// earlier normal.
	if (normal.LengthSqr() > 0.0f)
		SetNetworkField(m_vNormal, normal * (1.0f / normal.Length()));
	Vector widthDir, heightDir;
	PaneAxes(&widthDir, &heightDir);
	// The side called width may run up the face instead of across it. Then it is almost square to
	// the width axis and the two sides trade places.
	if (std::fabs(widthDir.Dot(width)) < 0.5f)
	{
		Vector swap = width;
		width = height * sign;
		height = swap * sign;
	}
	bool left = widthDir.Dot(width) < 0.0f;
	bool lower = heightDir.Dot(height) < 0.0f;
	// Picks the corner from which both pane axes run into the face, so pane (0, 0) starts there
	// and indexes grow from 0.
	SetNetworkField(m_vCorner, left ? (lower ? m_vLLVertex : m_vULVertex) : (lower ? m_vLRVertex : m_vURVertex));

	// A side shorter than one pane still holds one pane: no side may hold none.
	SetNetworkField(m_nNumWide, std::clamp(static_cast<int>(width.Length() * 0.083333336f), 1, kMaxPanes));
	SetNetworkField(m_nNumHigh, std::clamp(static_cast<int>(height.Length() * 0.083333336f), 1, kMaxPanes));
	// Panes are stretched to fill the side. A side of 100 gives 8 panes (100 / 12 is 8.33, cut
	// down) of 12.5 each. A side too long for kMaxPanes gets larger panes, not more.
	SetNetworkField(m_flPanelWidth, std::max(width.Length() / m_nNumWide, 1.0f));
	SetNetworkField(m_flPanelHeight, std::max(height.Length() / m_nNumHigh, 1.0f));
	// Fills the whole array, not just the used part, after the counts are set, since SetSupport
	// derives its bit from the width.
	for (int a = 0; a < kMaxPanes; ++a)
		for (int h = 0; h < kMaxPanes; ++h)
			SetSupport(a, h, 1.0f);

	ResetOnGroundFlags();
	VPhysicsDestroyObject();
	// From now on things pass through but are still reported as touches, which is how SurfaceTouch
	// breaks panes against them.
	AddSolidFlags(SOLIDF_TRIGGER | SOLIDF_NOT_SOLID);
	SetTouch(&CBreakableSurface::SurfaceTouch);
}

// Marks a pane broken, counts it and asks for a support pass. It does not test whether the pane is
// broken already, so a direct second call would count it twice; ShatterPane and DropPane test
// first.
void CBreakableSurface::BreakPane(int across, int up)
{
	if (!InRange(across, up))
		return;
	++m_nNumBrokenPanes;
	SetSupport(across, up, -1.0f);
	SetThink(&CBreakableSurface::BreakThink);
	SetNextThink(Now());
}

// Breaks one pane into flying shards. Returns false for a broken pane or one outside the grid, so
// a true result means that this call made the hole.
bool CBreakableSurface::ShatterPane(int across, int up, const Vector& push, const Vector& pushPosition)
{
	if (IsBroken(across, up))
		return false;
	BreakPane(across, up);
	CreateShards(PanePosition(across, up), FacingAngles(), push, pushPosition, m_flPanelWidth, m_flPanelHeight);
	DamageSound();
	return true;
}

void CBreakableSurface::DropPane(int across, int up)
{
	if (IsBroken(across, up))
		return;
	BreakPane(across, up);
	Vector position = PanePosition(across, up);
	// No push here: the pane has lost its support and was not hit.
	CreateShards(position, FacingAngles(), vec3_origin, vec3_origin, kPaneSize, kPaneSize);
	DamageSound();
	if (CBaseEntity* pane = CreateWindowPane(position, FacingAngles()))
	{
		const Vector spin = RandomVectorInRange(-120.0f, 120.0f);
		// Replaces the gentler spin that CreateWindowPane gave.
		pane->SetLocalAngularVelocity(QAngle(spin.x, spin.y, spin.z));
	}
}

// Marks the panes without shards, sound or a think. The caller must have made the effects first,
// while it could still tell which panes were whole.
void CBreakableSurface::BreakAllPanes()
{
	for (int a = 0; a < m_nNumWide; ++a)
		for (int h = 0; h < m_nNumHigh; ++h)
			SetSupport(a, h, -1.0f);
	m_nNumBrokenPanes = m_nNumWide * m_nNumHigh;
}

void CBreakableSurface::CreateShards(const Vector& position, const QAngle& angles, const Vector& push,
									 const Vector& pushPosition, float width, float height)
{
	// Tile shards start 8 units behind the normal and fly back against the push at three quarters
	// of its strength: a push of 500 becomes -375.
	if (m_nSurfaceType == kSurfaceTile)
		TE_ShatterSurface(position - m_vNormal * 8.0f, angles, push * -0.75f, pushPosition, width, height,
						  m_nSurfaceType, kTileFrontColour, kTileBackColour);
	else
		TE_ShatterSurface(position, angles, push, pushPosition, width, height, m_nSurfaceType, kGlassColour,
						  kGlassColour);
}

// Lets glass fall that its neighbours no longer hold. Each broken pane schedules another pass, so
// a collapse spreads over several thinks and stops when a pass drops nothing. Tiles do not fall
// this way.
void CBreakableSurface::BreakThink()
{
	if (m_nSurfaceType == kSurfaceTile)
		return;
	// All sums are taken from the old values before any is written, so the result does not depend
	// on the order in which panes are visited.
	float scratch[kMaxPanes * kMaxPanes] = {};
	for (int a = 0; a < m_nNumWide; ++a)
		for (int h = 0; h < m_nNumHigh; ++h)
			if (!IsBroken(a, h))
				scratch[a * kMaxPanes + h] = ComputeSupport(a, h);
	// Fragility 100 gives a threshold of 0.2 and 50 gives 0.1. At 0 no pane falls, since support
	// is never below 0.
	float threshold = m_nFragility * 0.01f * 0.2f;
	for (int a = 0; a < m_nNumWide; ++a)
		for (int h = 0; h < m_nNumHigh; ++h)
		{
			if (IsBroken(a, h))
				continue;
			// The factor is 1 / 6.75, the sum of the neighbour weights, so a pane amid whole ones
			// stays at about 1. With all eight neighbours broken only 0.01 / 6.75, or 0.0015, is
			// left.
			float support = scratch[a * kMaxPanes + h] * 0.14814815f;
			SetSupport(a, h, support);
			if (support < threshold)
			{
				if (EngineRandomInt(0, 1) == 0)
					ShatterPane(a, h, vec3_origin, vec3_origin);
				else
					DropPane(a, h);
				SetNextThink(Now());
			}
		}
}

// Handles hits that come with a trace. The first hit breaks up the surface and goes on to break
// panes in the same call. Health falls here, as OnTakeDamage does not lower it.
void CBreakableSurface::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	SetHealth(m_iHealth - static_cast<int>(info.GetDamage()));
	m_OnHealthChanged.Set(static_cast<float>(m_iHealth), info.GetAttacker(), this);
	if (!trace)
		return;
	// PanePos below needs the grid, so this has to come first.
	if (!m_bIsBroken)
		BreakSurface(info.GetAttacker(), trace->endpos - trace->startpos);
	int type = info.GetDamageType();
	if (type & (DMG_BULLET | DMG_CLUB))
	{
		float across = 0.0f, up = 0.0f;
		PanePos(trace->endpos, &across, &up);
		int a = static_cast<int>(across), h = static_cast<int>(up);
		Vector push = direction * 500.0f;
		// The impact effect is sent only if this shot broke the pane; a shot through an existing
		// hole shows nothing.
		if (ShatterPane(a, h, push, trace->endpos))
		{
			CEffectData data;
			data.m_vOrigin = trace->endpos;
			data.m_vNormal = trace->plane.normal;
			// The shooter's client does not predict glass impacts: it gets this one too.
			CPASFilter filter(data.m_vOrigin);
			filter.SetIgnorePredictionCull(true);
			g_pTempEntsSystem->DispatchEffect(filter, 0.0f, data.m_vOrigin, "GlassImpact", data);
		}
		if (m_nSurfaceType == kSurfaceGlass)
		{
			// How far into the pane the hit lies, from 0 to 1. Near an edge the neighbour goes as
			// well: across 3.9 is pane 3 at 0.9, so pane 4 breaks too.
			float fa = across - a, fh = up - h;
			if (fa > 0.8f && a < m_nNumWide - 1)
				ShatterPane(a + 1, h, push, trace->endpos);
			else if (fa < 0.2f && a > 0)
				ShatterPane(a - 1, h, push, trace->endpos);
			if (fh > 0.8f && h < m_nNumHigh - 1)
				ShatterPane(a, h + 1, push, trace->endpos);
			else if (fh < 0.2f && h > 0)
				ShatterPane(a, h - 1, push, trace->endpos);
			// Half the time the pane above breaks, and half of those times the next one up. Above
			// the top row ShatterPane does nothing.
			if (EngineRandomInt(0, 1) == 0)
			{
				ShatterPane(a, h + 1, direction * 1000.0f, trace->endpos);
				if (EngineRandomInt(0, 1) == 0)
					ShatterPane(a, h + 2, direction * 1000.0f, trace->endpos);
			}
		}
	}
	else if (type & (DMG_BLAST | 0x200))
	{
		if (m_nSurfaceType == kSurfaceTile)
		{
			CBaseEntity* attacker = info.GetAttacker();
			float across = 0.0f, up = 0.0f;
			// The hole is centred on the attacker's position laid onto the face, or on the end of
			// the trace if there is no attacker.
			PanePos(attacker ? attacker->GetAbsOrigin() : trace->endpos, &across, &up);
			int ca = static_cast<int>(across), ch = static_cast<int>(up);
			for (int a = ca - 4; a <= ca + 3; ++a)
				for (int h = ch - 4; h <= ch + 3; ++h)
					if (std::abs(a - ca) + std::abs(h - ch) < EngineRandomInt(2, 5))
						ShatterPane(a, h, direction * 500.0f, trace->endpos);
		}
		else
		{
			// Only the side of the face that the blast points to matters; all the glass flies
			// straight along the normal.
			Vector push = m_vNormal * (m_vNormal.Dot(direction) > 0.0f ? 3000.0f : -3000.0f);
			int all = m_nNumWide * m_nNumHigh;
			if (m_nNumBrokenPanes < all)
			{
				if (m_nNumBrokenPanes * 10 < all) // below a tenth, counted without rounding
					CreateShards(m_vCorner, FacingAngles(), push, trace->endpos, m_nNumWide * m_flPanelWidth,
								 m_nNumHigh * m_flPanelHeight);
				else
					for (int a = 0; a < m_nNumWide; ++a)
						for (int h = 0; h < m_nNumHigh;)
						{
							int run = 0;
							while (h + run < m_nNumHigh && !IsBroken(a, h + run))
								++run;
							if (run)
								CreateShards(PanePosition(a, h), FacingAngles(), push, trace->endpos, m_flPanelWidth,
											 run * m_flPanelHeight);
							// The extra 1 steps over the broken pane that ended the run, and keeps
							// the loop moving when the run is 0.
							h += run + 1;
						}
				BreakAllPanes();
			}
		}
	}
}

// Only breaks up the surface for damage that suits it, and returns 0 on every path. Panes are not
// touched here.
int CBreakableSurface::OnTakeDamage(const CTakeDamageInfo& info)
{
	// An exact match: crush damage mixed with another type does not pass. This is the only damage
	// that breaks up a tile surface in this method.
	if (!m_bIsBroken && info.GetDamageType() == DMG_CRUSH)
	{
		BreakSurface(info.GetAttacker(), info.GetDamageForce());
		return 0;
	}
	if (m_nSurfaceType == kSurfaceTile)
		return 0;
	if (info.GetDamageType() & DMG_BLAST)
	{
		Vector toward;
		if (CBaseEntity* inflictor = info.GetInflictor())
			toward = inflictor->GetAbsOrigin() - WorldSpaceCenter();
		// An inflictor exactly at the centre gives no direction; the test avoids dividing by 0.
		if (toward.LengthSqr() > 0.0f)
			toward = toward * (1.0f / toward.Length());
		BreakSurface(info.GetAttacker(), toward);
	}
	else if (info.GetDamageType() & DMG_SLASH)
		BreakSurface(info.GetAttacker(), info.GetDamageForce());
	return 0;
}

// Turns a hard enough physics hit into damage while the surface is still whole. Impacts worth 10
// or less do nothing here, and the base class is told of the collision either way.
void CBreakableSurface::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	if (!m_bIsBroken)
	{
		int type = 0;
		float damage = PhysImpactDamageByName(index, event, 1.0f, false, type, nullptr);
		if (damage > 10.0f)
		{
			int other = 1 - index;
			if (event->pObjects[index])
				event->pObjects[index]->SetMass(10.0f);
			Vector normal;
			event->GetSurfaceNormal(normal, index);
			// The normal's sign depends on which of the two bodies this is, so it is turned over
			// for index 0.
			if (index == 0)
				normal = normal * -1.0f;
			Vector position;
			event->GetContactPoint(position);
			CBaseEntity* hitter = event->pEntities[other];
			PhysCallbackDamage(this, CTakeDamageInfo(hitter, hitter, normal, position, damage, type), *event, index);
		}
	}
	BaseClass::VPhysicsCollision(index, event);
}

// Breaks the panes covered by whatever moves through the broken surface. Anything slower than 500
// leaves tiles alone, while glass breaks at any speed.
void CBreakableSurface::SurfaceTouch(CBaseEntity* other)
{
	if (!m_bIsBroken || !other)
		return;
	if (m_nSurfaceType == kSurfaceTile && other->GetAbsVelocity().Length() < 500.0f)
		return;
	Vector mins, maxs;
	other->CollisionProp()->WorldSpaceAABB(&mins, &maxs);
	// Drops a point straight onto the plane of the face, so the depth of the toucher's box has no
	// effect on the panes found.
	auto onFace = [this](const Vector& point) { return point - m_vNormal * m_vNormal.Dot(point - m_vCorner); };
	float a0, h0, a1, h1;
	PanePos(onFace(mins), &a0, &h0);
	PanePos(onFace(maxs), &a1, &h1);
	// The axes may run against world x and y, so the smaller value is sorted out first. A box from
	// 2.3 to 4.1 covers panes 2, 3 and 4, as the end is exclusive, and the limits keep the range
	// inside the grid.
	int acrossStart = std::max(0, static_cast<int>(std::floor(std::min(a0, a1))));
	int acrossEnd = std::min(m_nNumWide, static_cast<int>(std::ceil(std::max(a0, a1))));
	int upStart = std::max(0, static_cast<int>(std::floor(std::min(h0, h1))));
	int upEnd = std::min(m_nNumHigh, static_cast<int>(std::ceil(std::max(h0, h1))));
	Vector push = other->GetAbsVelocity() * 5.0f;
	for (int h = upStart; h < upEnd; ++h)
	{
		if (EngineRandomInt(0, 1) == 0)
			ShatterPane(acrossStart - 1, h, push, other->GetLocalOrigin());
		for (int a = acrossStart; a < acrossEnd; ++a)
			ShatterPane(a, h, push, other->GetLocalOrigin());
		if (EngineRandomInt(0, 1) == 0)
			ShatterPane(acrossEnd + 1, h, push, other->GetLocalOrigin());
	}
}

// Breaks a round hole. x and y of the value are fractions of the surface's width and height, z is
// the radius in world units. A value that is no vector counts as zero.
void CBreakableSurface::InputShatter(InputData& data)
{
	Vector where = data.value.FieldType() == FIELD_VECTOR || data.value.FieldType() == FIELD_POSITION_VECTOR
					   ? data.value.GetVector()
					   : vec3_origin;
	// Must come before the lines below, which divide by the pane sizes.
	if (!m_bIsBroken)
		BreakSurface(nullptr, vec3_origin);
	float centreA = where.x * m_nNumWide, centreH = where.y * m_nNumHigh;
	float radiusA = where.z / m_flPanelWidth, radiusH = where.z / m_flPanelHeight;
	// Only a box around the circle is searched. With 10 panes of 12 units, x 0.5 and radius 24,
	// the centre is 5, the radius 2 panes, and columns 3 to 7 are tried.
	int aStart = std::max(0, static_cast<int>(centreA - radiusA));
	int aEnd = std::min(m_nNumWide, static_cast<int>(centreA + radiusA) + 1);
	int hStart = std::max(0, static_cast<int>(centreH - radiusH));
	int hEnd = std::min(m_nNumHigh, static_cast<int>(centreH + radiusH) + 1);
	for (int a = aStart; a < aEnd; ++a)
		for (int h = hStart; h < hEnd; ++h)
		{
			// Measured from the pane's middle, hence the 0.5. In that example column 3 is 18 units
			// off and can break, while column 7 is 30 units off and stays.
			float dx = (a + 0.5f) * m_flPanelWidth - centreA * m_flPanelWidth;
			float dy = (h + 0.5f) * m_flPanelHeight - centreH * m_flPanelHeight;
			if (dx * dx + dy * dy <= where.z * where.z)
				ShatterPane(a, h, m_vNormal * 500.0f, PanePosition(a, h));
		}
}
