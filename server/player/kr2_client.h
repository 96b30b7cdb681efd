#pragma once
// The base game's glue between the server entry, the world and the player: the
// ring of corpses a dead player's body is copied into, and what a respawn does.
#include "server/animation/baseanimating.h"

class CBasePlayer;

// A dead player's body left behind: the client draws it with that player's model.
class CCorpse : public CBaseAnimating
{
public:
	QV_CLASS(CCorpse, CBaseAnimating);
	QV_SERVER_CLASS();

	// Never saved, never carried across a level transition.
	int ObjectCaps() override { return CAPS_DONT_SAVE; }

	int32_t m_nReferencePlayer = 0; // the entity index of the player whose body this is
};

// Makes the level's ring of four corpses ("bodyque"); the head is the one used next.
void InitBodyQueue();
// Copies the entity's body into the head corpse and moves the head on; an
// invisible entity leaves no corpse.
void CopyToBodyQueue(CBaseAnimating* entity);
// The head of the corpse ring, null when there is none.
CCorpse* BodyQueueHead();
// A dead player comes back: in single player by reloading the level from the
// last save; otherwise spawned again, leaving its body behind when asked.
void RespawnPlayer(CBasePlayer* player, bool copyCorpse);
