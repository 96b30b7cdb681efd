// Players' shadows: the reduced physics moves a player's shadow object toward
// where the game put the player, as any shadow, and counts the steps between
// the game's questions.
#include <algorithm>
#include <cmath>

#include "platform/brodel0/dbg.h"
#include "platform/host/world/host_physics.h"
#include "platform/host/world/host_worldmath.h"

CHostPlayerController::CHostPlayerController(CHostPhysicsEnvironment& environment, IPhysicsObject* object)
	: m_environment(environment)
{
	SetObject(object);
}

void CHostPlayerController::SetObject(IPhysicsObject* object)
{
	m_object = object;
	// A player's shadow follows the player and never turns.
	if (m_object)
		m_object->SetShadow(0.0f, 0.0f, true, false);
}

void CHostPlayerController::Update(const Vector& position, const Vector& velocity, float secondsToArrival,
								   bool onground, IPhysicsObject* ground)
{
	if (!m_object || !IsFiniteVector(position) || !IsFiniteVector(velocity))
		return;
	// The game may hold the shadow: it then keeps going where it was sent before.
	if (m_handler && !m_handler->ShouldMoveTo(m_object, position))
		return;
	m_velocity = velocity;
	m_onground = onground;
	m_ground = ground;
	QAngle angles;
	m_object->GetPosition(nullptr, &angles);
	m_object->UpdateShadow(position, angles, false, secondsToArrival);
}

int CHostPlayerController::GetShadowPosition(Vector* position, QAngle* angles)
{
	if (m_object)
		m_object->GetPosition(position, angles);
	const int steps = m_steps;
	m_steps = 0;
	return steps;
}

void CHostPlayerController::GetShadowVelocity(Vector* velocity)
{
	if (!velocity)
		return;
	if (m_object)
		m_object->GetVelocity(velocity, nullptr);
	else
		velocity->Init();
}

void CHostPlayerController::StepUp(float height)
{
	if (!m_object || !std::isfinite(height))
		return;
	Vector position;
	QAngle angles;
	m_object->GetPosition(&position, &angles);
	position.z += height;
	m_object->SetPosition(position, angles, true);
	// Where the shadow is going rises with it.
	Vector target;
	QAngle targetAngles;
	if (m_object->GetShadowPosition(&target, &targetAngles))
		m_object->UpdateShadow(target + Vector(0, 0, height), targetAngles, false, 0.0f);
}

bool CHostPlayerController::IsInContact()
{
	const CHostPhysicsObject* object = m_environment.Find(m_object);
	if (!object)
		return false;
	return std::any_of(object->Contacts().begin(), object->Contacts().end(),
					   [](const CHostPhysicsObject::Contact& c) { return c.other && c.other->IsMoveable(); });
}

IPhysicsPlayerController* CHostPhysicsEnvironment::CreatePlayerController(IPhysicsObject* object)
{
	if (object && !Find(object))
	{
		Warning("CreatePlayerController: not an object of this environment\n");
		return nullptr;
	}
	m_playerControllers.push_back(std::make_unique<CHostPlayerController>(*this, object));
	return m_playerControllers.back().get();
}

void CHostPhysicsEnvironment::DestroyPlayerController(IPhysicsPlayerController* controller)
{
	auto it = std::find_if(m_playerControllers.begin(), m_playerControllers.end(),
						   [controller](const auto& c) { return c.get() == controller; });
	if (it == m_playerControllers.end())
	{
		if (controller)
			Warning("DestroyPlayerController: not a controller of this environment\n");
		return;
	}
	m_playerControllers.erase(it);
}
