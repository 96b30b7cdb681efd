/*
 * Chooses a camera for the zone the player is in and works out the view from it each frame. Update
 * drives everything: it stores the player's eye and angles, switches zones, computes the target
 * pose through UpdateCurrentCamera, and then cuts, blends or follows a rail to turn that target
 * into the view. The target and the view are kept apart so that the view can lag behind during a
 * transition. An override set from outside hides the computed view in the getters without
 * discarding it. Rail cameras depend on data from PrepareRail, which must have run before their
 * first frame.
 */
#include "client/game_layer/qv_camerainfo.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"

namespace
{
constexpr float kCamerainfoDefaultFOV = 75.0f;
constexpr float kDegreesPerRadian = 57.29578f;
// The transition: acceleration and deceleration coefficients, cruise speed (units per second).
constexpr float kBlendAccel = 600.0f;
constexpr float kBlendDecel = 100.0f;
constexpr float kBlendSpeed = 800.0f;

// The object that was most recently constructed or reset, since Reset stores itself here. The
// console command saves this one.
QVCameraInfo* g_pActiveCameraInfo = nullptr;

void SaveCameraInfo()
{
	if (QVCameraInfo* info = QVCameraInfo::Active())
		info->Save();
}
ConCommand qv_saveCameraInfo("qv_saveCameraInfo", SaveCameraInfo, "Saves out camera Info");

QAngle AnglesToward(const Vector& from, const Vector& to)
{
	Vector direction = to - from;
	NormalizeVector(direction);
	QAngle angles;
	VectorToAngles(direction, angles);
	return angles;
}

float Within(float value, float low, float high, float fallback)
{
	// The value is replaced, not clamped: 250 with a range of 15 to 200 and a fallback of 75 gives
	// 75. The self-comparison catches NaN, which passes both range tests.
	return value < low || value > high || value != value ? fallback : value;
}

// Linear position of t on the segment from a to b; equal parameters give a.
Vector Interpolate(const QVCameraPoint& a, const QVCameraPoint& b, float t)
{
	float span = b.t - a.t;
	// With parameters 0.25 and 0.75, t = 0.5 gives w = 0.5. The zero check covers points that
	// share a parameter, as the ends of a zero-length segment do.
	float w = span != 0.0f ? (t - a.t) / span : 0.0f;
	return a.pos + (b.pos - a.pos) * w;
}
} // namespace

QVCameraInfo::QVCameraInfo() { Reset(); }

QVCameraInfo* QVCameraInfo::Active() { return g_pActiveCameraInfo; }

void QVCameraInfo::Reset()
{
	m_bChanged = m_bOverride = m_bBlending = m_bReplaced = false;
	// Makes the next Update cut straight to its camera, as there is no earlier view to blend from.
	m_bFirstFrame = true;
	m_FilePath.clear();
	m_Cameras.clear();
	m_EyePosition = m_ViewPosition = m_TargetPosition = Vector();
	m_ViewAngles = m_TargetAngles = m_PlayerAngles = m_BlendStartAngles = QAngle();
	m_flViewFOV = m_flTargetFOV = 0.0f;
	m_RequestedZone = m_CurrentZone = m_CurrentIndex = m_PreviousZone = m_PreviousIndex = -1;
	g_pActiveCameraInfo = this;
}

// --- cameras ------------------------------------------------------------------------

int QVCameraInfo::FindCamera(int32_t id) const
{
	// With duplicate ids the first camera in the list wins.
	for (size_t i = 0; i < m_Cameras.size(); ++i)
		if (m_Cameras[i].id == id)
			return static_cast<int>(i);
	return -1;
}

// The pointer goes into the vector and is invalidated when SwitchZone appends, so Update fetches
// it only after switching. An index of -1 means no camera.
QVCameraRecord* QVCameraInfo::Current() { return m_CurrentIndex >= 0 ? &m_Cameras[m_CurrentIndex] : nullptr; }

QVCameraRecord* QVCameraInfo::Previous() { return m_PreviousIndex >= 0 ? &m_Cameras[m_PreviousIndex] : nullptr; }

QVCameraRecord QVCameraInfo::GetCurrentCamera() const
{
	return m_CurrentIndex >= 0 ? m_Cameras[m_CurrentIndex] : QVCameraRecord();
}

QVCameraRecord QVCameraInfo::GetCamera(int32_t id) const
{
	int index = FindCamera(id);
	return index >= 0 ? m_Cameras[index] : QVCameraRecord();
}

void QVCameraInfo::ReplaceCamera(const QVCameraRecord& record)
{
	// Set even when the id is unknown, so the next Update picks its view afresh either way, while
	// m_bChanged records only a real replacement.
	m_bReplaced = true;
	int index = FindCamera(record.id);
	if (index < 0)
		return;
	m_Cameras[index] = record;
	// The incoming points may differ from the old ones, so the derived segments and t values must
	// be rebuilt.
	if (record.type == QV_CAMERA_RAIL)
		PrepareRail(m_Cameras[index]);
	m_bChanged = true;
}

// Returns true only when the zone really changes. A negative zone is ignored, so the camera in use
// stays. Update must store the eye and the player's angles first, because a newly made camera is
// placed from them.
bool QVCameraInfo::SwitchZone(int32_t zone)
{
	if (zone == m_CurrentZone || zone < 0)
		return false;
	// Saved before the current values are overwritten, because the blend decision in Update looks
	// at both cameras.
	m_PreviousZone = m_CurrentZone;
	m_PreviousIndex = m_CurrentIndex;
	m_CurrentZone = zone;
	m_CurrentIndex = FindCamera(zone);
	if (m_CurrentIndex >= 0)
		return true;
	// A zone without a camera gets a fixed one where the player stands, looking where the player looks.
	QVCameraRecord camera;
	camera.id = zone;
	camera.type = QV_CAMERA_FIXED;
	camera.position = m_EyePosition;
	camera.angles = m_PlayerAngles;
	camera.fov = kCamerainfoDefaultFOV;
	camera.spare = 400.0f;
	camera.forceLead = 0.1f;
	camera.movingDrag = 5.0f;
	camera.stillDrag = 10.0f;
	m_Cameras.push_back(camera);
	m_CurrentIndex = FindCamera(zone);
	// The list may have moved: the previous index still names the same camera.
	return true;
}

// --- geometry ---------------------------------------------------------------------------

float QVCameraInfo::ClampLookAngle(const QVCameraRecord& camera, int which, const QAngle& freeLook)
{
	QAngle free, base;
	free[which] = freeLook[which];
	base[which] = camera.angles[which];
	float limit = which == 0 ? camera.maxPitch : camera.maxYaw;
	Vector freeForward, baseForward;
	AnglesToForward(free, freeForward);
	AnglesToForward(base, baseForward);
	// Rounding can push the product of two unit vectors just past 1, for which acos would return
	// NaN.
	float cosine = std::clamp(DotProduct(freeForward, baseForward), -1.0f, 1.0f);
	if (std::acos(cosine) * kDegreesPerRadian <= limit)
		return freeLook[which];
	QAngle low = base, high = base;
	low[which] -= limit;
	high[which] += limit;
	Vector lowForward, highForward;
	AnglesToForward(low, lowForward);
	AnglesToForward(high, highForward);
	QAngle chosen;
	VectorToAngles(DotProduct(lowForward, freeForward) >= DotProduct(highForward, freeForward) ? lowForward : highForward,
				   chosen);
	return chosen[which];
}

// Returns the track parameter nearest to the eye. Perpendicular feet on the segments are tried
// first; only if no segment has one does the nearest track point decide.
float QVCameraInfo::ProjectOnTrack(const QVCameraRecord& camera, const Vector& eye, int* segment)
{
	const std::vector<QVCameraPoint>& track = camera.track;
	float best = 1e8f;
	float param = 0.0f;
	int found = -1;
	size_t segments = std::min(camera.trackSegments.size(), track.size() > 0 ? track.size() - 1 : 0);
	for (size_t i = 0; i < segments; ++i)
	{
		const QVCameraSegment& s = camera.trackSegments[i];
		if (s.length <= 0.0f)
			continue;
		float w = DotProduct(eye - track[i].pos, s.vec);
		// Written as a negated range test so that a NaN is skipped as well.
		if (!(w >= 0.0f && w <= 1.0f))
			continue;
		Vector along = track[i + 1].pos - track[i].pos;
		Vector candidate = track[i].pos + along * w;
		float distance = candidate.DistTo(eye);
		if (distance < best)
		{
			best = distance;
			found = static_cast<int>(i);
			// Maps the distance along the segment to its share of the parameter range: a foot 40
			// percent along a segment from 0.25 to 0.75 gives 0.45.
			param = track[i].t + (candidate - track[i].pos).Length() / s.length * (track[i + 1].t - track[i].t);
		}
	}
	// Happens when the eye is beyond an end of the track or outside a corner, where no
	// perpendicular meets a segment. The reported segment is then 0, whichever point is nearest.
	if (found < 0)
	{
		found = 0;
		for (const QVCameraPoint& point : track)
		{
			float distance = point.pos.DistTo(eye);
			if (distance < best)
			{
				best = distance;
				param = point.t;
			}
		}
	}
	if (segment)
		*segment = found;
	return param;
}

Vector QVCameraInfo::RailPointAt(const QVCameraRecord& camera, float t)
{
	const std::vector<QVCameraPoint>& rail = camera.rail;
	if (rail.empty())
		return camera.position;
	if (rail.size() == 1 || t <= rail.front().t)
		return rail.front().pos;
	int segment = -1;
	// There is no early exit, so at a parameter shared by two segments the later one is used.
	for (size_t j = 0; j + 1 < rail.size(); ++j)
		if (rail[j].t <= t && t <= rail[j + 1].t)
			segment = static_cast<int>(j);
	if (segment < 0)
		return rail.back().pos;
	return Interpolate(rail[segment], rail[segment + 1], t);
}

// --- the frame --------------------------------------------------------------------------

void QVCameraInfo::UpdateCurrentCamera()
{
	QVCameraRecord* camera = Current();
	if (!camera)
		return;
	switch (camera->type)
	{
	case QV_CAMERA_LOOK_AT:
	{
		m_TargetPosition = camera->position;
		QAngle look = AnglesToward(camera->position, m_EyePosition);
		m_TargetAngles.Init(ClampLookAngle(*camera, 0, look), ClampLookAngle(*camera, 1, look), 0.0f);
		break;
	}
	case QV_CAMERA_FIXED:
		m_TargetPosition = camera->position;
		m_TargetAngles = camera->angles;
		break;
	case QV_CAMERA_RAIL:
		// Track and rail are both parameterised from 0 to 1, so a player halfway along the track
		// puts the camera halfway along the rail, whatever their lengths.
		m_TargetPosition = RailPointAt(*camera, ProjectOnTrack(*camera, m_EyePosition));
		m_TargetAngles = AnglesToward(m_TargetPosition, m_EyePosition);
		break;
	default:
		// A security camera has no behaviour of its own: the view stays as it was.
		break;
	}
	m_flTargetFOV = Within(camera->fov, 15.0f, 200.0f, kCamerainfoDefaultFOV);
}

// The corrected values are stored in the record itself, so a later save writes them too. The mover
// starts from the present view position, which is what makes entering a rail camera smooth.
void QVCameraInfo::StartRailMover(QVCameraRecord& camera)
{
	camera.forceLead = Within(camera.forceLead, 0.0f, 1.0f, 0.1f);
	camera.movingDrag = Within(camera.movingDrag, 0.0f, 100.0f, 5.0f);
	camera.stillDrag = Within(camera.stillDrag, 0.0f, 100.0f, 10.0f);
	m_RailMover.Start(camera.rail, m_ViewPosition, camera.forceLead, camera.movingDrag, camera.stillDrag);
}

// Returns whether an override is in force. The moved flag is only ever set to true here, so the
// caller must clear it beforehand.
bool QVCameraInfo::Update(float frameTime, int32_t zone, const Vector& eye, const QAngle& viewAngles,
						  const Vector& velocity, bool& moved)
{
	m_EyePosition = eye;
	m_PlayerAngles = viewAngles;
	m_RequestedZone = zone;
	bool switched = SwitchZone(zone);
	bool startTransition = false;
	bool startRail = false;
	if (switched || m_bReplaced || m_bFirstFrame)
	{
		moved = true;
		QVCameraRecord* current = Current();
		QVCameraRecord* previous = Previous();
		// Either side can ask for the blend, the new camera through moveFromPrev or the old one
		// through move2Next.
		bool blend = !m_bFirstFrame && current && previous && (current->moveFromPrev || previous->move2Next);
		if (!blend)
		{
			// A cut also ends a transition still running toward the camera before: left running, it
			// would carry the view off the new camera along the old path and snap back at its end.
			m_bBlending = false;
			UpdateCurrentCamera();
			m_ViewPosition = m_TargetPosition;
			m_ViewAngles = m_TargetAngles;
			m_flViewFOV = m_flTargetFOV;
		}
		else if (current->type != QV_CAMERA_RAIL)
		{
			// Into a rail camera the rail mover does the blending.
			m_bBlending = true;
			startTransition = true;
		}
		m_bFirstFrame = false;
		// Cut to no camera at all: the view stays at the target for this frame.
		if (!current)
			return m_bOverride;
		startRail = current->type == QV_CAMERA_RAIL;
		m_bReplaced = false;
	}
	QVCameraRecord* current = Current();
	// A transition may still be running when a rail camera takes over. Restarting the mover on
	// each such frame keeps its start at the view's latest position until the transition ends.
	if (m_bBlending && current && current->type == QV_CAMERA_RAIL)
		startRail = true;
	if (!current)
	{
		m_ViewPosition = m_EyePosition;
		m_ViewAngles = m_PlayerAngles;
		m_flViewFOV = kCamerainfoDefaultFOV;
		return m_bOverride;
	}
	UpdateCurrentCamera();
	if (startTransition)
	{
		// Needs the target that UpdateCurrentCamera has just computed, and a view position that
		// has not yet been moved this frame.
		m_Transition.Start(m_ViewPosition, m_TargetPosition, kBlendAccel, kBlendDecel, kBlendSpeed);
		m_BlendStartAngles = m_ViewAngles;
	}
	if (startRail)
		StartRailMover(*current);

	if (m_bBlending)
	{
		moved = true;
		// Leaves before advancing, so a transition pauses under an override and resumes once it is
		// lifted.
		if (m_bOverride)
			return true;
		m_Transition.Advance(frameTime);
		m_ViewPosition = m_Transition.Position();
		if (m_BlendStartAngles == m_TargetAngles)
			m_ViewAngles = m_TargetAngles;
		else
		{
			Quaternion from, to, blended;
			AnglesToQuaternion(m_BlendStartAngles, from);
			AnglesToQuaternion(m_TargetAngles, to);
			QuaternionSlerp(from, to, m_Transition.Fraction(), blended);
			QuaternionToAngles(blended, m_ViewAngles);
		}
		// Clearing the flag here lets the block below run in the same frame, which lands the view
		// exactly on the target. The field of view also changes only there, not gradually during
		// the blend.
		if (m_Transition.Finished())
			m_bBlending = false;
	}
	if (!m_bOverride && !m_bBlending)
	{
		if (current->type == QV_CAMERA_RAIL)
		{
			moved = true;
			bool moving = velocity.Length() >= 0.01f;
			m_RailMover.makeMove(frameTime, ProjectOnTrack(*current, m_EyePosition), moving);
			m_ViewPosition = m_RailMover.Position();
			m_flViewFOV = m_flTargetFOV;
			m_ViewAngles = AnglesToward(m_ViewPosition, m_EyePosition);
			// Writes the live pose back into the list, so GetCurrentCamera reports where the rail
			// camera really is.
			current->position = m_ViewPosition;
			current->angles = m_ViewAngles;
			current->fov = m_flViewFOV;
		}
		else
		{
			m_ViewPosition = m_TargetPosition;
			m_ViewAngles = m_TargetAngles;
			m_flViewFOV = m_flTargetFOV;
		}
	}
	if (m_bOverride)
		moved = true;
	return m_bOverride;
}

// --- the view -----------------------------------------------------------------------------

void QVCameraInfo::SetOverride(const Vector& position, const QAngle& angles, float fov)
{
	m_bOverride = true;
	m_OverridePosition = position;
	m_OverrideAngles = angles;
	m_flOverrideFOV = fov;
}

const Vector& QVCameraInfo::GetViewOrigin() const { return m_bOverride ? m_OverridePosition : m_ViewPosition; }

const QAngle& QVCameraInfo::GetViewAngles() const { return m_bOverride ? m_OverrideAngles : m_ViewAngles; }

float QVCameraInfo::GetViewFOV() const
{
	// The lower limit is 0 here, wider than the 15 applied to a camera's target, so an override
	// may use a narrower view.
	return Within(m_bOverride ? m_flOverrideFOV : m_flViewFOV, 0.0f, 200.0f, kCamerainfoDefaultFOV);
}
