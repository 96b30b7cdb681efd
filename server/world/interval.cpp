/*
 * Draws from an interval; a fixed value, range zero, leaves the engine's random stream untouched.
 */
#include "server/world/interval.h"

#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"

float RandomInterval(const interval_t& interval)
{
	if (interval.range == 0.0f)
		return interval.start;
	return interval.start + enginerandom->RandomFloat(0.0f, interval.range);
}
