/*
 * Sweeps a light beam from an NPC toward a target point, turning it smoothly, holding it within a
 * cone around the NPC's facing and ending it where the world stops it. Init comes first, since the
 * rest relies on the owner and limits it stores. After that a target is set and Update, called
 * once a frame, turns the direction and then places the end along it. The beam and its end are
 * separate entities held by handle, created on demand when there is no beam.
 */
#include "server/ai_behaviors/ai_spotlight.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/effects/beam.h"
#include "server/effects/sprite.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"

namespace
{
const char* const HALO_SPRITE = "sprites/light_glow03.vmt";
const char* const BEAM_SPRITE = "sprites/glow_test02.vmt";
// Solid, window and grate stop the beam.
constexpr unsigned int SPOTLIGHT_TRACE_MASK = 0x4081;
constexpr float BEAM_WIDTH = 96.0f;
// The trace reaches twice the maximum length, so the proportional width could grow to 192 without
// this cap.
constexpr float MAX_BEAM_WIDTH = 100.0f;
constexpr float HALO_SCALE = 32.0f;
constexpr int BEAM_BRIGHTNESS = 32;
constexpr int BEAM_SPAWNFLAG_TEMPORARY = 0x8000;
constexpr int BEAM_FLAGS = 640;
// Holds only until the first endpoint update, which replaces it with the beam's current width.
constexpr float END_LIGHT_SCALE = 96.0f;
constexpr float MIN_TURN_RATE = 10.0f;
constexpr float TURN_RATE_RISE = 35.0f;
constexpr float FULL_RATE_ANGLE = 45.0f;
// In degrees. Once both the remaining error and the current rotation are below this, the light
// snaps onto its aim.
constexpr float SETTLED_ANGLE = 0.001f;
const Quaternion IDENTITY(0.0f, 0.0f, 0.0f, 1.0f);

float RadToDeg(float r) { return r * 180.0f / static_cast<float>(M_PI); }

Vector Rotate(const Vector& v, const Quaternion& q)
{
	Matrix3x4 m;
	QuaternionToMatrix(q, m);
	Vector out;
	MatrixRotateVector(v, m, out);
	return out;
}

Vector Forward(const QAngle& angles)
{
	Vector forward;
	AnglesToForward(angles, forward);
	return forward;
}
} // namespace

// The two entity handles are not saved, so a restored spotlight has no beam. It keeps its
// direction, limits and attachment, and the next Update creates a new pair from them.
DATA_BEGIN_ROOT(CAI_Spotlight)
DATA_FIELD(m_vSpotlightTargetPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vSpotlightDir, FIELD_VECTOR)
DATA_FIELD(m_flSpotlightCurLength, FIELD_FLOAT)
DATA_FIELD(m_flSpotlightMaxLength, FIELD_FLOAT)
DATA_FIELD(m_flConstraintAngle, FIELD_FLOAT)
DATA_FIELD(m_nHaloSprite, FIELD_MODELINDEX)
DATA_FIELD(m_nSpotlightAttachment, FIELD_INTEGER)
DATA_FIELD(m_nFlags, FIELD_INTEGER)
DATA_FIELD(m_vAngularVelocity, FIELD_QUATERNION)
DATA_END()

CAI_Spotlight::CAI_Spotlight()
{
	m_hSpotlight = nullptr;
	m_hSpotlightTarget = nullptr;
}

CAI_Spotlight::~CAI_Spotlight() { SpotlightDestroy(); }

// The handle reads as null once the entity is gone, so callers test the result each time instead
// of keeping the pointer.
CBeam* CAI_Spotlight::Beam() const { return static_cast<CBeam*>(m_hSpotlight.Get()); }
CSpotlightEnd* CAI_Spotlight::End() const { return static_cast<CSpotlightEnd*>(m_hSpotlightTarget.Get()); }

// Degrees per second for an error in degrees, eased by a smoothstep. It gives 10 at 0 degrees,
// 27.5 at 22.5 and 45 from 45 degrees on. The floor of 10 lets a small error still be closed.
float CAI_Spotlight::TurnRate(float angle)
{
	const float m = std::clamp(angle, 0.0f, FULL_RATE_ANGLE) / FULL_RATE_ANGLE;
	return (3.0f * m * m - 2.0f * m * m * m) * TURN_RATE_RISE + MIN_TURN_RATE;
}

// Returns the wanted direction if it lies within constraintAngle degrees of facing, otherwise the
// cone's edge on that side. Both vectors must have unit length, since their dot product is
// compared with a cosine. An angle of 0 locks the light to facing.
Vector CAI_Spotlight::ConstrainToCone(const Vector& wanted, const Vector& facing, float constraintAngle)
{
	if (constraintAngle == 0.0f)
		return facing;
	if (DotProduct(facing, wanted) >= std::cos(constraintAngle * static_cast<float>(M_PI) / 180.0f))
		return wanted;
	// This axis turns wanted toward facing, hence the negative angle below. With facing +x, wanted
	// +y and a limit of 30, the axis is -z, and -30 degrees about it turns +x to about (0.87, 0.5,
	// 0).
	Vector axis = CrossProduct(wanted, facing);
	NormalizeVector(axis);
	Quaternion turn;
	AxisAngleToQuaternion(axis, -constraintAngle, turn);
	Vector out = Rotate(facing, turn);
	NormalizeVector(out);
	return out;
}

void CAI_Spotlight::Init(CAI_BaseNPC* outer, int flags, float constraintAngle, float maxLength)
{
	SetOuter(outer);
	m_nFlags = flags;
	m_flConstraintAngle = constraintAngle;
	// The length is a divisor in the endpoint update, so zero or less is replaced by 500.
	if (maxLength <= 0.0f)
	{
		DevMsg("ERROR: Invalid spotlight length <= 0, setting to 500\n");
		maxLength = 500.0f;
	}
	m_flSpotlightMaxLength = maxLength;
	Precache();
	m_vSpotlightTargetPos = Vector(0, 0, 0);
	m_hSpotlight = nullptr;
	m_hSpotlightTarget = nullptr;
	m_vSpotlightDir = Forward(outer->GetAbsAngles());
	m_vAngularVelocity = IDENTITY;
	m_flSpotlightCurLength = m_flSpotlightMaxLength;
}

void CAI_Spotlight::Precache()
{
	m_nHaloSprite = CBaseEntity::PrecacheModel(HALO_SPRITE);
	CBaseEntity::PrecacheModel(BEAM_SPRITE);
}

// A live beam's own start wins. Without one, it is the attachment's position, or the NPC's origin
// when the attachment is 0.
Vector CAI_Spotlight::StartPos() const
{
	if (CBeam* beam = Beam())
		return beam->GetAbsStartPos();
	CAI_BaseNPC* npc = GetOuter();
	Vector origin = npc->GetAbsOrigin();
	QAngle angles;
	if (m_nSpotlightAttachment != 0)
		npc->GetAttachment(m_nSpotlightAttachment, origin, angles);
	return origin;
}

// The cone's centre line. With an attachment it follows the attachment's angles, so the cone can
// turn without the NPC's body.
Vector CAI_Spotlight::Facing() const
{
	CAI_BaseNPC* npc = GetOuter();
	QAngle angles = npc->GetAbsAngles();
	Vector origin;
	if (m_nSpotlightAttachment != 0)
		npc->GetAttachment(m_nSpotlightAttachment, origin, angles);
	return Forward(angles);
}

// Traces twice the maximum length so that a surface beyond the light's range is still found and
// can be told from one within it. If nothing is hit, this is the far end of the trace. The NPC
// itself is ignored.
Vector CAI_Spotlight::HitPoint(const Vector& start) const
{
	TraceResult trace;
	UTIL_TraceLine(start, start + m_vSpotlightDir * (2.0f * m_flSpotlightMaxLength), SPOTLIGHT_TRACE_MASK, GetOuter(),
				   0, &trace);
	return trace.endpos;
}

void CAI_Spotlight::CreateSpotlightEntities()
{
	m_vAngularVelocity = IDENTITY;
	CAI_BaseNPC* npc = GetOuter();
	const Vector end = HitPoint(StartPos());

	// The end is made before the beam because EntsInit needs both entities to tie the beam between
	// them.
	auto* target = static_cast<CSpotlightEnd*>(CreateEntityByName("spotlight_end"));
	if (!target)
		return;
	DispatchSpawn(target);
	target->SetAbsOrigin(end);
	target->SetOwnerEntity(npc);
	target->SetRenderColorRGB(255, 255, 255);
	target->m_Radius = m_flSpotlightMaxLength;
	target->m_flLightScale = (m_nFlags & SPOTLIGHT_NO_DYNAMIC_LIGHT) ? 0.0f : END_LIGHT_SCALE;
	target->NetworkStateChanged();
	m_hSpotlightTarget = target;

	CBeam* beam = CBeam::BeamCreate(BEAM_SPRITE, BEAM_WIDTH);
	if (!beam)
		return;
	beam->AddSpawnFlags(BEAM_SPAWNFLAG_TEMPORARY);
	beam->SetColor(255, 255, 255);
	beam->SetHaloTexture(m_nHaloSprite);
	beam->SetHaloScale(HALO_SCALE);
	beam->SetEndWidth(beam->GetWidth());
	beam->SetBeamFlags(BEAM_FLAGS);
	beam->SetBrightness(BEAM_BRIGHTNESS);
	beam->SetNoise(0.0f);
	beam->EntsInit(npc, target);
	beam->SetStartAttachment(m_nSpotlightAttachment);
	m_hSpotlight = beam;
}

// Does nothing while a beam exists, so a new direction or attachment takes effect only after
// SpotlightDestroy. The direction may have any length but zero; it is normalized because the trace
// multiplies it by a distance.
void CAI_Spotlight::SpotlightCreate(int attachment, const Vector& direction)
{
	if (Beam())
		return;
	m_vSpotlightDir = direction;
	NormalizeVector(m_vSpotlightDir);
	m_nSpotlightAttachment = attachment;
	CreateSpotlightEntities();
}

void CAI_Spotlight::SpotlightDestroy()
{
	CBaseEntity* beam = m_hSpotlight.Get();
	if (!beam)
		return;
	UTIL_Remove(beam);
	m_hSpotlight = nullptr;
	if (CBaseEntity* end = m_hSpotlightTarget.Get())
		UTIL_Remove(end);
	m_hSpotlightTarget = nullptr;
}

// Stores a point, not a direction. The light stays aimed at that spot while the NPC moves, until
// this is called again.
void CAI_Spotlight::SetSpotlightTargetDirection(const Vector& direction)
{
	if (!Beam())
		CreateSpotlightEntities();
	m_vSpotlightTargetPos = StartPos() + direction * 1000.0f;
}

void CAI_Spotlight::Update()
{
	if (!Beam())
		CreateSpotlightEntities();
	// The direction comes first because the endpoint is traced along it. In the other order the
	// beam would lag a frame behind.
	UpdateSpotlightDirection();
	UpdateSpotlightEndpoint();
}

void CAI_Spotlight::UpdateSpotlightDirection()
{
	Vector wanted = m_vSpotlightTargetPos - StartPos();
	NormalizeVector(wanted);
	wanted = ConstrainToCone(wanted, Facing(), m_flConstraintAngle);

	// The angle between them, taken through the cross product as well, so that it keeps its precision where
	// the arc cosine of a float dot product cannot tell a few hundredths of a degree from none.
	const Vector cross = CrossProduct(m_vSpotlightDir, wanted);
	float angle = AngleNormalize(RadToDeg(std::atan2(cross.Length(), DotProduct(wanted, m_vSpotlightDir))));
	const float frameTime = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
	// Degrees allowed this frame. An error of 90 degrees at a frame time of 0.02 s turns by at
	// most 45 * 0.02 = 0.9.
	const float step = TurnRate(angle) * frameTime;
	if (std::fabs(angle) > step)
		angle = step;

	// Parallel directions have no usable cross product, so the vertical axis stands in. When they
	// already agree the angle is near zero and the axis hardly matters.
	Vector axis = cross;
	if (NormalizeVector(axis) < 0.001f)
		axis = Vector(0, 0, 1);

	Quaternion stepRotation;
	AxisAngleToQuaternion(axis, angle, stepRotation);
	Quaternion blended;
	// Takes 40 percent of the new step and keeps the rest of the old rotation, so the light speeds
	// up and slows down gradually. From rest, a steady 1 degree step gives 0.4 degrees, then 0.64.
	QuaternionSlerp(m_vAngularVelocity, stepRotation, 0.4f, blended);
	m_vAngularVelocity = blended;

	const Quaternion& q = m_vAngularVelocity;
	// Likewise the rotation's angle: the arc cosine of a float w near 1 cannot read it finely enough.
	const float rotation =
		AngleNormalize(2.0f * RadToDeg(std::atan2(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z), q.w)));
	// Both must be small: a light that crosses its aim while still rotating has to swing on, not
	// stop dead.
	if (std::fabs(rotation) < SETTLED_ANGLE && angle < SETTLED_ANGLE)
	{
		m_vSpotlightDir = wanted;
		m_vAngularVelocity = IDENTITY;
		return;
	}
	m_vSpotlightDir = Rotate(m_vSpotlightDir, m_vAngularVelocity);
	NormalizeVector(m_vSpotlightDir);
}

void CAI_Spotlight::UpdateSpotlightEndpoint()
{
	CBeam* beam = Beam();
	CSpotlightEnd* end = End();
	if (!beam || !end)
		return;
	const Vector start = beam->GetAbsStartPos();
	const Vector hit = HitPoint(start);
	Vector toward = hit - start;
	const float length = NormalizeVector(toward);

	end->SetAbsOrigin(hit);
	end->SetAbsVelocity(Vector(0, 0, 0));
	end->m_vSpotlightOrg = start;
	end->m_vSpotlightDir = toward;

	// Closes a fifth of the gap per update, so the visible length does not jump at edges. From 500
	// toward 100 it goes to 420, then 356.
	m_flSpotlightCurLength += (length - m_flSpotlightCurLength) * 0.2f;
	// Reached when surfaces lie beyond the range: the end is hidden and the beam fades out at its
	// maximum length.
	if (m_flSpotlightCurLength > m_flSpotlightMaxLength)
	{
		end->m_clrRender.a = 0;
		beam->SetFadeLength(m_flSpotlightMaxLength);
	}
	else
	{
		end->m_clrRender.a = 1;
		beam->SetFadeLength(m_flSpotlightCurLength);
	}
	// Uses the traced length, not the eased one. With a maximum of 500, a hit at 250 gives a width
	// of 48.
	const float width = std::min(length / m_flSpotlightMaxLength * BEAM_WIDTH, MAX_BEAM_WIDTH);
	beam->SetWidth(width);
	beam->SetEndWidth(width);
	end->m_flLightScale = (m_nFlags & SPOTLIGHT_NO_DYNAMIC_LIGHT) ? 0.0f : width;
	end->NetworkStateChanged();
	beam->RelinkBeam();
}
