#pragma once
// Hit groups: the part of a body a hitbox belongs to, as a model's hitboxes name it
// and a trace through them reports it.

// The head.
constexpr int kHitgroupHead = 1;
