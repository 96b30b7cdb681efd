// Entities the client draws: precipitation, embers and the quadratic beam
// only hold the few values the client needs; the physics wire keeps one key.
#include "server/effects/client_drawn.h"

#include "server/entity/sendprop.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/world/brushes.h"

EXTERN_SEND_TABLE(DT_BaseEntity);

namespace
{
// These numbers go to the client as m_nRenderMode, so they must match what the client understands
// by them.
constexpr int kRenderTransColor = 2;
constexpr int kRenderTransAdd = 5;
constexpr int kRenderEnvironmental = 6;
// These are bits of m_spawnflags and can be combined: 3 starts the emitter on and lets it be used
// again and again.
constexpr int kEmbersStartOn = 1;
constexpr int kEmbersToggle = 2;

// Writes the field and marks the owner for sending only when the value really differs, so
// repeating a setting costs no network update. T is deduced from both field and value, so the two
// must have the same type.
template <class T> void Change(CBaseEntity* owner, T& field, T value)
{
	if (!(field == value))
	{
		field = value;
		owner->NetworkStateChanged();
	}
}
} // namespace

// --- precipitation -----------------------------------------------------------------------------

DATA_BEGIN(CPrecipitation)
DATA_KEYFIELD(m_nPrecipType, FIELD_INTEGER, "preciptype")
DATA_END()

QV_SERVER_CLASS_IMPL(CPrecipitation, DT_Precipitation)
SEND_TABLE_BEGIN(CPrecipitation, DT_Precipitation)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_nPrecipType), 1, PROPF_UNSIGNED), SEND_TABLE_END()

QV_ENTITY_FACTORY(func_precipitation, CPrecipitation);

void CPrecipitation::Spawn()
{
	Precache();
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_NONE);
	UseOwnModel(this);
	// Only 0, 1 and 2 are accepted. Anything else, such as 3 or -1, becomes 0 rather than the
	// nearest bound.
	if (m_nPrecipType < 0 || m_nPrecipType > 2)
		Change(this, m_nPrecipType, 0);
	NetworkSet(m_nRenderMode, kRenderEnvironmental);
}

// --- embers ------------------------------------------------------------------------------------

DATA_BEGIN(CEmbers)
DATA_KEYFIELD(m_nDensity, FIELD_INTEGER, "density")
DATA_KEYFIELD(m_nLifetime, FIELD_INTEGER, "lifetime")
DATA_KEYFIELD(m_nSpeed, FIELD_INTEGER, "speed")
DATA_FIELD(m_bEmit, FIELD_BOOLEAN)
DATA_USEFUNC(EmberUse)
DATA_END()

QV_SERVER_CLASS_IMPL(CEmbers, DT_Embers)
SEND_TABLE_BEGIN(CEmbers, DT_Embers)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropInt(SEND_MEMBER(m_nDensity), 32, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_nLifetime), 32, PROPF_UNSIGNED),
	SendPropInt(SEND_MEMBER(m_nSpeed), 32, PROPF_UNSIGNED), SendPropInt(SEND_MEMBER(m_bEmit), 2, PROPF_UNSIGNED),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(env_embers, CEmbers);

void CEmbers::Spawn()
{
	Precache();
	UseOwnModel(this);
	SetSolid(SHAPE_NONE);
	// Only the alpha is overwritten here; the red, green and blue set by the map or by a
	// constructor stay.
	NetworkSet(m_clrRender.a, 0);
	NetworkSet(m_nRenderMode, kRenderTransColor);
	// EmberUse may later take this handler away, so it is Spawn that makes the emitter usable.
	SetUse(&CEmbers::EmberUse);
	// An unnamed emitter cannot be switched, so it starts on.
	Change(this, m_bEmit, (m_spawnflags & kEmbersStartOn) != 0 || !GetEntityName());
}

// Without an explicit mode the state flips. OFF and ON force it, and SET follows the value, cut to
// an integer: 1.0 turns the embers on, while 0.5 becomes 0 and turns them off.
void CEmbers::EmberUse(CBaseEntity*, CBaseEntity*, UseMode useType, float value)
{
	// Without the toggle flag the emitter answers a single use. Dropping the handler does not stop
	// this call, which still switches the state below.
	if (!(m_spawnflags & kEmbersToggle))
		SetUse(nullptr);
	bool emit = !m_bEmit;
	if (useType == USEMODE_OFF)
		emit = false;
	else if (useType == USEMODE_ON)
		emit = true;
	else if (useType == USEMODE_SET)
		emit = static_cast<int>(value) != 0;
	Change(this, m_bEmit, emit);
}

DATA_BEGIN(QVEmber)
DATA_INPUTFUNC(FIELD_VOID, "Enable", enableEffect)
DATA_INPUTFUNC(FIELD_VOID, "Disable", disableEffect)
DATA_END()

QV_ENTITY_FACTORY(QV_Ember, QVEmber);

// The constructor runs before any map key is applied, so density, lifetime and speed are defaults
// that the keys inherited from CEmbers can replace. A pitch of -90 points up, because the vertical
// part of the forward vector is -sin(pitch), here 1.
QVEmber::QVEmber()
{
	m_nDensity = 50;
	m_nLifetime = 2;
	m_nSpeed = 16;
	m_clrRender = color32{255, 255, 0, 0};
	SetLocalAngles(QAngle(-90.0f, 0.0f, 0.0f));
}

// Writes m_bEmit directly instead of going through EmberUse, so the inputs keep working after a
// use has removed the use handler.
void QVEmber::enableEffect(InputData&) { Change(this, m_bEmit, true); }

void QVEmber::disableEffect(InputData&) { Change(this, m_bEmit, false); }

// --- the quadratic beam ------------------------------------------------------------------------

DATA_BEGIN(CEnvQuadraticBeam)
DATA_FIELD(m_targetPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_controlPosition, FIELD_POSITION_VECTOR)
DATA_FIELD(m_scrollRate, FIELD_FLOAT)
DATA_FIELD(m_flWidth, FIELD_FLOAT)
DATA_END()

QV_SERVER_CLASS_IMPL(CEnvQuadraticBeam, DT_QuadraticBeam)
SEND_TABLE_BEGIN(CEnvQuadraticBeam, DT_QuadraticBeam)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseEntity)),
	SendPropVector(SEND_MEMBER(m_targetPosition), -1, PROPF_COORD),
	SendPropVector(SEND_MEMBER(m_controlPosition), -1, PROPF_COORD),
	SendPropFloat(SEND_MEMBER(m_scrollRate), 8, 0, -4.0f, 4.0f), SendPropFloat(SEND_MEMBER(m_flWidth), 0, PROPF_NOSCALE),
	SEND_TABLE_END()

QV_ENTITY_FACTORY(env_quadraticbeam, CEnvQuadraticBeam);

// The base spawn runs first so that additive blending and white replace any mode or colour set
// before.
void CEnvQuadraticBeam::Spawn()
{
	BaseClass::Spawn();
	NetworkSet(m_nRenderMode, kRenderTransAdd);
	SetRenderColorRGB(255, 255, 255);
}

// Only the end and the control point are stored in the beam's own fields; the start becomes the
// entity's origin. Returns null when the entity could not be created, so callers must check.
CEnvQuadraticBeam* MakeQuadraticBeam(const char* spriteName, const Vector& start, const Vector& control,
									 const Vector& end, float width, CBaseEntity* owner)
{
	// The cast relies on the factory below binding this class name to CEnvQuadraticBeam; change
	// the two together.
	auto* beam = static_cast<CEnvQuadraticBeam*>(
		CBaseEntity::Create("env_quadraticbeam", start, QAngle(0.0f, 0.0f, 0.0f), owner));
	if (!beam)
		return nullptr;
	beam->SetModel(spriteName);
	Change<Vector>(beam, beam->m_targetPosition, end);
	Change<Vector>(beam, beam->m_controlPosition, control);
	// A new beam already holds 0, so this marks nothing as changed; it states that the sprite does
	// not scroll. The network table carries the rate in 8 bits between -4 and 4.
	Change(beam, beam->m_scrollRate, 0.0f);
	Change(beam, beam->m_flWidth, width);
	return beam;
}

// --- the physics wire --------------------------------------------------------------------------

DATA_BEGIN(CPhysicsWire)
DATA_KEYFIELD(m_nDensity, FIELD_INTEGER, "Density")
DATA_END()

QV_ENTITY_FACTORY(env_physwire, CPhysicsWire);
