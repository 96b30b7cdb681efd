/*
 * Clips a wanted velocity against the object's present contacts and hands the result to the caller
 * without moving the object; only the stop helper writes to the object itself.
 */
#include "server/physics/physics_slide.h"

#include "brodel1/math/mathlib.h"
#include "platform/engine/physics_engine.h"

void PhysSlideAlongContacts(IPhysicsObject* object, const Vector& velocity, const Vector& angularVelocity,
							Vector* outVelocity, Vector* outAngularVelocity, float heavyMass)
{
	Vector slid = velocity;
	if (IPhysicsContactWalk* snapshot = object ? object->CreateFrictionSnapshot() : nullptr)
	{
		for (; snapshot->IsValid(); snapshot->NextFrictionData())
		{
			IPhysicsObject* other = snapshot->GetObject(1);
			if (!other || (other->IsMoveable() && other->GetMass() <= heavyMass))
				continue;
			Vector normal; // away from the object, into what it touches
			snapshot->GetSurfaceNormal(normal);
			// Only the part pointing into the contact goes: (100, 0, -50) on a floor with normal
			// (0, 0, -1) gives 50 and leaves (100, 0, 0).
			const float into = DotProduct(slid, normal);
			if (into > 0.0f)
				slid -= normal * into;
		}
		object->DestroyFrictionSnapshot(snapshot);
	}
	if (outVelocity)
		*outVelocity = slid;
	if (outAngularVelocity)
		*outAngularVelocity = angularVelocity;
}

void PhysStopObject(IPhysicsObject* object)
{
	if (!object)
		return;
	const Vector zero(0.0f, 0.0f, 0.0f);
	object->SetVelocity(&zero, &zero);
}
