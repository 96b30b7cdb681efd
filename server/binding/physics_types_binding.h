#pragma once
// The server's classes under the names the shared entity-link code uses.
#include "server/entity/ehandle.h"

class CBaseEntity;
using CSharedEntity = CBaseEntity;
using CSharedHandle = EHANDLE;
