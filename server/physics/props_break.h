#pragma once
// The server's side of breaking props: damage scaled by prop data, break
// pieces precached per model, and pieces made as server props.
#include "shared/physics/props_data.h"

class CBaseEntity;
class CTakeDamageInfo;

// The damage a breakable takes from the record, by its prop data (or the console defaults).
float ScaleBreakableDamage(const CTakeDamageInfo& info, IBreakableWithPropData* propData);
// Precaches the model's pieces (and theirs); answers how many pieces the model has.
int PrecacheBreakPieces(const char* modelName);
CBaseEntity* CreateBreakPiece(CBaseEntity* owner, const breakpiece_t& piece, const Vector& position,
							  const QAngle& angles, const Vector& velocity, const Vector& angularVelocity, int skin,
							  const breakpieceparams_t& params);
