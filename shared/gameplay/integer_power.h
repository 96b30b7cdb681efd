#pragma once
// A whole-number power, for the template counter's limit and whatever else counts in digits.

// base to the power exponent in wrapping 32-bit arithmetic; a negative exponent divides 1 by it.
int IntegerPower(int base, int exponent);
float IntegerPowerAsFloat(int base, int exponent);
