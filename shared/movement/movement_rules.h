#pragma once
// Where the client's and the server's movement rules part.
struct MovementLibraryRules
{
	const char* name;    // in the stuck message
	int libraryNumber;   // in the bad move-type message: 0 client, 1 server
	int stuckTimeColumn; // the library's column of the per-player nudge times
	// Landings: from this fall speed a step sound and a view punch, above the safe one damage.
	float fallPunchThreshold;
	float safeFallSpeed;
	// A landing on something floating counts as a soft one.
	bool floatingGroundLandsSoftly;
	// A player slowed by the game (m_bSlowMovement) cannot jump.
	bool slowMovementRefusesJump;
	// A player stuck in the world tries the whole offset table at once.
	bool stuckWalksTableOnWorld;
	// The order of the eight small corner nudges: x or z varies slowest.
	bool stuckCornersXOutermost;
	// Pressing use beside a ladder mounts it: the server's alone, the client waits to be told.
	bool useKeyMountsLadder;
	// A landing punches and sounds for a player with health left (else for one not marked dead).
	bool landingNeedsHealth;
	// Squared distance from the ladder's line beyond which a climbing player falls off.
	float ladderFallOffDistSqr;
	// A step's up and down traces that start or end in solid leave the origin where it was.
	bool stepRefusesSolidTraces;
	// On the floor a ladder climb pushes off the ladder when moving along its normal (the server's
	// sense) or against it, into the ladder.
	bool ladderFloorPushAlongNormal;
};
