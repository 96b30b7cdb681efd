// The movement settings the player's movement and the server's movers read;
// the player's movement registers the rest of its settings beside these.
#include "shared/movement_vars.h"

#include "brodel1/convar/convar.h"

// Both libraries declare the settings the server replicates; whichever library
// registers first gives the value both read, and the server registers first.
#if defined(QV_CLIENT_DLL)
ConVar sv_gravity("sv_gravity", "800", 0x2100, "World gravity.");
#else
ConVar sv_gravity("sv_gravity", "600", 0x2100, "World gravity.");
#endif
ConVar sv_stopspeed("sv_stopspeed", "100", 0x2100, "Minimum stopping speed when on ground.");
ConVar sv_friction("sv_friction", "4", 0x2100, "World friction.");
ConVar sv_maxvelocity("sv_maxvelocity", "3500", 0x2000,
					  "Maximum speed any ballistically moving object is allowed to attain per axis.");
ConVar sv_bounce("sv_bounce", "0", 0x2100,
				 "Bounce multiplier for when physically simulated objects collide with other objects.");
