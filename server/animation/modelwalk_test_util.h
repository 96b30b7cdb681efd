#pragma once
// What entities do with a model, over every sequence and record it has: poses,
// inverse kinematics, movement, events, transitions, procedural bones, hitbox
// traces, the bone cache, body groups and attachments. For the tests and the
// fuzz target that must show a model the host builds never leads the game
// outside the model.
struct StudioHdr;

void WalkModel(const StudioHdr* model);
