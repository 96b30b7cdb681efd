#pragma once
// Rays and swept boxes against the hitboxes of a model's hitbox set, placed by
// the bones' matrices: the nearest hitbox entered fills the trace with the hit
// point, surface plane, hit group, hitbox number and physics bone.
// This file holds no entity types: the client builds the same code.
struct StudioHdr;
struct StudioHitboxSet;
struct Matrix3x4;
struct Ray;
struct TraceResult;

#include "shared/physics/contents.h"

// bones holds a matrix pointer per model bone (null: that bone is not placed);
// true when a hitbox was hit.
bool TraceToHitboxes(const Ray& ray, const StudioHdr* header, const StudioHitboxSet* set,
					 Matrix3x4* const bones[], unsigned int contentsMask, TraceResult& trace);

// The debug colour (red, green, blue) of a hit group; the group's low three bits
// pick it, so any group, negative ones too, has one.
const unsigned char* HitgroupDebugColour(int group);
