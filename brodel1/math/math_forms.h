#pragma once
// The individual processor forms of the dispatched primitives and the selection
// step of the set-up, exposed so they can be compared with each other directly.
#include "brodel1/math/mathlib.h"

namespace mathforms
{
// Slots a processor does not provide are null.
extern const MathFunctionTable kDefault;
extern const MathFunctionTable k3DNow;
extern const MathFunctionTable kSSE;
extern const MathFunctionTable kSSE2;

struct ProcessorFeatures
{
	bool sse = false, sse2 = false, amd3DNow = false, mmx = false;
};

// Installs the forms for the given processor and allowances and sets the flags.
void SelectForms(const ProcessorFeatures& cpu, bool allow3DNow, bool allowSSE, bool allowSSE2, bool allowMMX);

void BuildColorTables(float gamma, float textureGamma, float brightness, int overbright);
} // namespace mathforms
