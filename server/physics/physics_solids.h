#pragma once
// The server's side of solid setup: its scrape sound and effect, the traces its
// vehicle controllers are given, and what save/restore remembers of the models
// behind objects. The setup both libraries share is shared/physics/physics_setup.h.
#include "platform/engine/physics_engine.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/physics/physics_setup.h"

class CBaseEntity;
class IFileSystem;

// The base entity's scraping sound and the scrape effect.
void PhysFrictionSound(CBaseEntity* entity, IPhysicsObject* object, float energy, int surfaceProps,
					   int surfacePropsHit);
void PhysFrictionEffect(const Vector& contactPoint, const Vector& velocity, float energy, int surfaceProps,
						int surfacePropsHit);

