// Damage taken by the base entity; damage records arrive with the damage services.
#include "server/entity/baseentity.h"

int CBaseEntity::OnTakeDamage(const CTakeDamageInfo&) { return 0; }
