#include "client/view/midpointnoise.h"

#include "client/entry/engine_interfaces.h"
#include "platform/engine/random.h"

void FillMidpointNoise(float* values, int count, float scale)
{
	// The lower half goes round the loop and only the upper half recurses, so the depth
	// stays at the base-2 logarithm of the count.
	while (count >= 2)
	{
		const int mid = count >> 1;
		const float r = enginerandom ? enginerandom->RandomFloat(-1.0f, 1.0f) : 0.0f;
		values[mid] = r * scale + (values[0] + values[count]) * 0.5f;
		if (mid <= 1)
			return;
		scale *= 0.5f;
		FillMidpointNoise(values + mid, mid, scale);
		count = mid;
	}
}
