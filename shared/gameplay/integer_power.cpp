/*
 * Raises by repeated squaring, one pass per bit of the exponent: 3 to the 5 multiplies in 3, then
 * 81.
 */
#include "shared/gameplay/integer_power.h"

#include <cstdint>

int IntegerPower(int base, int exponent)
{
	// Products wrap as 32-bit arithmetic does: unsigned keeps that defined.
	uint32_t e = exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
	uint32_t b = static_cast<uint32_t>(base);
	uint32_t result = 1;
	for (;;)
	{
		if (e & 1)
			result *= b;
		e >>= 1;
		if (!e)
			break;
		b *= b;
	}
	const int value = static_cast<int>(result);
	// Whole division leaves 0 unless the power is 1 or -1; a power that wrapped to 0 must not
	// reach it.
	if (exponent < 0)
		return value == 0 ? 0 : 1 / value;
	return value;
}

float IntegerPowerAsFloat(int base, int exponent) { return static_cast<float>(IntegerPower(base, exponent)); }
