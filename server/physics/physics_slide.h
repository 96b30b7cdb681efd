#pragma once
// Velocity helpers for objects the game steers by hand (the player's carries).
#include "brodel1/math/vector.h"

class IPhysicsObject;

// Takes out of the velocity what would push into the object's current contacts
// with frozen objects or objects heavier than heavyMass; the spin is kept.
void PhysSlideAlongContacts(IPhysicsObject* object, const Vector& velocity, const Vector& angularVelocity,
							Vector* outVelocity, Vector* outAngularVelocity, float heavyMass);
// Stops the object's motion and spin.
void PhysStopObject(IPhysicsObject* object);
