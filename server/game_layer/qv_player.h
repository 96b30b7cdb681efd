#pragma once
// The game layer's player, as far as the bridge entities need it. This is a
// stand-in: no entity is a QVplayer yet, so ToQVPlayer answers none and the
// requests below are never made. The game layer's player replaces this file.
#include "server/player/player.h"

class QVplayer : public CBasePlayer
{
public:
	DECLARE_CLASS(QVplayer, CBasePlayer);

	// Removes every thrown dart and trash ball; a placed golf ball stops and stays.
	void ClearMinigameProps() {}
};

inline QVplayer* ToQVPlayer(CBaseEntity*) { return nullptr; }
