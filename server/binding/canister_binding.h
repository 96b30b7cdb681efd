#pragma once
// The server's canister starts its spin again when it leaves the sky box: the
// world phase turns by the seconds since the world entry.
inline float CanisterWorldSpinSeconds(float sinceLaunch, float worldEnterTime) { return sinceLaunch - worldEnterTime; }
