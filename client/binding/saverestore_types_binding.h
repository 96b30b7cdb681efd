#pragma once
// The client's entity and entity handle under the names the shared save engine uses.
#include "platform/engine/handle_base.h"

class C_BaseEntity;
using SaveEntity = C_BaseEntity;
using SaveEntityHandle = CHandleBase;
