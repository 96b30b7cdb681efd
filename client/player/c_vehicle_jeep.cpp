#include "client/player/c_vehicle_jeep.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/particles_simple.h"
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/flashlighteffect.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "shared/effects/effect_data.h"
#include "shared/entry/usercmd.h"

ConVar r_JeepFOV("r_JeepFOV", "90", 0x4000, "Field of view of the jeep's driver");
ConVar r_JeepViewBlendTo("r_JeepViewBlendTo", "1", 0x4000, "Turn the jeep driver's view back to the road");
ConVar r_JeepViewBlendToScale("r_JeepViewBlendToScale", "0.03", 0x4000,
							  "Share of the way back to the road the view goes per command");
ConVar r_JeepViewBlendToTime("r_JeepViewBlendToTime", "1.5", 0x4000,
							 "Seconds the mouse must rest before the view goes back to the road");
ConVar r_JeepViewDampenFreq("r_JeepViewDampenFreq", "7.0", 0x6100, "Spring frequency of the jeep's eye damper");
ConVar r_JeepViewDampenDamp("r_JeepViewDampenDamp", "1.0", 0x6100, "Damping ratio of the jeep's eye damper");
ConVar r_JeepViewZHeight("r_JeepViewZHeight", "10.0", 0x6100, "Extra eye height along the jeep's up direction");

namespace
{
// The damper clamps its error to this many units; a jump beyond it by more than kJump resets it.
constexpr float kMaxError = 12.0f;
constexpr float kJump = 40.0f;
constexpr float kHeadlightDistance = 1000.0f;

float FrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }
float Now() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
} // namespace

EXTERN_RECV_TABLE(DT_PropVehicleDriveable);
QV_CLIENT_CLASS_IMPL(C_PropJeep, DT_PropJeep, CPropJeep);
RECV_TABLE_BEGIN(C_PropJeep, DT_PropJeep)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_PropVehicleDriveable)),
	RecvPropInt(RECV_MEMBER(m_bHeadlightIsOn)),
RECV_TABLE_END()

QV_CLIENT_EFFECT("WheelDust", WheelDustCallback);

C_PropJeep::C_PropJeep() { m_flVehicleFOV = r_JeepFOV.GetFloat(); }

C_PropJeep::~C_PropJeep() = default;

bool C_PropJeep::Simulate()
{
	UpdateHeadlight();
	return C_PropVehicleDriveable::Simulate();
}

void C_PropJeep::UpdateHeadlight()
{
	if (!m_bHeadlightIsOn)
	{
		if (m_pHeadlight)
		{
			m_pHeadlight.reset();
			DevMsg(2, "client: jeep %d headlight off\n", entindex());
		}
		return;
	}
	if (!m_pHeadlight)
	{
		m_pHeadlight.reset(new CHeadlightEffect);
		m_pHeadlight->TurnOn();
		DevMsg(2, "client: jeep %d headlight on\n", entindex());
	}
	const int attachment = LookupAttachment("headlight");
	Vector origin;
	QAngle angles;
	if (attachment <= 0 || !GetAttachment(attachment, origin, angles))
		return;
	Vector forward, right, up;
	AnglesToVectors(angles, &forward, &right, &up);
	m_pHeadlight->UpdateLight(origin, forward, right, up, kHeadlightDistance);
}

void C_PropJeep::DampenEye(Vector& eye, const QAngle& eyeAngles, float dt, Vector& smoothPos, Vector& rawPos,
						   Vector& smoothSpeed)
{
	if (dt < 0.000001f)
	{
		eye = smoothPos;
	}
	else
	{
		const Vector predicted = smoothPos + smoothSpeed * dt;
		const Vector targetSpeed = (eye - rawPos) * (1.0f / dt);
		rawPos = eye;
		if (targetSpeed.Length() > 0.0f)
		{
			Vector speedError = targetSpeed - smoothSpeed;
			Vector posError = eye - predicted;
			Vector forward;
			AnglesToVectors(eyeAngles, &forward, nullptr, nullptr);
			const float f = r_JeepViewDampenFreq.GetFloat();
			const float z = r_JeepViewDampenDamp.GetFloat();
			const float k0 = 9.0f * f * f;
			const float k1 = 4.5f * f * z + 9.0f * f * f * dt;
			const float ks = k0 / (1.0f + dt * k1);
			const float kd = k1 / (1.0f + dt * k1);
			const float d = posError.Length();
			if (d > kMaxError)
			{
				if (d - kMaxError > kJump)
				{
					// The eye jumped (a teleport, a respawn): follow it at once.
					smoothPos = eye;
					smoothSpeed = targetSpeed;
				}
				else
				{
					const float clamp = kMaxError / d;
					posError *= clamp;
					speedError *= clamp;
					eye -= forward * DotProduct(forward, posError);
					smoothPos = eye;
					smoothSpeed += (posError * ks + speedError * kd) * dt;
				}
			}
			else
			{
				smoothSpeed += (posError * ks + speedError * kd) * dt;
				smoothPos = predicted;
				eye -= forward * DotProduct(forward, posError);
			}
		}
	}
	// The eye sits a little higher along the jeep's up, never lower.
	Vector up;
	AnglesToVectors(eyeAngles, nullptr, nullptr, &up);
	eye.z += std::max(up.z, 0.0f) * r_JeepViewZHeight.GetFloat();
}

void C_PropJeep::SmoothEyePosition(Vector& eyeOrigin, QAngle& eyeAngles)
{
	const Vector raw = eyeOrigin;
	DampenEye(eyeOrigin, eyeAngles, FrameTime(), m_vecSmoothEyePos, m_vecRawEyePos, m_vecSmoothEyeSpeed);
	if (Now() >= m_flNextEyeReport)
	{
		m_flNextEyeReport = Now() + 1.0f;
		DevMsg(2, "client: jeep %d eye raw (%.1f %.1f %.1f) smoothed (%.1f %.1f %.1f)\n", entindex(),
			   static_cast<double>(raw.x), static_cast<double>(raw.y), static_cast<double>(raw.z),
			   static_cast<double>(eyeOrigin.x), static_cast<double>(eyeOrigin.y), static_cast<double>(eyeOrigin.z));
	}
}

void C_PropJeep::ResetEyeSmoothing()
{
	Vector eyes;
	QAngle angles;
	GetDriverEyes(eyes, angles);
	m_vecSmoothEyePos = eyes;
	m_vecRawEyePos = eyes;
	m_vecSmoothEyeSpeed = Vector(0.0f, 0.0f, 0.0f);
}

void C_PropJeep::AdjustCommandView(int role, CUserCmd* cmd)
{
	if (r_JeepViewBlendTo.GetInt() && cmd)
	{
		// Any touch of the mouse, or a jeep standing still, starts the wait again.
		if (cmd->mouseDx != 0 || cmd->mouseDy != 0 || std::fabs(m_flThrottle) < 0.01f)
			m_flViewRestTime = 0.0f;
		else
			m_flViewRestTime += FrameTime();
		const bool returning = m_flViewRestTime > r_JeepViewBlendToTime.GetFloat();
		Vector origin;
		QAngle eyes;
		if (returning)
		{
			GetDriverEyes(origin, eyes);
			QAngle blended;
			InterpolateAnglesSlerp(cmd->viewAngles, eyes, r_JeepViewBlendToScale.GetFloat(), blended);
			cmd->viewAngles = blended;
		}
		if (returning && !m_bViewReturning)
			DevMsg(2, "client: jeep %d view returns toward the driver's eyes (%.1f %.1f %.1f)\n", entindex(),
				   static_cast<double>(eyes.x), static_cast<double>(eyes.y), static_cast<double>(eyes.z));
		else if (!returning && m_bViewReturning)
			DevMsg(2, "client: jeep %d view held\n", entindex());
		m_bViewReturning = returning;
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
	float light[3] = {1.0f, 1.0f, 1.0f};
	if (engine)
		engine->GetLightForPoint(centre, true, light);
	const PMaterialHandle look = emitter->GetPMaterial("particle/particle_smokegrenade");
	SimpleParticle* p = static_cast<SimpleParticle*>(emitter->AddParticle(
		sizeof(SimpleParticle), look, centre + FX_RandomVector(-16.0f * scale, 16.0f * scale)));
	if (!p)
		return;
	p->m_flLifetime = 0.0f;
	p->m_flDieTime = Helper_RandomFloat(0.25f, 0.5f);
	Vector velocity = FX_RandomVector(-1.0f, 1.0f);
	NormalizeVector(velocity);
	velocity.z += Helper_RandomFloat(16.0f, 32.0f) * (scale * 2.0f);
	p->m_vecVelocity = velocity;
	const float grey = static_cast<float>(Helper_RandomInt(100, 150));
	p->m_uchColor[0] = ParticleByte(grey * light[0] + 16.0f);
	p->m_uchColor[1] = ParticleByte(grey * light[1] + 8.0f);
	p->m_uchColor[2] = ParticleByte(grey * light[2]);
	p->m_uchStartAlpha = ParticleByte(static_cast<float>(Helper_RandomInt(static_cast<int>(64 * scale),
																		 static_cast<int>(128 * scale))));
	p->m_uchEndAlpha = 0;
	p->m_uchStartSize = ParticleByte(static_cast<float>(Helper_RandomInt(16, 24)) * scale);
	p->m_uchEndSize = ParticleByte(static_cast<float>(Helper_RandomInt(32, 48)) * scale);
	p->m_flRoll = Helper_RandomFloat(0.0f, 360.0f);
	p->m_flRollDelta = Helper_RandomFloat(-2.0f, 2.0f);
	p->m_iFlags = 0;
}
