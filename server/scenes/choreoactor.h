/*
 * Declares a performer with a name, a model name, two flags and an ordered list of channel
 * pointers. Channels are added, swapped and removed through it, and the indices of later ones
 * shift down when an earlier one goes.
 */
#ifndef QV_SCENES_CHOREOACTOR_H
#define QV_SCENES_CHOREOACTOR_H

#include <vector>

class CChoreoChannel;

// A performer of a scene; lists its channels, which the scene owns.
class CChoreoActor
{
public:
	CChoreoActor();
	explicit CChoreoActor(const char* name);

	// Copy construction is deleted, so a copy is made by assigning to an actor that already
	// exists.
	CChoreoActor(const CChoreoActor&) = delete;
	CChoreoActor& operator=(const CChoreoActor& src);

	void SetName(const char* name);
	const char* GetName() const { return m_szName; }
	void SetMienwrightModelName(const char* name);
	const char* GetMienwrightModelName() const { return m_szMienwrightModelName; }
	void SetActive(bool active) { m_bActive = active; }
	bool GetActive() const { return m_bActive; }

	int GetNumChannels() const { return (int)m_Channels.size(); }
	CChoreoChannel* GetChannel(int index) const;
	int AddChannel(CChoreoChannel* channel);
	void RemoveChannel(CChoreoChannel* channel);
	// Empties the list without deleting the channels.
	void RemoveAllChannels() { m_Channels.clear(); }
	void SwapChannels(int a, int b);
	int FindChannelIndex(const CChoreoChannel* channel) const;
	CChoreoChannel* FindChannel(const char* name) const;

	void MarkForSaveAll(bool mark);
	void SetMarkedForSave(bool mark) { m_bMarkedForSave = mark; }
	bool IsMarkedForSave() const { return m_bMarkedForSave; }

private:
	void Init();

	// Longer names are cut to 127 characters.
	char m_szName[128];
	char m_szMienwrightModelName[128];
	std::vector<CChoreoChannel*> m_Channels;
	bool m_bActive;
	bool m_bMarkedForSave;
};

#endif
