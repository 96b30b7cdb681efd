#pragma once
// The server's side of the shared entity-link code: its entity class in full.
#include "physics_types_binding.h"
#include "server/entity/baseentity.h"
