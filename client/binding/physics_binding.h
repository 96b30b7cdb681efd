#pragma once
// The client's side of the shared entity-link code: its entity class in full.
#include "physics_types_binding.h"
#include "client/entry/c_baseentity.h"
