/*
 * Runs the client's side of the jeep and draws the dust its wheels raise. Simulate makes the
 * headlight match the networked switch, SmoothEyePosition passes the driver's eye through a
 * spring, and AdjustCommandView turns an idle view back to the road. The spring's position and
 * speed and the mouse rest time live in the jeep between calls, so each step builds on the last
 * until ResetEyeSmoothing restarts the spring. The dust callback stands apart and uses only the
 * effect data it is given.
 */
#include "client/player/c_vehicle_jeep.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/entry/client_clock.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/vehicle_eye_spring.h"
#include "client/view/flashlighteffect.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "shared/effects/effect_data.h"
#include "shared/entry/usercmd.h"

ConVar r_JeepFOV("r_JeepFOV", "90", 0x4000, "Field of view of the jeep's driver");
ConVar r_JeepViewBlendTo("r_JeepViewBlendTo", "1", 0x4000, "Turn the jeep driver's view back to the road");
// The share applies to the angle still left, so the turn slows as it nears the road: 90 degrees
// off, the first command turns about 2.7 degrees. Being per command, the pace depends on the
// command rate.
ConVar r_JeepViewBlendToScale("r_JeepViewBlendToScale", "0.03", 0x4000,
							  "Share of the way back to the road the view goes per command");
ConVar r_JeepViewBlendToTime("r_JeepViewBlendToTime", "1.5", 0x4000,
							 "Seconds the mouse must rest before the view goes back to the road");
ConVar r_JeepViewDampenFreq("r_JeepViewDampenFreq", "7.0", 0x6100, "Spring frequency of the jeep's eye damper");
ConVar r_JeepViewDampenDamp("r_JeepViewDampenDamp", "1.0", 0x6100, "Damping ratio of the jeep's eye damper");
ConVar r_JeepViewZHeight("r_JeepViewZHeight", "10.0", 0x6100, "Extra eye height along the jeep's up direction");

namespace
{
constexpr float kHeadlightDistance = 1000.0f;
} // namespace

EXTERN_RECV_TABLE(DT_PropVehicleDriveable);
QV_CLIENT_CLASS_IMPL(C_PropJeep, DT_PropJeep, CPropJeep);
RECV_TABLE_BEGIN(C_PropJeep, DT_PropJeep)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_PropVehicleDriveable)),
	RecvPropInt(RECV_MEMBER(m_bHeadlightIsOn)),
RECV_TABLE_END()

QV_CLIENT_EFFECT("WheelDust", WheelDustCallback);

C_PropJeep::C_PropJeep()
{
	// The seat's view writes the vehicle's field of view each frame from the smoothing record.
	m_flVehicleFOV = r_JeepFOV.GetFloat();
	// Seeding the record too keeps the first frame from replacing the field of view with another
	// value.
	m_ViewSmoothingData.flViewFOV = m_flVehicleFOV;
}

C_PropJeep::~C_PropJeep() = default;

InterpVarMap* C_PropJeep::GetVarMapping()
{
	if (!m_JeepVarMap.m_bInitialized)
	{
		m_JeepVarMap.m_bInitialized = true;
		// The qualified call reaches the base's list; an unqualified one would call this override
		// again. The flag above makes the link a one-time step.
		m_JeepVarMap.m_pBaseClassVarMapping = C_PropVehicleDriveable::GetVarMapping();
	}
	return &m_JeepVarMap;
}

bool C_PropJeep::Simulate()
{
	UpdateHeadlight();
	return C_PropVehicleDriveable::Simulate();
}

void C_PropJeep::UpdateHeadlight()
{
	if (!m_bHeadlightIsOn)
	{
		// Destroying the effect is what puts the light out; with no effect held this does nothing.
		m_pHeadlight.reset();
		return;
	}
	// Only the first frame after switching on creates the effect; later frames just move it.
	if (!m_pHeadlight)
	{
		m_pHeadlight.reset(new CHeadlightEffect);
		m_pHeadlight->TurnOn();
	}
	const int attachment = LookupAttachment("headlight");
	Vector origin;
	QAngle angles;
	// Without a usable attachment the effect is kept but not moved this frame.
	if (attachment <= 0 || !GetAttachment(attachment, origin, angles))
		return;
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	m_pHeadlight->UpdateLight(origin, forward, right, up, kHeadlightDistance);
}

void C_PropJeep::DampenEye(Vector& eye, const QAngle& eyeAngles, float dt, Vector& smoothPos, Vector& rawPos,
						   Vector& smoothSpeed)
{
	// The settings are read at each step, so a changed variable acts on the next one. With the
	// defaults, a level jeep facing +x and all state at zero, an eye at (50, 0, 0) has its lag
	// held to 12 and comes out at (38, 0, 10).
	EyeSpringSettings settings;
	settings.frequency = r_JeepViewDampenFreq.GetFloat();
	settings.damping = r_JeepViewDampenDamp.GetFloat();
	settings.upHeight = r_JeepViewZHeight.GetFloat();
	DampenVehicleEye(eye, eyeAngles, dt, smoothPos, rawPos, smoothSpeed, settings);
}

void C_PropJeep::SmoothEyePosition(Vector& eyeOrigin, QAngle& eyeAngles)
{
	DampenEye(eyeOrigin, eyeAngles, ClientFrameTime(), m_vecSmoothEyePos, m_vecRawEyePos, m_vecSmoothEyeSpeed);
}

void C_PropJeep::ResetEyeSmoothing()
{
	Vector eyes;
	QAngle angles;
	GetDriverEyes(eyes, angles);
	// Smoothed and raw positions must start equal and the speed at zero, or the next step would
	// take leftovers from earlier for motion.
	m_vecSmoothEyePos = eyes;
	m_vecRawEyePos = eyes;
	m_vecSmoothEyeSpeed = Vector(0.0f, 0.0f, 0.0f);
}

void C_PropJeep::AdjustCommandView(int role, CUserCmd* cmd)
{
	// A null command skips only the turn; the base class is still called below.
	if (r_JeepViewBlendTo.GetInt() && cmd)
	{
		// m_flViewRestTime carries the rest time from one command to the next. At 0.25 s per
		// command, six resting commands make exactly 1.5 s and the seventh is the first to turn
		// the view.
		TurnViewBackToSeat(this, *cmd, m_flThrottle, ClientFrameTime(), r_JeepViewBlendToTime.GetFloat(),
						   r_JeepViewBlendToScale.GetFloat(), m_flViewRestTime);
	}
	C_PropVehicleDriveable::AdjustCommandView(role, cmd);
}

void WheelDustCallback(const CEffectData& data)
{
	const Vector origin = data.m_vOrigin;
	const Vector normal = data.m_vNormal;
	const float scale = data.m_flScale;
	CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("dust");
	emitter->SetSortOrigin(origin);
	emitter->SetNearClip(32.0f, 64.0f);

	const Vector centre = origin + normal * scale;
	// Full white stands in when there is no engine to ask, leaving the grey below undimmed.
	float light[3] = {1.0f, 1.0f, 1.0f};
	if (engine)
		engine->GetLightForPoint(centre, true, light);
	const PMaterialHandle look = emitter->GetPMaterial("particle/particle_smokegrenade");
	// Every draw of the puff comes from the engine's stream, one at a time in this order.
	Vector offset;
	offset.x = Helper_RandomFloat(-16.0f * scale, 16.0f * scale);
	offset.y = Helper_RandomFloat(-16.0f * scale, 16.0f * scale);
	offset.z = Helper_RandomFloat(-16.0f * scale, 16.0f * scale);
	SimpleParticle* p =
		static_cast<SimpleParticle*>(emitter->AddParticle(sizeof(SimpleParticle), look, centre + offset));
	// The emitter may give no particle, and then there is nothing to fill in.
	if (!p)
		return;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
	Vector velocity;
	velocity.x = Helper_RandomFloat(-1.0f, 1.0f);
	velocity.y = Helper_RandomFloat(-1.0f, 1.0f);
	velocity.z = Helper_RandomFloat(-1.0f, 1.0f);
	// Normalised before the rise is added, so the drift has length 1 and the climb dominates: at
	// scale 1 it adds 32 to 64 units per second upward.
	NormalizeVector(velocity);
	velocity.z += Helper_RandomFloat(16.0f, 32.0f) * (scale * 2.0f);
	p->m_vecVelocity = velocity;
	// One grey serves all three channels, and the added 16 and 8 warm it: a grey of 100 in full
	// light gives 116, 108, 100.
	const float grey = static_cast<float>(Helper_RandomInt(100, 150));
	p->m_uchColor[0] = ParticleByte(grey * light[0] + 16.0f);
	p->m_uchColor[1] = ParticleByte(grey * light[1] + 8.0f);
	p->m_uchColor[2] = ParticleByte(grey * light[2]);
	// The casts drop fractions from the bounds, so a scale of 0.3 draws from 19 to 38.
	p->m_uchStartAlpha = ParticleByte(static_cast<float>(Helper_RandomInt(static_cast<int>(64 * scale),
																		 static_cast<int>(128 * scale))));
	p->m_uchEndAlpha = 0;
	// The smallest end size, 32, exceeds the largest start size, 24, before both are scaled, so
	// the puff spreads while it fades out.
	p->m_uchStartSize = ParticleByte(static_cast<float>(Helper_RandomInt(16, 24)) * scale);
	p->m_uchEndSize = ParticleByte(static_cast<float>(Helper_RandomInt(32, 48)) * scale);
	p->m_flRoll = Helper_RandomFloat(0.0f, 360.0f);
	p->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
	p->m_iFlags = 0;
}
