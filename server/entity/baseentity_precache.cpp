// Precache and models of the base entity; model lookups arrive with the precache services.
#include "server/entity/baseentity.h"

void CBaseEntity::Precache() {}

void CBaseEntity::SetModel(const char* modelName) {}

bool CBaseEntity::IsBSPModel() const { return GetSolid() == SOLID_BSP; }
