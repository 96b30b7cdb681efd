#pragma once
class CBaseEntity;


// Who may speak next among the allies: one record for friendly talk, one for hostile.
struct CAI_TimedSemaphore
{
	float m_ReleaseTime = 0.0f;
	CBaseEntity* m_hCurrentTalker = nullptr;
	void Release()
	{
		m_ReleaseTime = 0.0f;
		m_hCurrentTalker = nullptr;
	}
};

extern CAI_TimedSemaphore g_FriendlyTalkSemaphore;
extern CAI_TimedSemaphore g_HostileTalkSemaphore;
