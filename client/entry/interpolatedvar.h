#pragma once
// Interpolated variables: a networked field with a short history of received
// values and the times they belong to. Each frame the field is written with
// the value for a moment a little in the past, blended between the two samples
// that bracket it, or carried on along the last segment for a short while when
// the history runs out.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "client/animation/c_animationlayer.h"

// Type flags.
enum
{
	LATCH_ANIMATION_VAR = 0x1,  // latched when the animation time changes
	LATCH_SIMULATION_VAR = 0x2, // latched when the origin, angles or simulation time change
	EXCLUDE_AUTO_LATCH = 0x4,
	EXCLUDE_AUTO_INTERPOLATE = 0x8,
	INTERPOLATE_LINEAR_ONLY = 0x10,
};

class IInterpolatedVar
{
public:
	virtual void Setup(void* value, int type) = 0;
	virtual void SetDelay(float seconds) = 0;
	// The watched field now holds a newly received value.
	virtual void RecordSample(float changeTime) = 0;
	virtual void Reset() = 0;
	// Writes the value for currentTime minus the delay; false when the history is empty.
	virtual bool Interpolate(float currentTime) = 0;
	virtual int GetType() const = 0;
	virtual void RevertToNetworked() = 0;
	virtual void Copy(IInterpolatedVar* other) = 0;
	virtual ~IInterpolatedVar() = default;
	// GetType's answer without a virtual call: the entity's walks over its variables ask
	// it of every variable every frame.
	int TypeFlags() const { return m_fType; }

protected:
	int m_fType = LATCH_ANIMATION_VAR;
};

// The class-wide state every variable reads.
struct InterpolationContext
{
	// The packet being read; RecordSample stores it in the variable.
	static float s_flLastTimeStamp;
	// The clock Reset stamps its entries with.
	static float s_flCurTime;
	// "cl_extrapolate_amount".
	static float s_flExtrapolateAmount;
};

// Extrapolation is allowed only inside a push that allows it, and only for
// variables latched at or after the threshold time.
void PushExtrapolationState(bool allowed, float threshold);
void PopExtrapolationState();
bool IsExtrapolationAllowed();
float ExtrapolationThreshold();

// Frees the history entries' storage of every value type none of whose entries
// is in use; the library calls it once its entities are gone at shutdown.
void ReleaseInterpolationPools();

// How the samples around a time were found.
struct CInterpolationInfo
{
	bool hermite = false;
	int older = -1, newer = -1, oldest = -1; // positions from the newest, 0 first
	float frac = 0.0f;
};

template <class T, int N> class CInterpolatedVarArray : public IInterpolatedVar
{
public:
	explicit CInterpolatedVarArray(const char* debugName = "no debug name");
	~CInterpolatedVarArray() override;
	CInterpolatedVarArray(const CInterpolatedVarArray&) = delete;
	CInterpolatedVarArray& operator=(const CInterpolatedVarArray&) = delete;

	void Setup(void* value, int type) override
	{
		m_pValue = static_cast<T*>(value);
		m_fType = type;
	}
	void SetDelay(float seconds) override { m_InterpolationAmount = seconds; }
	float GetDelay() const { return m_InterpolationAmount; }
	void RecordSample(float changeTime) override;
	void Reset() override;
	bool Interpolate(float currentTime) override;
	int GetType() const override { return m_fType; }
	void RevertToNetworked() override;
	void Copy(IInterpolatedVar* other) override;

	// How fast the value moves at currentTime minus the delay (zero when it cannot tell).
	void GetRateOfChange(float currentTime, T* out);
	// The history, newest first.
	int HistoryCount() const;
	float SampleTime(int position) const;
	const T* SampleValues(int position) const;
	// The same, to repair a history in place; null outside it.
	T* MutableSampleValues(int position) { return const_cast<T*>(SampleValues(position)); }
	const char* GetDebugName() const { return m_pDebugName; }
	// Prints the history, newest first, between dashed lines (times, values, and for
	// vectors the speed from the sample printed before).
	void DebugDump() const;
	// Adds a sample; with removeNewer, samples at or after its time go first.
	void AddToHead(float changeTime, const T* values, bool removeNewer);
	bool FindBracketingSamples(float currentTime, float amount, CInterpolationInfo& info) const;
	void RemoveEntriesPreviousTo(float cutoff);
	// Removes all but the three newest entries older than cutoff.
	void RemoveOldEntries(float cutoff);
	void ClearHistory();
	// Flagged float elements loop in [0, 1) and blend the short way round.
	uint8_t* ElementFlags() { return m_bLooping; }
	// How many elements are in use (at most N); true when that changed.
	bool SetMaxCount(int count)
	{
		count = count < 0 ? 0 : (count > N ? N : count);
		const bool changed = count != m_nMaxCount;
		m_nMaxCount = count;
		return changed;
	}
	int GetMaxCount() const { return m_nMaxCount; }
	// Every sample's element takes the value.
	void SetElementInHistory(int element, const T& value)
	{
		if (element < 0 || element >= N)
			return;
		for (Entry* e = m_pHead; e; e = e->next)
			e->values[element] = value;
	}

private:
	struct Entry
	{
		float changeTime;
		T values[N];
		Entry* next; // older
		Entry* prev; // newer
	};
	Entry* NewEntry();
	// A new entry linked as the oldest; the caller fills it.
	Entry* AppendEntry();
	void FreeEntry(Entry* entry);
	// The first entries of a small value live beside the variable: a frame walks every
	// entity's histories, and entries from the shared pool lie among every other entity's.
	static constexpr int kNearEntries = sizeof(T) * N <= 16 ? 8 : 0;
	template <int K, int = 0> struct NearEntries
	{
		Entry slots[K];
		uint8_t used = 0;
	};
	template <int Unused> struct NearEntries<0, Unused>
	{
	};
	// Frees every entry after last (older than it).
	void FreeOlderThan(Entry* last);
	// Frees the oldest entry.
	void DropTail();
	// The entries FindBracketingSamples names by position, found by the same walk.
	struct Bracket
	{
		const Entry* older = nullptr;
		const Entry* newer = nullptr;
		const Entry* oldest = nullptr;
	};
	// Always inlined into its callers, all in the variable's own file: out of line, every
	// Interpolate clears and passes the bracket and its positions through memory.
	__attribute__((always_inline)) bool FindBracket(float currentTime, float amount, CInterpolationInfo& info,
													Bracket& found) const;
	const Entry* At(int position) const
	{
		const Entry* e = m_pHead;
		for (; e && position > 0; --position)
			e = e->next;
		return e;
	}

	T* m_pValue = nullptr;
	T m_LastNetworkedValue[N];
	float m_LastNetworkedTime = 0.0f;
	// Newest first; the history is pruned from its oldest end, so the tail and the count are kept.
	Entry* m_pHead = nullptr;
	Entry* m_pTail = nullptr;
	int m_nCount = 0;
	uint8_t m_bLooping[N] = {};
	int m_nMaxCount = N;
	float m_InterpolationAmount = 0.0f;
	const char* m_pDebugName;
	NearEntries<kNearEntries> m_Near;
};

template <class T> using CInterpolatedVar = CInterpolatedVarArray<T, 1>;

extern template class CInterpolatedVarArray<Vector, 1>;
extern template class CInterpolatedVarArray<QAngle, 1>;
extern template class CInterpolatedVarArray<float, 1>;
extern template class CInterpolatedVarArray<C_AnimationLayer, 1>;
extern template class CInterpolatedVarArray<float, 4>;
extern template class CInterpolatedVarArray<float, 24>;
extern template class CInterpolatedVarArray<float, 64>;
extern template class CInterpolatedVarArray<Vector, 6>;
