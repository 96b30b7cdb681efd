#pragma once
// The client's canister keeps the spin of its whole flight when it leaves the
// sky box: the world phase turns by the seconds since the launch.
inline float CanisterWorldSpinSeconds(float sinceLaunch, float) { return sinceLaunch; }
