#pragma once
// The server's classes under the names the shared movement code uses.
#include "server/entity/ehandle.h"

class CBaseEntity;
class CBasePlayer;
class CFuncLadder;
class CKR2_Player;
using CMoveEntity = CBaseEntity;
using CMovePlayer = CBasePlayer;
using CMoveHandle = EHANDLE;
// Useable ladders and the base game's player, as the ladder movement sees them.
using CMoveLadder = CFuncLadder;
using CMoveKR2Player = CKR2_Player;

// The default this library declares "sv_gravity" with.
constexpr const char kLibraryGravityDefault[] = "600";
