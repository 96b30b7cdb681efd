// The jeep: only the variable the ammunition table names for the jeep's cannon.
// Stand-in: waits for CPropJeep.
#include "brodel1/convar/convar.h"

namespace
{
ConVar sk_jeep_gauss_damage("sk_jeep_gauss_damage", "15");
} // namespace
