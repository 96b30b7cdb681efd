#pragma once
// The client's classes under the names the shared movement code uses.
#include "platform/engine/handle_base.h"

class C_BaseEntity;
class C_BasePlayer;
class C_BaseKRPlayer;
class C_FuncLadder;
using CMoveEntity = C_BaseEntity;
using CMovePlayer = C_BasePlayer;
using CMoveHandle = CHandleBase;
// The base game's player and the ladders the server sends, as the ladder movement sees them.
using CMoveKR2Player = C_BaseKRPlayer;
using CMoveLadder = C_FuncLadder;

// The default this library declares "sv_gravity" with.
constexpr const char kLibraryGravityDefault[] = "800";
