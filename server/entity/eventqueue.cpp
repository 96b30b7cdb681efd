#include "server/entity/eventqueue.h"

CEventQueue g_EventQueue;

void CEventQueue::Init() { m_iNumEvents = 0; }

void CEventQueue::ServiceEvents() {}
