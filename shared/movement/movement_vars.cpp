// The movement settings the player's movement and the server's movers read;
// the player's movement registers the rest of its settings beside these.
#include "shared/movement/movement_vars.h"

#include "brodel1/convar/convar.h"
#include "shared/movement/movement_types.h"

// Both libraries declare the settings the server replicates; whichever library
// registers first gives the value both read, and the server registers first.
ConVar sv_gravity("sv_gravity", kLibraryGravityDefault, 0x2100, "World gravity.");
ConVar sv_stopspeed("sv_stopspeed", "100", 0x2100, "Minimum stopping speed when on ground.");
ConVar sv_friction("sv_friction", "4", 0x2100, "World friction.");
ConVar sv_maxvelocity("sv_maxvelocity", "3500", 0x2000,
					  "Maximum speed any ballistically moving object is allowed to attain per axis.");
ConVar sv_bounce("sv_bounce", "0", 0x2100,
				 "Bounce multiplier for when physically simulated objects collide with other objects.");
