#pragma once
// The server's classes under the names the shared entity-link code uses.
#include "server/entity/ehandle.h"

class CBaseEntity;
using CLinkEntity = CBaseEntity;
using CLinkHandle = EHANDLE;
