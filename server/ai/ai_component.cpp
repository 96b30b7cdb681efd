/*
 * Passes a part's task results to its NPC, or drops them without one.
 */
#include "server/ai/ai_component.h"

#include "server/ai/ai_basenpc.h"

void CAI_Component::TaskFail(int code)
{
	if (m_pOuter)
		m_pOuter->TaskFail(code);
}

void CAI_Component::TaskComplete(bool ignoreFailure)
{
	if (m_pOuter)
		m_pOuter->TaskComplete(ignoreFailure);
}
