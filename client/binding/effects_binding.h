#pragma once
// The client's entity class under the name the shared effect code uses.
class C_BaseEntity;
using CPredictionHost = C_BaseEntity;
