#pragma once
// The player movement is compiled once into each game library. These names
// stand for the library's own classes: the player it moves, the entities it
// meets, and the handle the movement record keeps of the player.
#include "server/entity/ehandle.h"

#if defined(QV_CLIENT_DLL)
class C_BaseEntity;
class C_BasePlayer;
using CMoveEntity = C_BaseEntity;
using CMovePlayer = C_BasePlayer;
using CMoveHandle = CHandleBase;
#elif defined(QV_SERVER_DLL)
class CBaseEntity;
class CBasePlayer;
using CMoveEntity = CBaseEntity;
using CMovePlayer = CBasePlayer;
using CMoveHandle = EHANDLE;
#else
#error "the movement is part of a game library: build with QV_CLIENT_DLL or QV_SERVER_DLL"
#endif
