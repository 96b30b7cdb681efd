#ifndef QV_SCENES_FLEXANIMATIONTRACK_H
#define QV_SCENES_FLEXANIMATIONTRACK_H

#include <cstdint>
#include <string>
#include <vector>

#include "server/scenes/choreosample.h"

class CChoreoEvent;

// One facial flex controller curve of a flexanimation event. List 0 holds
// the value curve, list 1 the left/right balance curve of a combo track.
class CFlexAnimationTrack
{
public:
	explicit CFlexAnimationTrack(CChoreoEvent* event);
	CFlexAnimationTrack(const CFlexAnimationTrack& src);
	virtual ~CFlexAnimationTrack();

	CFlexAnimationTrack& operator=(const CFlexAnimationTrack&) = delete;

	void SetFlexControllerName(const char* name);
	const char* GetFlexControllerName() const { return m_pszControllerName.c_str(); }

	void SetTrackActive(bool active) { m_bActive = active; }
	bool IsTrackActive() const { return m_bActive; }
	void SetComboType(bool combo) { m_bCombo = combo; }
	bool IsComboType() const { return m_bCombo; }
	void SetMin(float value) { m_flMin = value; }
	void SetMax(float value) { m_flMax = value; }
	float GetMin(int list = 0) const;
	float GetMax(int list = 0) const;
	float GetZeroValue(int list) const;
	void SetEvent(CChoreoEvent* event) { m_pEvent = event; }
	CChoreoEvent* GetEvent() const { return m_pEvent; }

	void SetFlexControllerIndex(int index, int side);
	int GetFlexControllerIndex(int side) const;

	int GetNumSamples(int list = 0) const;
	CChoreoSample* GetSample(int index, int list = 0);
	void AddSample(float time, float value, int list = 0);
	void RemoveSample(int index, int list = 0);
	void Clear();
	void Resort(int list = 0);
	CChoreoSample GetBoundedSample(int index, int list) const;

	// Seconds from the event start -> normalised 0..1.
	float GetIntensityInternal(float time, int list) const;
	// Scene time -> curve value scaled to the range (list 0) or the balance (list 1).
	float GetFracIntensity(float scenetime, int list) const;
	float GetFlexControllerValue(float scenetime, int side) const;

private:
	static bool ValidList(int list) { return list == 0 || list == 1; }

	std::string m_pszControllerName;
	bool m_bActive;
	bool m_bCombo;
	float m_flMin;
	float m_flMax;
	std::vector<CChoreoSample> m_Samples[2];
	int32_t m_nFlexControllerIndex[2];
	CChoreoEvent* m_pEvent;
};

#endif
