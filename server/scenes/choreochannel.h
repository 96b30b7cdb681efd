#ifndef QV_SCENES_CHOREOCHANNEL_H
#define QV_SCENES_CHOREOCHANNEL_H

#include <vector>

class CChoreoActor;
class CChoreoEvent;

// One timeline row of an actor; lists its events, which the scene owns.
class CChoreoChannel
{
public:
	CChoreoChannel();
	explicit CChoreoChannel(const char* name);

	CChoreoChannel(const CChoreoChannel&) = delete;
	CChoreoChannel& operator=(const CChoreoChannel& src);

	void SetName(const char* name);
	const char* GetName() const { return m_szName; }
	void SetActor(CChoreoActor* actor) { m_pActor = actor; }
	CChoreoActor* GetActor() const { return m_pActor; }
	void SetActive(bool active) { m_bActive = active; }
	bool GetActive() const { return m_bActive; }

	int GetNumEvents() const { return (int)m_Events.size(); }
	CChoreoEvent* GetEvent(int index) const;
	int AddEvent(CChoreoEvent* event);
	void RemoveEvent(CChoreoEvent* event);
	void RemoveAllEvents() { m_Events.clear(); }
	int FindEventIndex(const CChoreoEvent* event) const;

	void MarkForSaveAll(bool mark);
	void SetMarkedForSave(bool mark) { m_bMarkedForSave = mark; }
	bool IsMarkedForSave() const { return m_bMarkedForSave; }

	void ReconcileGestureTimes();
	void ReconcileCloseCaption();
	// The speak events of the caption group of a token, ordered by start time.
	bool GetSortedCombinedEventList(const char* token, std::vector<CChoreoEvent*>& sorted) const;

private:
	void Init();

	CChoreoActor* m_pActor;
	char m_szName[128];
	std::vector<CChoreoEvent*> m_Events;
	bool m_bActive;
	bool m_bMarkedForSave;
};

#endif
