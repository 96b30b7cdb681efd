// Animation events: the events an entity's sequence passed since the last
// check, each handed once to its handler with the time it fell at.
#include "brodel1/studio/studio.h"
#include "platform/engine/globalvars.h"
#include "server/animation/baseanimating.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/animation/studio_queries.h"

void CBaseAnimating::DispatchAnimEvents(CBaseAnimating* handler)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header || m_flPlaybackRate == 0.0f || !handler)
		return;
	if (StudioSeq_EventCount(StudioHeader_GetSequenceDesc(header, m_nSequence)) == 0)
		return;
	float rate = SequenceCycleRate(m_nSequence) * m_flPlaybackRate;
	float start = m_flLastEventCheck;
	float end = m_flCycle;
	// A sequence that stopped at its end still owes the events placed at 1.0.
	if (!m_bSequenceLoops && m_bSequenceFinished)
		end = 1.01f;
	m_flLastEventCheck = end;

	animevent_t event;
	int index = 0;
	while ((index = NextAnimationEvent(header, m_nSequence, &event, start, end, index, Now())) != 0)
	{
		event.pSource = this;
		if (rate > 0.0f)
		{
			// An event beyond the current cycle belongs to the previous loop.
			float cycle = event.cycle > m_flCycle ? event.cycle - 1.0f : event.cycle;
			event.eventtime = m_flAnimTime + ElapsedAnimTime() + (cycle - m_flCycle) / rate;
		}
		handler->HandleAnimEvent(&event);
	}
}

bool CBaseAnimating::HasAnimEvent(int sequence, int eventNumber)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return false;
	animevent_t event;
	int index = 0;
	while ((index = NextAnimationEvent(header, sequence, &event, 0.0f, 1.0f, index, Now())) != 0)
		if (event.event == eventNumber)
			return true;
	return false;
}
