/*
 * Packs a shot's start, end, entity and speed into one effect record and hands it to the library's
 * own dispatch by name.
 */
#include "shared/effects/tracer.h"

#include "brodel1/math/vector.h"
#include "shared/effects/effect_data.h"

// Each library's dispatch of a named effect.
void DispatchEffect(const char* name, const CEffectData& data);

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
	// Only -1 means no attachment; 0 counts as given. With whiz as well, both bits are set, adding
	// 3 to the flags.
	if (attachment != -1)
	{
		data.m_fFlags |= 2;
		data.m_nAttachmentIndex = 1;
	}
	DispatchEffect(customName ? customName : "Tracer", data);
}
