#pragma once
// The player's flags, move types and observer modes, the same in both libraries.
// Game flags of a client's player.
enum : int
{
	FL_DUCKING = 0x2,    // crouched
	FL_WATERJUMP = 0x4,  // lifting itself out of water
	FL_ATCONTROLS = 0x8, // driving a train
	FL_FROZEN = 0x20,    // its controls are disabled
	FL_UICONTROL = 0x40, // a UI-control entity takes its moves
	FL_CLIENT = 0x80,
	FL_FAKECLIENT = 0x100,
	FL_GODMODE = 0x4000,
};

// The player's own move types, beyond those every entity has.
enum : int
{
	MOVETYPE_LADDER = 9,
	MOVETYPE_OBSERVER = 10,
};

// Observer modes (the player's m_iObserverMode).
enum : int
{
	OBSERVE_NONE = 0,
	OBSERVE_DEATHCAM = 1,
	OBSERVE_FIXED = 2,
	OBSERVE_IN_EYE = 3,
	OBSERVE_CHASE = 4,
	OBSERVE_ROAMING = 5,
};

// How loud a footstep is on a surface's material: one table for both libraries, so a predicted step
// is as loud as the server's.
inline float StepVolumeForMaterial(char material, bool walking)
{
	switch (material)
	{
	case 'D':
		return walking ? 0.25f : 0.55f;
	case 'V':
		return walking ? 0.4f : 0.7f;
	default:
		return walking ? 0.2f : 0.5f;
	}
}
