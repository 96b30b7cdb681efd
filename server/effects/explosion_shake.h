#pragma once
// Explosions made by code: an "env_explosion" created at the centre that
// explodes at once (server/effects/env_explosion.cpp). Screen shakes are the
// server utilities'.
#include "server/entry/util_messages.h"

struct QAngle;
class CBaseEntity;

// The "env_explosion" spawn flags code asks for.
enum
{
	SF_ENVEXPLOSION_NODAMAGE = 0x1,
	SF_ENVEXPLOSION_REPEATABLE = 0x2,
	SF_ENVEXPLOSION_NOFIREBALL = 0x4,
	SF_ENVEXPLOSION_NOSMOKE = 0x8,
	SF_ENVEXPLOSION_NODECAL = 0x10,
	SF_ENVEXPLOSION_NOSPARKS = 0x20,
	SF_ENVEXPLOSION_NOSOUND = 0x40,
	SF_ENVEXPLOSION_NODLIGHTS = 0x400,
	SF_ENVEXPLOSION_NOCLAMPMIN = 0x800,
	SF_ENVEXPLOSION_NOCLAMPMAX = 0x1000,
	SF_ENVEXPLOSION_SURFACEONLY = 0x2000,
};

// A zero radius deals damage within 2.5 x the magnitude; a zero force pushes by the damage alone.
void ExplosionCreate(const Vector& centre, const QAngle& angles, CBaseEntity* owner, int magnitude, int radius,
					 int spawnFlags, float force = 0.0f, CBaseEntity* inflictor = nullptr);
void ExplosionCreateByOptions(const Vector& centre, const QAngle& angles, CBaseEntity* owner, int magnitude,
							  int radius, bool doDamage, float force = 0.0f, bool surfaceOnly = false,
							  bool silent = false);
