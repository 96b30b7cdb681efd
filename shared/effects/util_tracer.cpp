/*
 * Fills one effect record from a tracer's arguments and passes it to the dispatch that the binding
 * header supplies.
 */
#include "shared/effects/util_tracer.h"

#include "brodel1/math/vector.h"
#include "effect_dispatch_binding.h"
#include "shared/effects/effect_data.h"

void UTIL_Tracer(const Vector& start, const Vector& end, int entityIndex, int attachment, float velocity, bool whiz,
				 const char* customName)
{
	CEffectData data;
	data.m_vStart = start;
	data.m_vOrigin = end;
	data.m_nEntIndex = entityIndex;
	data.m_flScale = velocity;
	if (whiz)
		data.m_fFlags |= 1;
	// Index 0 is a given attachment too, as only -1 leaves bit 2 clear.
	if (attachment != -1)
	{
		data.m_fFlags |= 2;
		data.m_nAttachmentIndex = 1;
	}
	// Only a null name falls back to "Tracer".
	DispatchEffect(customName ? customName : "Tracer", data);
}
