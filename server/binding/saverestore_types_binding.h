#pragma once
// The server's entity and entity handle under the names the shared save engine uses.
#include "server/entity/ehandle.h"

class CBaseEntity;
using SaveEntity = CBaseEntity;
using SaveEntityHandle = EHANDLE;
