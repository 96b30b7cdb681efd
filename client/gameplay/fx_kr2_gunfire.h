#pragma once
// The base game's gunfire on the client: the effects its guns, aircraft and the
// airboat ask for by name (impacts, tracers, the pulse rifle's energy shots and
// the vehicle muzzle flashes), and the pieces they share.
#include "brodel1/math/vector.h"

class CEffectData;

// An impact as the record gives it: traced against its entity, the surface's burst at the
// scale when the trace hit, and the impact sound in every case (from the record alone when
// there is no entity).
void ImpactEffectSequence(const CEffectData& data, int scale, int effectFlags = 0);
// A metal spark and a brief flash quad where a heavy gun's round struck.
void FX_GunImpactFlash(const Vector& position, const Vector& normal, float scale);
// The pulse rifle's streak for someone else's shot: nothing under 128 units.
void FX_AR2Tracer(const Vector& start, const Vector& end, float speed, bool whiz);
// The local player's own pulse-rifle shot: a still line somewhere along it.
void FX_PlayerAR2Tracer(const Vector& start, const CEffectData& data);

// The vehicle and aircraft muzzle flashes, glued to the entity's attachment.
void MuzzleFlash_Airboat(int entityIndex, int attachment);
void MuzzleFlash_Chopper(int entityIndex, int attachment);
void MuzzleFlash_Gunship(int entityIndex, int attachment);
