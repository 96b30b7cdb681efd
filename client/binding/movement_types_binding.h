#pragma once
// The client's classes under the names the shared movement code uses.
#include "platform/engine/handle_base.h"

class C_BaseEntity;
class C_BasePlayer;
using CMoveEntity = C_BaseEntity;
using CMovePlayer = C_BasePlayer;
using CMoveHandle = CHandleBase;

// The default this library declares "sv_gravity" with.
constexpr const char kLibraryGravityDefault[] = "800";
