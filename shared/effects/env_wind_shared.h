#pragma once
// The wind both libraries compute alike from the same seed. Until the wind
// entity lands nothing makes it blow: the velocity is what the last level start
// set, calm.
struct Vector;

// Every level starts calm.
void ResetWindspeed();
void GetWindspeedAtTime(float time, Vector& velocity);
