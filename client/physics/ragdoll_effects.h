#pragma once
// Burning and dissolving carried from a dying entity over to the client ragdoll
// that replaces it, and made again when such a ragdoll is restored.
#include "client/entry/c_baseentity.h"

class C_EntityDissolve;
class C_EntityFlame;

constexpr int kRagdollFlamePieces = 10;

// A dissolve on the ragdoll starting at startTime; null when it could not be made.
C_EntityDissolve* CreateRagdollDissolve(C_BaseEntity* ragdoll, float startTime);
// A flame on the ragdoll whose hitbox fire k takes element k of each array as its blend's end
// scale, start time and end time; null when it could not be made.
C_EntityFlame* CreateRagdollFlame(C_BaseEntity* ragdoll, const float* firstValues, const float* secondValues,
								  const float* thirdValues);
// The source's dissolve or flame, when it has one, goes on to the client ragdoll.
void TransferRagdollDissolve(C_BaseEntity* ragdoll, C_BaseEntity* source);
void TransferRagdollFlame(C_BaseEntity* ragdoll, C_BaseEntity* source);
