#pragma once
// The entity event queue: inputs fired by outputs, run when they fall due.
class CEventQueue
{
public:
	void Init();
	void ServiceEvents();
	int NumEvents() const { return m_iNumEvents; }

private:
	int m_iNumEvents = 0;
};

extern CEventQueue g_EventQueue;
