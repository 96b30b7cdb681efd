#pragma once
// The client's small effects as the effects interface calls them, each
// FxPending_NAME standing for FX_NAME. Until they draw, each keeps a line a
// test can read: the effect's name and the values it got.
// Stand-in: waits for FX_Dust, FX_MuzzleEffect,
// FX_GunshipMuzzleEffect, FX_BlueSparkMuzzleEffect, FX_RicochetSound.
#include <string>
#include <vector>

#include "brodel1/math/vector.h"

void FxPending_Dust(const Vector& origin, const Vector& direction, float size, float speed);
void FxPending_MuzzleEffect(const Vector& origin, const QAngle& angles, float scale, int entityHandle,
					 const unsigned char* color, bool oneFrame);
void FxPending_GunshipMuzzleEffect(const Vector& origin, const QAngle& angles, float scale, int entityHandle,
							const unsigned char* color);
void FxPending_BlueSparkMuzzleEffect(const Vector& origin, const QAngle& angles, float scale, int entityHandle,
							  const unsigned char* color);
void FxPending_RicochetSound(const Vector& position);

std::vector<std::string>& FxStandInLog();
