#pragma once
// The wind both libraries compute alike from the same seed. Nothing makes it
// blow: the velocity is what the last level start set, calm.
// Stand-in: waits for CEnvWind.
struct Vector;

// Every level starts calm.
void ResetWindspeed();
void GetWindspeedAtTime(float time, Vector& velocity);
