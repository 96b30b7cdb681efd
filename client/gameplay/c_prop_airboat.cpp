/*
 * Runs the boat between draws: every Simulate updates the headlight, offers the wake ring a new
 * point and then steps the base class. The ring filled in SampleWake is read back by DrawWake,
 * which fades each point by its expiry time. The driver's camera relies on three members kept from
 * frame to frame: DriverEntered sets them to the seated eye, and SmoothEyePosition hands them to
 * the spring. The other overrides handle the driver's command, the gun's ammunition type and an
 * extra crosshair.
 */
#include "client/gameplay/c_prop_airboat.h"

#include <cmath>
#include <cstddef>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/particles_simple.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/vehicle_eye_spring.h"
#include "client/hud/hud.h"
#include "client/view/flashlighteffect.h"
#include "platform/engine/engine_client.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/ammodef.h"

// The camera spring (frequency, damping, eye height when upright); turning the view back to the
// heading (on, seconds of idle mouse, share per command); the view's pitch and roll curves, read
// when a boat is made; and whether the water effects are drawn.
ConVar r_AirboatViewDampenFreq("r_AirboatViewDampenFreq", "7.0", 0x6100);
ConVar r_AirboatViewDampenDamp("r_AirboatViewDampenDamp", "1.0", 0x6100);
ConVar r_AirboatViewZHeight("r_AirboatViewZHeight", "0.0", 0x6100);
ConVar r_AirboatViewBlendTo("r_AirboatViewBlendTo", "1", 0x4000);
ConVar r_AirboatViewBlendToTime("r_AirboatViewBlendToTime", "1.5", 0x4000);
ConVar r_AirboatViewBlendToScale("r_AirboatViewBlendToScale", "0.03", 0x4000);
ConVar r_AirboatPitchCurveZero("r_AirboatPitchCurveZero", "25.0", 0x4000);
ConVar r_AirboatPitchCurveLinear("r_AirboatPitchCurveLinear", "60.0", 0x4000);
ConVar r_AirboatRollCurveZero("r_AirboatRollCurveZero", "90.0", 0x4000);
ConVar r_AirboatRollCurveLinear("r_AirboatRollCurveLinear", "120.0", 0x4000);
ConVar cl_draw_airboat_wake("cl_draw_airboat_wake", "1", 0x4000);

namespace
{
constexpr float kHeadlightDistance = 1000.0f;
// Has to equal the wake life DrawWake divides by: a longer life here would hold a point at full
// strength until only 0.5 s remained.
constexpr float kWakeLife = 0.5f;
// 1/32 s, so sixteen points cover about the 0.5 s a point lives, and a full ring overwrites points
// that have just about faded.
constexpr float kWakeSampleInterval = 0.03125f;
// Points closer than this to the newest are not laid.
constexpr float kWakeSpacingSq = 4.0f;
constexpr float kPlusHairReach = 100.0f;
} // namespace

EXTERN_RECV_TABLE(DT_PropVehicleDriveable);
QV_CLIENT_CLASS_IMPL(C_PropAirboat, DT_PropAirboat, CPropAirboat);
RECV_TABLE_BEGIN(C_PropAirboat, DT_PropAirboat)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_PropVehicleDriveable)),
	RecvPropInt(RECV_MEMBER(m_bHeadlightIsOn)), RecvPropInt(RECV_MEMBER(m_nAmmoCount)),
	RecvPropInt(RECV_MEMBER(m_nExactWaterLevel)), RecvPropInt(RECV_MEMBER(m_nWaterLevel)),
	RecvPropVector(RECV_MEMBER(m_vecPhysVelocity)),
RECV_TABLE_END()

C_PropAirboat::C_PropAirboat()
{
	ViewSmoothingData_t& view = m_ViewSmoothingData;
	view.flPitchDeadZone = r_AirboatPitchCurveZero.GetFloat();
	view.flPitchFullFollow = r_AirboatPitchCurveLinear.GetFloat();
	view.flRollDeadZone = r_AirboatRollCurveZero.GetFloat();
	view.flRollFullFollow = r_AirboatRollCurveLinear.GetFloat();
	for (ViewHoldData* hold : {&view.pitchHold, &view.rollHold})
	{
		hold->flHoldTime = 1.5f;
		hold->flReleaseBlendTime = 1.0f;
	}
}

// Defined here because the header only forward-declares CHeadlightEffect, and the unique_ptr needs
// the complete type to delete it.
C_PropAirboat::~C_PropAirboat() = default;

_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

datadesc_t* C_PropAirboat::GetDataDescMap()
{
	// Static because the map keeps a pointer to this array after the call returns. Only the eye
	// spring's vectors are listed; the wake ring, headlight and splash clock are not.
	static fielddesc_t fields[] = {
		DESC_FIELD(C_PropAirboat, FIELD_POSITION_VECTOR, m_vecLastEyePos, FDESC_SAVE),
		DESC_FIELD(C_PropAirboat, FIELD_POSITION_VECTOR, m_vecLastEyeTarget, FDESC_SAVE),
		DESC_FIELD(C_PropAirboat, FIELD_VECTOR, m_vecEyeSpeed, FDESC_SAVE),
		DESC_FIELD(C_PropAirboat, FIELD_VECTOR, m_vecTargetSpeed, FDESC_SAVE),
	};
	static datadesc_t map = {fields,
							 static_cast<int32_t>(sizeof(fields) / sizeof(fields[0])),
							 "C_PropAirboat",
							 C_PropVehicleDriveable::GetDataDescMap(),
							 0,
							 0,
							 0};
	return &map;
}

_Pragma("GCC diagnostic pop")

bool C_PropAirboat::Simulate()
{
	UpdateHeadlight();
	SampleWake(ClientCurTime(), ClientFrameTime());
	return C_PropVehicleDriveable::Simulate();
}

void C_PropAirboat::UpdateHeadlight()
{
	if (!m_bHeadlightIsOn)
	{
		// Switching off destroys the effect, so the next lit frame builds a new one and calls
		// TurnOn once for it.
		m_pHeadlightEffect.reset();
		return;
	}
	if (!m_pHeadlightEffect)
	{
		m_pHeadlightEffect.reset(new CHeadlightEffect);
		m_pHeadlightEffect->TurnOn();
	}
	const int attachment = LookupAttachment("vehicle_headlight");
	Vector origin;
	QAngle angles;
	if (attachment <= 0 || !GetAttachment(attachment, origin, angles))
		return;
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	m_pHeadlightEffect->UpdateLight(origin, forward, right, up, kHeadlightDistance);
}

void C_PropAirboat::SampleWake(float now, float frameTime)
{
	if (frameTime <= 0.0f || now < m_flNextWakeSample)
		return;
	Vector point = GetRenderOrigin();
	// The networked water level replaces the model's height, so bobbing alone lays nothing. A
	// resting boat measures exactly 2 below its newest point, 4 when squared, which the strict
	// comparison rejects; if the water drops from 10 to 9 the distance is 3 and a point is laid.
	point.z = static_cast<float>(m_nExactWaterLevel);
	const AirboatWakePoint* newest = m_nWakeCount > 0 ? &WakePoint(m_nWakeCount - 1) : nullptr;
	// Measured from the newest point as laid, 2 above the water the sample is taken at.
	if (!newest || (point - newest->pos).LengthSqr() > kWakeSpacingSq)
	{
		const float texCoord = newest ? std::fmod(newest->flTexCoord + (point - newest->pos).Length(), 1.0f) : 0.0f;
		if (m_nWakeCount == kMaxWakePoints)
		{
			// Dropping the oldest frees the slot the new point takes: a full ring with head 3
			// becomes head 4 and count 15, and (4 + 15) % 16 is 3 again.
			m_nWakeHead = (m_nWakeHead + 1) % kMaxWakePoints;
			--m_nWakeCount;
		}
		AirboatWakePoint& added = m_WakePoints[(m_nWakeHead + m_nWakeCount) % kMaxWakePoints];
		++m_nWakeCount;
		added.pos = Vector(point.x, point.y, point.z + 2.0f);
		added.flExpireTime = now + kWakeLife;
		added.flWidthJitter = Helper_RandomFloat(-16.0f, 16.0f);
		added.flTexCoord = texCoord;
	}
	// Set even when no point was laid, and counted from now, so a long frame yields one sample and
	// no catching up.
	m_flNextWakeSample = now + kWakeSampleInterval;
}

InterpVarMap* C_PropAirboat::GetVarMapping()
{
	if (!m_AirboatVarMap.m_bInitialized)
	{
		m_AirboatVarMap.m_bInitialized = true;
		m_AirboatVarMap.m_pBaseClassVarMapping = C_PropVehicleDriveable::GetVarMapping();
	}
	return &m_AirboatVarMap;
}

int C_PropAirboat::StepSplashClock(float frameTime, float interval, float& timeLeft)
{
	int emitted = 0;
	float t = frameTime;
	// With 0.00667 s left, a 0.05 s frame at 1/60 s emits three and carries 0.00667 s over.
	// Because the test is >=, a clock at 0 emits at once even for a zero frame.
	while (t >= timeLeft)
	{
		t -= timeLeft;
		timeLeft = interval;
		++emitted;
		if (interval <= 0.0f)
			break; // a clock of no interval emits once, never forever
	}
	timeLeft -= t;
	return emitted;
}

void C_PropAirboat::DriverEntered(C_BasePlayer*)
{
	QAngle angles;
	// Starting the spring at the seated eye with no speed keeps it from swinging in from wherever
	// it was last left.
	GetDriverEyes(m_vecLastEyePos, angles);
	m_vecLastEyeTarget = m_vecLastEyePos;
	m_vecEyeSpeed = Vector(0.0f, 0.0f, 0.0f);
}

void C_PropAirboat::SmoothEyePosition(Vector& eyeOrigin, QAngle& eyeAngles)
{
	EyeSpringSettings settings;
	settings.frequency = r_AirboatViewDampenFreq.GetFloat();
	settings.damping = r_AirboatViewDampenDamp.GetFloat();
	settings.upHeight = r_AirboatViewZHeight.GetFloat();
	DampenVehicleEye(eyeOrigin, eyeAngles, ClientFrameTime(), m_vecLastEyePos, m_vecLastEyeTarget, m_vecEyeSpeed, settings);
}

void C_PropAirboat::AdjustCommandView(int role, CUserCmd* cmd)
{
	// A null command skips the turn but still reaches the base class; otherwise the base class
	// gets the command after the turn.
	if (cmd && r_AirboatViewBlendTo.GetInt())
		TurnViewBackToSeat(this, *cmd, m_flThrottle, ClientFrameTime(), r_AirboatViewBlendToTime.GetFloat(),
						   r_AirboatViewBlendToScale.GetFloat(), m_flViewIdleTime);
	C_PropVehicleDriveable::AdjustCommandView(role, cmd);
}

int C_PropAirboat::VehicleAmmoType()
{
	if (m_nAmmoCount < 0)
		return -1;
	return GetAmmoDef()->Index("AirboatGun");
}

void C_PropAirboat::DrawVehicleHud()
{
	C_PropVehicleDriveable::DrawVehicleHud();
	CHudTexture* icon = gHUD.GetIcon("plushair");
	if (!icon)
		return;
	// A crosshair 100 units ahead of the bow, level with the water.
	Vector origin;
	QAngle heading;
	GetDriverEyes(origin, heading);
	// Clearing pitch and roll keeps the aim point at eye height however the eyes are tilted: a yaw
	// of 90 puts it 100 units along +y.
	heading.x = 0.0f;
	heading.z = 0.0f;
	Vector forward;
	AnglesToVectors(heading, &forward, nullptr, nullptr);
	DrawCrosshairIcon(icon, origin + forward * kPlusHairReach, gHUD.m_clrNormal);
}
