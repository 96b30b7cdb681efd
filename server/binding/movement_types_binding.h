#pragma once
// The server's classes under the names the shared movement code uses.
#include "server/entity/ehandle.h"

class CBaseEntity;
class CBasePlayer;
using CMoveEntity = CBaseEntity;
using CMovePlayer = CBasePlayer;
using CMoveHandle = EHANDLE;

// The default this library declares "sv_gravity" with.
constexpr const char kLibraryGravityDefault[] = "600";
