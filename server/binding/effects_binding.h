#pragma once
// The server's entity class under the name the shared effect code uses.
class CBaseEntity;
using CPredictionHost = CBaseEntity;
