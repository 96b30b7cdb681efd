// The crane's cab, arm and magnet as its NPC driver works them.
#include "server/vehicles/vehicle_crane.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"
#include "server/vehicles/vehicle_base.h"

namespace
{
float Now() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }

constexpr int kButtonForward = 0x8;
constexpr int kButtonBack = 0x10;
constexpr int kButtonLeft = 0x200;
constexpr int kButtonRight = 0x400;
constexpr int kButtonAttack2 = 0x800;
constexpr int kMaxGrabCandidates = 64;

// The crane's server vehicle: the buttons an NPC presses, read by the crane each think.
class CCraneServerVehicle : public CBaseServerVehicle
{
public:
	void NPC_SecondaryFire() override { m_nNPCButtons |= kButtonAttack2; }
	int TakeButtons()
	{
		const int buttons = m_nNPCButtons;
		m_nNPCButtons &= ~kButtonAttack2;
		return buttons;
	}
};
} // namespace

DATA_BEGIN(CPropCraneStandIn)
DATA_FIELD(m_flTurn, FIELD_FLOAT)
DATA_FIELD(m_flExtensionRate, FIELD_FLOAT)
DATA_KEYFIELD(m_flMaxTurnSpeed, FIELD_FLOAT, "maxturnspeed")
DATA_KEYFIELD(m_flExtension, FIELD_FLOAT, "armlength")
DATA_FIELD(m_bDropping, FIELD_BOOLEAN)
DATA_FIELD(m_bMagnetOn, FIELD_BOOLEAN)
DATA_FIELD(m_flDropStarted, FIELD_TIME)
DATA_FIELD(m_hHeld, FIELD_EHANDLE)
DATA_END()

QV_ENTITY_FACTORY(prop_vehicle_crane, CPropCraneStandIn);

CPropCraneStandIn::CPropCraneStandIn() = default;
CPropCraneStandIn::~CPropCraneStandIn() { delete m_pServerVehicle; }

IServerVehicle* CPropCraneStandIn::GetServerVehicle()
{
	if (!m_pServerVehicle)
	{
		m_pServerVehicle = new CCraneServerVehicle();
		m_pServerVehicle->SetVehicle(this);
	}
	return m_pServerVehicle;
}

void CPropCraneStandIn::Spawn()
{
	SetSolid(SHAPE_NONE);
	SetMoveType(MOVETYPE_NONE);
	m_flExtension = std::clamp(m_flExtension, kMinArm, kMaxArm);
	GetServerVehicle();
	SetNextThink(Now() + kThinkInterval);
}

Vector CPropCraneStandIn::GetCraneTipPosition() const
{
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	forward.z = 0.0f;
	NormalizeVector(forward);
	return GetAbsOrigin() + forward * m_flExtension + Vector(0, 0, kTipHeight);
}

Vector CPropCraneStandIn::GetMagnetPosition() const
{
	Vector tip = GetCraneTipPosition();
	if (m_bDropping)
	{
		// Down to the ground in the first half of the drop, back up in the second.
		const float phase = std::clamp((Now() - m_flDropStarted) / kDropTime, 0.0f, 1.0f);
		const float depth = 1.0f - std::fabs(2.0f * phase - 1.0f);
		tip.z -= (kTipHeight - 16.0f) * depth;
	}
	return tip;
}

float CPropCraneStandIn::GetTotalMassAttached() const
{
	CBaseEntity* held = m_hHeld.Get();
	IPhysicsObject* body = held ? held->VPhysicsGetObject() : nullptr;
	return body ? body->GetMass() : 0.0f;
}

void CPropCraneStandIn::AttachToMagnet(CBaseEntity* object)
{
	m_hHeld = object;
	m_bMagnetOn = true;
}

void CPropCraneStandIn::TurnMagnetOff()
{
	m_hHeld = nullptr;
	m_bMagnetOn = false;
}

void CPropCraneStandIn::GrabUnderMagnet()
{
	const Vector magnet = GetMagnetPosition();
	CBaseEntity* list[kMaxGrabCandidates];
	const Vector reach(kGrabRadius, kGrabRadius, kGrabRadius);
	const int count = UTIL_EntitiesInBox(list, kMaxGrabCandidates, magnet - reach, magnet + reach, 0);
	CBaseEntity* best = nullptr;
	float bestMass = 0.0f;
	for (int i = 0; i < count; ++i)
	{
		IPhysicsObject* body = list[i]->VPhysicsGetObject();
		if (!body || list[i] == this || list[i]->GetMoveType() != MOVETYPE_VPHYSICS)
			continue;
		if (body->GetMass() > bestMass)
		{
			best = list[i];
			bestMass = body->GetMass();
		}
	}
	if (best)
		AttachToMagnet(best);
}

void CPropCraneStandIn::Think()
{
	const float dt = kThinkInterval;
	SetNextThink(Now() + dt);
	auto* vehicle = static_cast<CCraneServerVehicle*>(GetServerVehicle());
	const int buttons = vehicle->TakeButtons();
	const Vector before = GetMagnetPosition();

	// A non-zero steering value is the cab's yaw rate.
	m_flTurn = (buttons & (kButtonLeft | kButtonRight)) ? vehicle->GetTurnDegrees() : 0.0f;
	m_flTurn = std::clamp(m_flTurn, -m_flMaxTurnSpeed, m_flMaxTurnSpeed);
	QAngle angles = GetAbsAngles();
	angles.y = AngleNormalize(angles.y + m_flTurn * dt);
	SetAbsAngles(angles);

	// The arm speeds up gently toward the rate the throttle asks for and coasts to a
	// stop without throttle (faster than it speeds up), never jumping across zero.
	const float wanted = (buttons & kButtonForward) ? kMaxExtensionRate : (buttons & kButtonBack) ? -kMaxExtensionRate : 0.0f;
	const bool speedingUp = m_flExtensionRate == 0.0f || (wanted * m_flExtensionRate > 0.0f &&
														   std::fabs(wanted) > std::fabs(m_flExtensionRate));
	const float step = speedingUp ? kExtensionRamp : kExtensionCoast;
	const float next = m_flExtensionRate + std::clamp(wanted - m_flExtensionRate, -step, step);
	m_flExtensionRate = (next * m_flExtensionRate < 0.0f) ? 0.0f : next;
	m_flExtension = std::clamp(m_flExtension + m_flExtensionRate * kArmSpeed * dt, kMinArm, kMaxArm);
	if (m_flExtension == kMinArm || m_flExtension == kMaxArm)
		m_flExtensionRate = 0.0f;

	if ((buttons & kButtonAttack2) && !m_bDropping)
	{
		m_bDropping = true;
		m_bMagnetOn = true;
		m_flDropStarted = Now();
	}
	if (m_bDropping)
	{
		const float phase = (Now() - m_flDropStarted) / kDropTime;
		if (!m_hHeld.Get() && phase >= 0.5f)
			GrabUnderMagnet();
		if (phase >= 1.0f)
			m_bDropping = false;
	}

	const Vector after = GetMagnetPosition();
	m_vecMagnetVelocity = (after - before) / dt;
	if (CBaseEntity* held = m_hHeld.Get())
	{
		const Vector hang = after - Vector(0, 0, 32);
		const Vector still(0, 0, 0);
		held->Teleport(&hang, nullptr, &still);
	}
}
