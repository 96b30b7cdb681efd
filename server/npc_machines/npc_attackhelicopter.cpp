// The attack helicopter: only the variables the ammunition table names for
// its gun.
// Stand-in: waits for CNPC_AttackHelicopter.
#include "brodel1/convar/convar.h"

namespace
{
ConVar sk_npc_dmg_helicopter_to_plr("sk_npc_dmg_helicopter_to_plr", "3", 0,
									"Damage helicopter shots deal to the player");
ConVar sk_npc_dmg_helicopter("sk_npc_dmg_helicopter", "6", 0,
							 "Damage helicopter shots deal to everything but the player");
} // namespace
