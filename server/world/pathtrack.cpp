// Corners and track nodes: linking at activation, the inputs that switch a
// track or its branch, and the walks along the chain.
#include "server/world/pathtrack.h"

#include <cmath>
#include <cstdio>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

// --- path_corner ------------------------------------------------------------------------------

DATA_BEGIN(CPathCorner)
DATA_KEYFIELD(m_flWait, FIELD_FLOAT, "wait")
DATA_INPUTFUNC(FIELD_STRING, "SetNextPathCorner", InputSetNextPathCorner)
DATA_INPUTFUNC(FIELD_VOID, "InPass", InputPass)
DATA_OUTPUT(m_OnPass, "OnPass")
DATA_END()
QV_ENTITY_FACTORY(path_corner, CPathCorner);

// Adds no behaviour to CPathCorner; it is a separate type with its own entity name.
class CPathCornerCrash : public CPathCorner
{
public:
	QV_CLASS(CPathCornerCrash, CPathCorner);
};
QV_ENTITY_FACTORY(path_corner_crash, CPathCornerCrash);

void CPathCorner::InputSetNextPathCorner(InputData& data)
{
	// A value that is not a string leaves the corner with no target.
	m_target = data.value.FieldType() == FIELD_STRING ? data.value.StringID() : STRING_NONE;
}

void CPathCorner::InputPass(InputData& data) { m_OnPass.FireOutput(data.pActivator, this); }

// --- path_track -------------------------------------------------------------------------------

int32_t CPathTrack::s_walkCounter = 0;
bool CPathTrack::s_walkInProgress = false;

DATA_BEGIN(CPathTrack)
DATA_FIELD(m_pnext, FIELD_CLASSPTR)
DATA_FIELD(m_pprevious, FIELD_CLASSPTR)
DATA_FIELD(m_paltpath, FIELD_CLASSPTR)
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius")
DATA_FIELD(m_length, FIELD_FLOAT)
DATA_KEYFIELD(m_altName, FIELD_STRING, "altpath")
DATA_KEYFIELD(m_eOrientationType, FIELD_INTEGER, "orientationtype")
DATA_INPUTFUNC(FIELD_VOID, "InPass", InputPass)
DATA_INPUTFUNC(FIELD_VOID, "EnableAlternatePath", InputEnableAlternatePath)
DATA_INPUTFUNC(FIELD_VOID, "DisableAlternatePath", InputDisableAlternatePath)
DATA_INPUTFUNC(FIELD_VOID, "ToggleAlternatePath", InputToggleAlternatePath)
DATA_INPUTFUNC(FIELD_VOID, "EnablePath", InputEnablePath)
DATA_INPUTFUNC(FIELD_VOID, "DisablePath", InputDisablePath)
DATA_INPUTFUNC(FIELD_VOID, "TogglePath", InputTogglePath)
DATA_OUTPUT(m_OnPass, "OnPass")
DATA_END()
QV_ENTITY_FACTORY(path_track, CPathTrack);

// Answers null for a null entity, for another classname, and also for a real track that was
// renamed to something else.
CPathTrack* CPathTrack::Instance(CBaseEntity* entity)
{
	// A map's "classname" key renames any entity, so the name alone does not make a track.
	return entity && entity->ClassMatches("path_track") ? dynamic_cast<CPathTrack*>(entity) : nullptr;
}

void CPathTrack::Spawn()
{
	SetSolid(SHAPE_NONE);
	UTIL_SetSize(this, Vector(-8, -8, -8), Vector(8, 8, 8));
	// The chain is linked in Activate, since a target may not exist yet while this track spawns.
	m_pnext = nullptr;
	m_pprevious = nullptr;
}

void CPathTrack::Activate()
{
	BaseClass::Activate();
	// An unnamed track never links itself forward here, even when it has a target.
	if (m_iName != STRING_NONE)
		LinkTracks();
}

// Resolves the target and branch names to pointers and tells each track found who leads to it: a
// targeting b sets a's next to b and b's previous to a. A target that is itself or cannot be found
// only warns and leaves m_pnext as it was; one that is not a track sets it to null.
void CPathTrack::LinkTracks()
{
	if (m_target != STRING_NONE)
	{
		CBaseEntity* target = gEntList.FindEntityByName(nullptr, m_target);
		if (target == this)
			Warning("ERROR: path_track (%s) refers to itself as a target!\n", GetDebugName());
		else if (target)
		{
			m_pnext = Instance(target);
			if (m_pnext)
				m_pnext->AcceptPrevious(this);
		}
		else
			Warning("Dead end link: %s\n", STRING(m_target));
	}
	if (m_altName != STRING_NONE)
	{
		m_paltpath = Instance(gEntList.FindEntityByName(nullptr, m_altName));
		if (m_paltpath)
			m_paltpath->AcceptPrevious(this);
	}
}

// With several tracks leading here, the last one to link becomes the previous. The exception is a
// track named by this one's own altpath: if b branches to "side" and side's altpath is "b", side's
// previous link is left alone.
void CPathTrack::AcceptPrevious(CPathTrack* track)
{
	if (!track)
		return;
	// A branch entered from the side keeps the chain's own previous link.
	if (m_altName != STRING_NONE && track->m_iName != STRING_NONE &&
		Q_strcasecmp(STRING(track->m_iName), STRING(m_altName)) == 0)
		return;
	m_pprevious = track;
}

void CPathTrack::UpdateOnRemove()
{
	// The links are raw pointers: nobody may keep one to a track that is gone.
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "path_track"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "path_track"))
	{
		auto* track = Instance(entity);
		if (!track)
			continue;
		// The gap is not closed: removing b from a -> b -> c leaves a without a next track and c
		// without a previous one.
		if (track->m_pnext == this)
			track->m_pnext = nullptr;
		if (track->m_pprevious == this)
			track->m_pprevious = nullptr;
		if (track->m_paltpath == this)
			track->m_paltpath = nullptr;
	}
	BaseClass::UpdateOnRemove();
}

// An active branch replaces the next track here, or the previous one in PreviousTrack when
// SF_PATH_ALTREVERSE is set, so it diverts one direction only.
CPathTrack* CPathTrack::NextTrack() const
{
	if (m_paltpath && (m_spawnflags & SF_PATH_ALTERNATE) && !(m_spawnflags & SF_PATH_ALTREVERSE))
		return m_paltpath;
	return m_pnext;
}

CPathTrack* CPathTrack::PreviousTrack() const
{
	if (m_paltpath && (m_spawnflags & SF_PATH_ALTERNATE) && (m_spawnflags & SF_PATH_ALTREVERSE))
		return m_paltpath;
	return m_pprevious;
}

CPathTrack* CPathTrack::UsableTrack(CPathTrack* track, bool testDisabled)
{
	if (!track || (testDisabled && !track->IsEnabled()))
		return nullptr;
	return track;
}

// Moves the point past end along the line from start. From (100,100,0) through (100,200,0), a
// distance of 100 gives (100,300,0). Tracks on one spot give end itself, and a null track leaves
// the point untouched.
void CPathTrack::ExtendBeyond(const CPathTrack* start, const CPathTrack* end, Vector& point, float distance)
{
	if (!start || !end)
		return;
	Vector direction = end->GetLocalOrigin() - start->GetLocalOrigin();
	float length = direction.Length();
	if (length > 0.0f)
		direction = direction * (1.0f / length);
	point = end->GetLocalOrigin() + direction * distance;
}

// Walks the distance from origin, backwards when it is negative, writes the new position to origin
// and returns the last track reached. On a(0,0,0) -> b(100,0,0) -> c(100,100,0), 150 from a uses
// 100 to reach b and 50 towards c: it returns b with origin (100,50,0). A zero distance returns
// this track and leaves origin alone.
CPathTrack* CPathTrack::AdvanceAlongPath(Vector& origin, float distance, bool moving, CPathTrack** nextAfter)
{
	const bool forward = distance >= 0.0f;
	float remaining = std::fabs(distance);
	CPathTrack* track = this;
	Vector position = origin;
	while (remaining > 0.0f)
	{
		CPathTrack* next = track->TrackInDirection(forward);
		// A moving walk stops at the last track reached when the next is absent or disabled. A
		// still walk ignores the disabled flag and runs on past the end. Both return null here
		// without writing nextAfter, so callers must check the result first.
		if (!next || (moving && !next->IsEnabled()))
		{
			if (!moving)
				ExtendBeyond(track->TrackInDirection(!forward), track, origin, remaining);
			return nullptr;
		}
		Vector leg = next->GetLocalOrigin() - position;
		float length = leg.Length();
		// This also happens when the caller's origin already stands on the next track.
		if (length == 0.0f)
		{
			// Two tracks on one spot: the walk goes on only when a track lies beyond.
			CPathTrack* beyond = next->TrackInDirection(forward);
			if (!beyond || (moving && !beyond->IsEnabled()))
			{
				if (nextAfter)
					*nextAfter = nullptr;
				// A forward walk that has used no distance yet answers null. One that has used
				// some answers the twin it stands on.
				return remaining == distance ? nullptr : track->TrackInDirection(forward);
			}
			// The leg cost nothing, so position and remaining stay as they are.
			track = next;
			continue;
		}
		// The test is strict, so a distance that exactly fills the leg lands on the next track and
		// returns that one, not the track before it.
		if (remaining < length)
		{
			origin = position + leg * (remaining / length);
			break;
		}
		remaining -= length;
		position = next->GetLocalOrigin();
		origin = position;
		track = next;
	}
	if (nextAfter)
		*nextAfter = track->TrackInDirection(forward);
	return track;
}

// Compares horizontal distance only, over this track and those after it, following branches that
// are switched on. On a tie the earlier track wins.
CPathTrack* CPathTrack::NearestTrack(const Vector& origin)
{
	CPathTrack* nearest = this;
	float best = (origin - GetLocalOrigin()).Length2D();
	int steps = 0;
	for (CPathTrack* track = NextTrack(); track && track != this; track = track->NextTrack())
	{
		// The loop ends at an open end or back at this track. A chain such as a -> b -> c -> d ->
		// b never returns to a, so the step limit ends it, with null rather than the best so far.
		if (++steps > kMaxWalkSteps)
		{
			Warning("Bad sequence of path_tracks from %s\n", GetDebugName());
			return nullptr;
		}
		float distance = (origin - track->GetLocalOrigin()).Length2D();
		if (distance < best)
		{
			best = distance;
			nearest = track;
		}
	}
	return nearest;
}

// Faces along the segment ahead, or at the end of the chain along the one that led here. The last
// track of c(100,100,0) -> d(100,200,0) thus gets yaw 90. Orientation type 2 uses the track's own
// angles.
QAngle CPathTrack::TrackAngles(bool forward) const
{
	if (m_eOrientationType == 2)
		return GetLocalAngles();
	Vector direction;
	if (const CPathTrack* ahead = TrackInDirection(forward))
		direction = ahead->GetLocalOrigin() - GetLocalOrigin();
	else if (const CPathTrack* behind = TrackInDirection(!forward))
		direction = GetLocalOrigin() - behind->GetLocalOrigin();
	else
		return GetLocalAngles(); // no segment to face along
	QAngle angles;
	VectorToAngles(direction, angles);
	angles.z = 0.0f;
	return angles;
}

// The counter and the flag are shared by all tracks, so walks cannot nest: the first EndChainWalk
// clears the flag for both.
void CPathTrack::StartChainWalk()
{
	++s_walkCounter;
	s_walkInProgress = true;
}

void CPathTrack::EndChainWalk() { s_walkInProgress = false; }

void CPathTrack::SetTrackFlags(int flags)
{
	// An input that changes nothing causes no network update.
	if (flags == m_spawnflags)
		return;
	m_spawnflags = flags;
	NetworkStateChanged();
}

void CPathTrack::InputPass(InputData& data) { m_OnPass.FireOutput(data.pActivator, this); }

// The three branch inputs do nothing until LinkTracks has found a branch. Otherwise they act at
// once, since NextTrack and PreviousTrack read the flags on each call.
void CPathTrack::InputEnableAlternatePath(InputData&)
{
	if (m_paltpath)
		SetTrackFlags(m_spawnflags | SF_PATH_ALTERNATE);
}

void CPathTrack::InputDisableAlternatePath(InputData&)
{
	if (m_paltpath)
		SetTrackFlags(m_spawnflags & ~SF_PATH_ALTERNATE);
}

void CPathTrack::InputToggleAlternatePath(InputData&)
{
	if (m_paltpath)
		SetTrackFlags(m_spawnflags ^ SF_PATH_ALTERNATE);
}

void CPathTrack::InputEnablePath(InputData&) { SetTrackFlags(m_spawnflags & ~SF_PATH_DISABLED); }
// Disabling sets only a flag; the links stay, so still walks and NearestTrack pass through the
// track.
void CPathTrack::InputDisablePath(InputData&) { SetTrackFlags(m_spawnflags | SF_PATH_DISABLED); }
void CPathTrack::InputTogglePath(InputData&) { SetTrackFlags(m_spawnflags ^ SF_PATH_DISABLED); }

// --- debug overlays ---------------------------------------------------------------------------------------------

namespace
{
constexpr int kOverlayText = 0x1;
constexpr int kOverlayBox = 0x4;
constexpr int kOverlayPivot = 0x20;
} // namespace

void CPathCorner::DrawDebugGeometryOverlays()
{
	BaseClass::DrawDebugGeometryOverlays();
	if (!(m_debugOverlays & (kOverlayBox | kOverlayPivot)))
		return;
	DebugOverlay_Box(GetAbsOrigin(), Vector(-10, -10, -10), Vector(10, 10, 10), 255, 100, 100, 0, 0);
	if (CBaseEntity* next = GetNextTarget())
		DebugOverlay_Line(GetAbsOrigin(), next->GetAbsOrigin(), 255, 100, 100, true, 0);
}

int CPathCorner::DrawDebugTextOverlays()
{
	// The base class returns the first free text line. This returns the one after its own, so
	// further text can follow without overlap.
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & kOverlayText))
		return line;
	char text[256];
	if (m_target != STRING_NONE)
		snprintf(text, sizeof(text), "Target: %s", STRING(m_target));
	else
		snprintf(text, sizeof(text), "Target:   -  ");
	EntityText(line++, text, 0);
	return line;
}

void CPathTrack::DrawDebugGeometryOverlays()
{
	BaseClass::DrawDebugGeometryOverlays();
	// Draws the main link, not NextTrack, so the line stays on the chain even while the branch is
	// active.
	if ((m_debugOverlays & (kOverlayBox | kOverlayPivot)) && m_pnext)
		DebugOverlay_Line(GetAbsOrigin(), m_pnext->GetAbsOrigin(), 255, 100, 100, true, 0);
}
