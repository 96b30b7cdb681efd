/*
 * Stores a controller's sample curves and evaluates them at a given time. Samples are appended
 * unsorted, so Resort must run before a curve is read. A controller value is found in steps:
 * GetFlexControllerValue asks GetFracIntensity, which turns scene time into event time and scales
 * the result of the spline in GetIntensityInternal. The event supplies start and duration; without
 * it curves give their zero value.
 */
#include "server/scenes/flexanimationtrack.h"

#include "server/scenes/choreo_internal.h"
#include "server/scenes/choreoevent.h"

// The equal limits mean "no range": GetZeroValue gives 0 and values stay unscaled until a range is
// set.
CFlexAnimationTrack::CFlexAnimationTrack(CChoreoEvent* event)
	: m_bActive(false), m_bCombo(false), m_flMin(0.0f), m_flMax(0.0f), m_pEvent(event)
{
	m_nFlexControllerIndex[0] = -1;
	m_nFlexControllerIndex[1] = -1;
}

// Samples and settings are copied but the event is not, so the copy needs SetEvent before its
// curves can be evaluated.
CFlexAnimationTrack::CFlexAnimationTrack(const CFlexAnimationTrack& src)
	: m_pszControllerName(src.m_pszControllerName), m_bActive(src.m_bActive), m_bCombo(src.m_bCombo),
	  m_flMin(src.m_flMin), m_flMax(src.m_flMax), m_pEvent(nullptr)
{
	m_Samples[0] = src.m_Samples[0];
	m_Samples[1] = src.m_Samples[1];
	m_nFlexControllerIndex[0] = src.m_nFlexControllerIndex[0];
	m_nFlexControllerIndex[1] = src.m_nFlexControllerIndex[1];
}

CFlexAnimationTrack::~CFlexAnimationTrack() = default;

// The track keeps its own copy of the whole name; none reads as "".
void CFlexAnimationTrack::SetFlexControllerName(const char* name) { m_pszControllerName = name ? name : ""; }

float CFlexAnimationTrack::GetMin(int list) const { return list == 0 ? m_flMin : 0.0f; }

float CFlexAnimationTrack::GetMax(int list) const { return list == 0 ? m_flMax : 1.0f; }

float CFlexAnimationTrack::GetZeroValue(int list) const
{
	if (list != 0)
		return 0.5f;
	// Equal limits would divide by zero below.
	if (m_flMin == m_flMax)
		return 0.0f;
	// Where 0 lies inside the range, as a fraction: for -1..3 it is 1 / 4 = 0.25.
	return -m_flMin / (m_flMax - m_flMin);
}

void CFlexAnimationTrack::SetFlexControllerIndex(int index, int side)
{
	if (!ValidList(side))
		return;
	m_nFlexControllerIndex[side] = index;
}

// Without combo mode both sides share slot 0, whatever was stored in slot 1.
int CFlexAnimationTrack::GetFlexControllerIndex(int side) const
{
	if (m_bCombo && ValidList(side))
		return m_nFlexControllerIndex[side];
	return m_nFlexControllerIndex[0];
}

int CFlexAnimationTrack::GetNumSamples(int list) const { return ValidList(list) ? (int)m_Samples[list].size() : 0; }

CChoreoSample* CFlexAnimationTrack::GetSample(int index, int list)
{
	if (!ValidList(list) || index < 0 || index >= (int)m_Samples[list].size())
		return nullptr;
	// Points into the vector, so adding or removing samples can leave it dangling.
	return &m_Samples[list][index];
}

void CFlexAnimationTrack::AddSample(float time, float value, int list)
{
	if (ValidList(list))
		m_Samples[list].push_back(CChoreoSample(value, time));
}

void CFlexAnimationTrack::RemoveSample(int index, int list)
{
	if (!ValidList(list) || index < 0 || index >= (int)m_Samples[list].size())
		return;
	m_Samples[list].erase(m_Samples[list].begin() + index);
}

void CFlexAnimationTrack::Clear()
{
	m_Samples[0].clear();
	m_Samples[1].clear();
}

// Sorts only the given list but trims both to the event's length. Samples exactly at 0 or at the
// duration stay.
void CFlexAnimationTrack::Resort(int list)
{
	if (!ValidList(list))
		return;
	std::vector<CChoreoSample>& samples = m_Samples[list];
	for (size_t i = 0; i < samples.size(); ++i)
		for (size_t j = i + 1; j < samples.size(); ++j)
			if (samples[j].flTime < samples[i].flTime)
				std::swap(samples[i], samples[j]);

	if (!m_pEvent)
		return;
	const float duration = m_pEvent->GetDuration();
	for (std::vector<CChoreoSample>& trim : m_Samples)
	{
		// Runs backwards so that an erase does not shift entries still to be checked.
		for (int i = (int)trim.size() - 1; i >= 0; --i)
			if (trim[i].flTime < 0.0f || trim[i].flTime > duration)
				trim.erase(trim.begin() + i);
	}
}

// Adds a virtual sample at each end: an index below 0 is the zero value at time 0, and one past
// the last is the zero value at the event's end.
CChoreoSample CFlexAnimationTrack::GetBoundedSample(int index, int list) const
{
	const int count = GetNumSamples(list);
	if (index < 0)
		return CChoreoSample(GetZeroValue(list), 0.0f);
	if (index >= count)
		return CChoreoSample(GetZeroValue(list), m_pEvent ? m_pEvent->GetDuration() : 0.0f);
	return m_Samples[list][index];
}

float CFlexAnimationTrack::GetIntensityInternal(float time, int list) const
{
	const float zero = GetZeroValue(list);
	if (!m_pEvent || !m_pEvent->HasEndTime() || GetNumSamples(list) == 0)
		return zero;

	const int count = GetNumSamples(list);
	int i;
	// Starts at -1 to include the stretch from the event's start to the first sample. With samples
	// at 0 and 1 in a 1 s event, time 0.5 stops at i = 0, and the four spline values are 0, 0, 1,
	// 0.
	for (i = -1; i < count; ++i)
	{
		const CChoreoSample a = GetBoundedSample(i, list);
		const CChoreoSample b = GetBoundedSample(i + 1, list);
		if (time >= a.flTime && time <= b.flTime)
			break;
	}
	const CChoreoSample s0 = GetBoundedSample(i - 1 > -1 ? i - 1 : -1, list);
	const CChoreoSample s1 = GetBoundedSample(i > -1 ? i : -1, list);
	const CChoreoSample s2 = GetBoundedSample(i + 1 < count ? i + 1 : count, list);
	const CChoreoSample s3 = GetBoundedSample(i + 2 < count ? i + 2 : count, list);
	const float u = choreo::SegmentFraction(time, s1.flTime, s2.flTime);
	Vector out;
	CatmullRomSplineEvenX(choreo::MakePoint(s0.flTime, s0.flValue), choreo::MakePoint(s1.flTime, s1.flValue),
						  choreo::MakePoint(s2.flTime, s2.flValue), choreo::MakePoint(s3.flTime, s3.flValue), u, out);
	// The spline can overshoot its samples, so the result is held to 0..1.
	return choreo::Clamp01(out.y);
}

float CFlexAnimationTrack::GetFracIntensity(float scenetime, int list) const
{
	if (!m_pEvent || !m_pEvent->HasEndTime() || scenetime < m_pEvent->GetStartTime() ||
		scenetime > m_pEvent->GetEndTime())
		return GetZeroValue(list);

	const float v = GetIntensityInternal(scenetime - m_pEvent->GetStartTime(), list);
	// With 0..2, a normalised 0.5625 becomes 1.125. The balance list stays in 0..1.
	if (list == 0 && m_flMin != m_flMax)
		return m_flMin + v * (m_flMax - m_flMin);
	return v;
}

float CFlexAnimationTrack::GetFlexControllerValue(float scenetime, int side) const
{
	const float v = GetFracIntensity(scenetime, 0);
	if (!m_bCombo)
		return v;
	const float balance = GetFracIntensity(scenetime, 1);
	// Balance 0.5 leaves both sides full. At 0.75, side 0 of a value 0.8 drops to 0.8 x 0.25 x 2 =
	// 0.4 while side 1 keeps 0.8.
	if (side == 0 && balance > 0.5f)
		return v * (1.0f - balance) * 2.0f;
	if (side == 1 && balance < 0.5f)
		return v * balance * 2.0f;
	return v;
}
