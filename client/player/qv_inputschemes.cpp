// The game layer's movement schemes.
#include "client/player/qv_inputschemes.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/input.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/globalvars.h"
#include "shared/entry/usercmd.h"

// CQVRotateInput's constructor overwrites this default with 3, and its AdjustView reads the value
// as degrees a frame.
ConVar qv_rotatespeed("qv_rotatespeed", "210", 0, "Set the Player rotate speed");

namespace
{
CQVSchemeServices g_DefaultServices;
// Never null: Install turns a null into the default services, so Get can dereference this
// unchecked.
CQVSchemeServices* g_pServices = &g_DefaultServices;

// The order must match kForward, kBack, kMoveRight, kMoveLeft, because the CQVKeyScheme
// constructor uses one index for both the name and the key slot.
const char* const kKeyNames[] = {"in_forward", "in_back", "in_moveright", "in_moveleft"};

// Direction vectors as the camera sees the floor: flattened, unit length (zero when vertical).
Vector Flattened(Vector v)
{
	v.z = 0.0f;
	// Measured after z is dropped, so a camera pitched down still gives a full-length floor
	// direction: (0.6, 0, -0.8) becomes (1, 0, 0).
	float length = v.Length();
	return length > 0.0f ? v * (1.0f / length) : Vector(0, 0, 0);
}
} // namespace

// --- services ---------------------------------------------------------------------

kbutton* CQVSchemeServices::FindKey(const char* name) { return input->FindKey(name); }
float CQVSchemeServices::KeyState(kbutton* key) { return key ? input->KeyState(key) : 0.0f; }
float CQVSchemeServices::GetAngleSpeed(float frameTime) { return input->GetAngleSpeed(frameTime); }
void CQVSchemeServices::AdjustPitch(float speed, QAngle& viewAngles) { input->AdjustPitch(speed, viewAngles); }
void CQVSchemeServices::ClampAngles(QAngle& viewAngles) { input->ClampAngles(viewAngles); }
QAngle CQVSchemeServices::GetCameraAngles() { return input->GetCameraAngles(); }

void CQVSchemeServices::GetViewAngles(QAngle& angles)
{
	if (engine)
		engine->GetViewAngles(angles);
}

void CQVSchemeServices::SetViewAngles(const QAngle& angles)
{
	if (engine)
		engine->SetViewAngles(angles);
}

float CQVSchemeServices::FrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }

bool CQVSchemeServices::GetLocalPlayerOrigin(Vector& origin)
{
	C_BaseEntity* player = input->GetLocalPlayer();
	if (!player)
		return false;
	origin = player->GetAbsOrigin();
	return true;
}

Vector CQVSchemeServices::GetCursorWorldPoint() { return input->GetCursorWorldPoint(); }
float CQVSchemeServices::RotateSpeed() { return qv_rotatespeed.GetFloat(); }

CQVSchemeServices& CQVSchemeServices::Get() { return *g_pServices; }
void CQVSchemeServices::Install(CQVSchemeServices* services) { g_pServices = services ? services : &g_DefaultServices; }

// --- the shared key handling -----------------------------------------------------

CQVKeyScheme::CQVKeyScheme()
{
	// Looked up once per scheme, through the services installed at that moment; a later Install
	// does not refresh these pointers.
	for (int i = 0; i < kKeyCount; ++i)
		m_pKeys[i] = CQVSchemeServices::Get().FindKey(kKeyNames[i]);
}

// Reading uses up the press: AdjustView's read of a new key gives 0.5, and the command's read
// later in the same frame gives 1.0. An extra read, or another order, changes what later reads
// see.
float CQVKeyScheme::Read(int key) { return CQVSchemeServices::Get().KeyState(m_pKeys[key]); }

void CQVKeyScheme::AddForwardFromAllKeys(CUserCmd* cmd)
{
	float speed = ValueOf(m_pForwardSpeed);
	// Back and left add too, since the view has already been turned their way. Opposite keys do
	// not cancel: forward and back held at a speed of 400 give 800.
	for (int key : {kMoveRight, kMoveLeft, kForward, kBack})
		cmd->forwardMove += Read(key) * speed;
}

bool CQVKeyScheme::FaceSum(const Vector& sum, QAngle& v)
{
	// Below a length of 0.1 the sum gives no direction and v stays as it was. A lone key at weight
	// 0.05 gives 0.0025 and does not turn the view yet.
	if (sum.LengthSqr() < 0.01f)
		return false;
	VectorToAngles(sum * (1.0f / sum.Length()), v);
	return true;
}

// --- camera-relative, analog, cardinal -------------------------------------------------

void CQVKeyScheme::CameraFloorDirections(Vector directions[kKeyCount])
{
	Vector forward, right;
	AnglesToVectors(CQVSchemeServices::Get().GetCameraAngles(), &forward, &right, nullptr);
	forward = Flattened(forward);
	right = Flattened(right);
	directions[kForward] = forward;
	directions[kBack] = forward * -1.0f;
	directions[kMoveRight] = right;
	directions[kMoveLeft] = right * -1.0f;
}

Vector CQVKeyScheme::LatchKeys(const Vector directions[kKeyCount], float frameTime, float* weights)
{
	Vector sum;
	for (int i = 0; i < kKeyCount; ++i)
	{
		// Held cuts the read to a whole number, so the 0.5 of a fresh press counts as up and the
		// direction is latched in the following frame.
		if (Held(Read(i)))
		{
			// Fixed when first held: a camera cut does not turn a walk already under way.
			if (!m_bLatched[i])
			{
				m_Directions[i] = directions[i];
				m_bLatched[i] = true;
			}
			if (weights)
				weights[i] = std::min(1.0f, weights[i] + frameTime);
		}
		else
		{
			// Unlatched even while its weight is still fading, so a new press takes the camera's
			// present direction and carries on from the weight left.
			m_bLatched[i] = false;
			// A weighted key keeps its direction, so it fades out along it.
			if (weights)
				weights[i] = std::max(0.0f, weights[i] - frameTime);
			else
				m_Directions[i] = Vector(0, 0, 0);
		}
		sum += weights ? m_Directions[i] * weights[i] : m_Directions[i];
	}
	return sum;
}

void CQVKeyScheme::TurnByKeys(float frameTime, const Vector directions[kKeyCount], float* weights, bool keyPitch)
{
	CQVSchemeServices& s = CQVSchemeServices::Get();
	float speed = s.GetAngleSpeed(frameTime);
	QAngle v;
	s.GetViewAngles(v);
	FaceSum(LatchKeys(directions, frameTime, weights), v);
	if (keyPitch)
		s.AdjustPitch(speed, v);
	s.ClampAngles(v);
	s.SetViewAngles(v);
}

void CQVNormalInput::AdjustView(float frameTime)
{
	Vector directions[kKeyCount];
	CameraFloorDirections(directions);
	TurnByKeys(frameTime, directions, nullptr, true);
}

void CQVAnalogInput::AdjustView(float frameTime)
{
	Vector directions[kKeyCount];
	CameraFloorDirections(directions);
	TurnByKeys(frameTime, directions, m_flWeights, true);
}

int CQVCardinalInput::ClosestAxis(const Vector& forward)
{
	static const Vector kAxes[4] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, -1, 0)};
	int best = 0;
	float bestAngle = 0.0f;
	for (int i = 0; i < 4; ++i)
	{
		// A camera's forward is not unit length once flattened; its dot may leave [-1, 1].
		float dot = std::max(-1.0f, std::min(1.0f, DotProduct(forward, kAxes[i])));
		float angle = std::acos(dot);
		// The strict comparison keeps the earlier axis: (1, 1, 0) gives an angle of 0 to both +X
		// and +Y, and +X stays.
		if (i == 0 || angle < bestAngle)
		{
			best = i;
			bestAngle = angle;
		}
	}
	return best;
}

void CQVCardinalInput::AdjustView(float frameTime)
{
	static const Vector kAxes[4] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(-1, 0, 0), Vector(0, -1, 0)};
	Vector forward;
	AnglesToVectors(CQVSchemeServices::Get().GetCameraAngles(), &forward, nullptr, nullptr);
	forward.z = 0.0f;
	int axis = ClosestAxis(forward);
	// Move right walks along the axis before forward's, wrapping from +X to -Y.
	const Vector f = kAxes[axis];
	// Adding 3 steps back by one without a negative index: +Y at 1 gives +X at 0, and +X at 0
	// gives -Y at 3.
	const Vector r = kAxes[(axis + 3) % 4];
	const Vector directions[kKeyCount] = {f, f * -1.0f, r, r * -1.0f};
	TurnByKeys(frameTime, directions, nullptr, false);
}

// --- rotate ---------------------------------------------------------------------------------

CQVRotateInput::CQVRotateInput() { qv_rotatespeed.SetValueInt(3); }

void CQVRotateInput::AdjustView(float)
{
	CQVSchemeServices& s = CQVSchemeServices::Get();
	// The window keeps running and is not restarted by a release; whenever it passes half a
	// second, a quick turn that is armed lapses.
	m_flWindow += s.FrameTime();
	if (m_flWindow > 0.5f)
	{
		m_flWindow = 0.0f;
		m_bQuickTurnArmed = false;
	}
	QAngle v;
	s.GetViewAngles(v);
	// Degrees a frame, whatever the frame rate.
	float rate = s.RotateSpeed();
	// Raising yaw turns left. At a rate of 3 a held key gives 3 degrees, and the 0.5 read of a
	// fresh press gives 1.5.
	v.y -= Read(kMoveRight) * rate;
	v.y += Read(kMoveLeft) * rate;
	s.ClampAngles(v);
	s.SetViewAngles(v);
}

void CQVRotateInput::AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles)
{
	// The quick turn takes three steps over several frames: back held sets m_bBackHeld, its
	// release arms the turn, and back held again turns the view round. m_bTurning then blocks all
	// movement, forward included, until back is let go.
	if (Held(Read(kBack)))
	{
		if (m_bQuickTurnArmed)
		{
			viewAngles.y += 180.0f;
			m_bQuickTurnArmed = false;
			m_bTurning = true;
		}
		m_bBackHeld = true;
	}
	else
	{
		m_bTurning = false;
		if (m_bBackHeld)
			m_bQuickTurnArmed = true;
		m_bBackHeld = false;
	}
	if (m_bTurning)
		return;
	float speed = ValueOf(m_pForwardSpeed);
	cmd->forwardMove -= Read(kBack) * speed;
	cmd->forwardMove += Read(kForward) * speed;
}

// --- click-to-walk -----------------------------------------------------------------------

void CQVMouseClickInput::OnMousePressed(int)
{
	m_bWalking = true;
	m_Target = CQVSchemeServices::Get().GetCursorWorldPoint();
}

void CQVKeyScheme::PitchOnly(float frameTime)
{
	CQVSchemeServices& s = CQVSchemeServices::Get();
	float speed = s.GetAngleSpeed(frameTime);
	QAngle v;
	s.GetViewAngles(v);
	s.AdjustPitch(speed, v);
	s.ClampAngles(v);
	s.SetViewAngles(v);
}

void CQVMouseClickInput::AdjustView(float frameTime) { PitchOnly(frameTime); }

void CQVMouseClickInput::AddMoveFromKeys(CUserCmd* cmd, QAngle& viewAngles)
{
	if (!m_bWalking)
		return;
	Vector origin;
	// Without a local player there is nobody to walk.
	if (!CQVSchemeServices::Get().GetLocalPlayerOrigin(origin))
		return;
	Vector toTarget = m_Target - origin;
	QAngle facing;
	// Height is left out and only the yaw is copied below, so the pitch set by AdjustView
	// survives.
	VectorToAngles(Vector(toTarget.x, toTarget.y, 0.0f), facing);
	viewAngles.y = facing.y;
	// Distance is measured on the floor, so a target 4 units away and 100 higher counts as
	// reached. At 5 units or less the walk ends without moving.
	if (toTarget.Length2D() > 5.0f)
		cmd->forwardMove += ValueOf(m_pForwardSpeed);
	else
		m_bWalking = false;
}

// --- first person --------------------------------------------------------------------------

void CQVFPSInput::AdjustView(float frameTime) { PitchOnly(frameTime); }

void CQVFPSInput::AddMoveFromKeys(CUserCmd* cmd, QAngle&)
{
	float side = ValueOf(m_pSideSpeed);
	cmd->sideMove += Read(kMoveRight) * side;
	cmd->sideMove -= Read(kMoveLeft) * side;
	// Forward and back have speeds of their own, so holding both need not cancel: at 400 and 300
	// the result is 100.
	cmd->forwardMove += Read(kForward) * ValueOf(m_pForwardSpeed);
	cmd->forwardMove -= Read(kBack) * ValueOf(m_pBackSpeed);
}
