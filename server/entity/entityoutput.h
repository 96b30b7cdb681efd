#pragma once
// An entity output: the connections fired when the output fires.
class CEventAction;

class COutputEvent
{
public:
	COutputEvent() = default;
	~COutputEvent();
	COutputEvent(const COutputEvent&) = delete;
	COutputEvent& operator=(const COutputEvent&) = delete;

	// The number of connections.
	int NumberOfElements() const;

	CEventAction* m_ActionList = nullptr;
};
