#include "client/entry/interpolatedvar.h"

#include <cmath>
#include <new>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "client/animation/c_animationlayer.h"
#include "platform/brodel0/dbg.h"

float InterpolationContext::s_flLastTimeStamp = 0.0f;
float InterpolationContext::s_flCurTime = 0.0f;
float InterpolationContext::s_flExtrapolateAmount = 0.25f;

namespace
{
struct ExtrapolationState
{
	bool allowed;
	float threshold;
};
std::vector<ExtrapolationState> g_ExtrapolationStack;
ExtrapolationState g_Extrapolation{false, 0.0f};

// --- blending one element, by value type ---------------------------------------------

float Lerp(float t, float a, float b) { return a + t * (b - a); }

float Hermite(float t, float p0, float p1, float p2)
{
	const float t2 = t * t, t3 = t2 * t;
	return (2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * (p1 - p0) + (3 * t2 - 2 * t3) * p2 + (t3 - t2) * (p2 - p1);
}

// A value on the unit circle (a cycle, a looping pose parameter, a turning controller)
// and its neighbour moved by a whole turn when that brings it nearer.
// Two samples half a turn or more apart are brought together; the three samples of a curve only
// when more than half a turn apart (beyond, their tangent would point the wrong way round).
float Unwrap(float value, float near) { return value - near >= 0.5f ? value - 1.0f : (near - value >= 0.5f ? value + 1.0f : value); }
float UnwrapBeyondHalf(float value, float near)
{
	return value - near > 0.5f ? value - 1.0f : (near - value > 0.5f ? value + 1.0f : value);
}
float Reduce(float value) { return value - std::floor(value); }

// Flagged floats loop in [0, 1): they blend the short way round.
void Blend(float t, const float& a, const float& b, float& out, bool flagged)
{
	out = flagged ? Reduce(Lerp(t, a, Unwrap(b, a))) : Lerp(t, a, b);
}
void Blend(float t, const Vector& a, const Vector& b, Vector& out, bool flagged)
{
	for (int i = 0; i < 3; ++i)
		out[i] = flagged ? (1 - t) * a[i] + t * b[i] : a[i] + t * (b[i] - a[i]);
}
void Blend(float t, const QAngle& a, const QAngle& b, QAngle& out, bool flagged)
{
	if (flagged)
	{
		for (int i = 0; i < 3; ++i)
			out[i] = (1 - t) * a[i] + t * b[i];
		return;
	}
	if (a == b)
	{
		out = a;
		return;
	}
	Quaternion qa, qb, q;
	AnglesToQuaternion(a, qa);
	AnglesToQuaternion(b, qb);
	QuaternionSlerp(qa, qb, t, q);
	QuaternionToAngles(q, out);
}

void HermiteBlend(float t, const float& p0, const float& p1, const float& p2, float& out, bool flagged)
{
	out = flagged ? Reduce(Hermite(t, UnwrapBeyondHalf(p0, p1), p1, UnwrapBeyondHalf(p2, p1))) : Hermite(t, p0, p1, p2);
}
void HermiteBlend(float t, const Vector& p0, const Vector& p1, const Vector& p2, Vector& out, bool)
{
	for (int i = 0; i < 3; ++i)
		out[i] = Hermite(t, p0[i], p1[i], p2[i]);
}
// Angles take the spherical blend of the two nearer samples; the third does not enter.
void HermiteBlend(float t, const QAngle&, const QAngle& p1, const QAngle& p2, QAngle& out, bool)
{
	Blend(t, p1, p2, out, false);
}

// Along the line from a to b and beyond by scale (1 is b).
void Extend(float scale, const float& a, const float& b, float& out) { out = a + scale * (b - a); }
void Extend(float scale, const Vector& a, const Vector& b, Vector& out)
{
	for (int i = 0; i < 3; ++i)
		out[i] = a[i] + scale * (b[i] - a[i]);
}
void Extend(float scale, const QAngle& a, const QAngle& b, QAngle& out) { Blend(scale, a, b, out, false); }

void Rate(const float& a, const float& b, float dt, float& out) { out = (b - a) / dt; }
void Rate(const Vector& a, const Vector& b, float dt, Vector& out)
{
	for (int i = 0; i < 3; ++i)
		out[i] = (b[i] - a[i]) / dt;
}
void Rate(const QAngle& a, const QAngle& b, float dt, QAngle& out)
{
	for (int i = 0; i < 3; ++i)
		out[i] = (b[i] - a[i]) / dt;
}
void Zero(float& v) { v = 0.0f; }
void Zero(Vector& v) { v = Vector(0, 0, 0); }
void Zero(QAngle& v) { v = QAngle(0, 0, 0); }
void Scale(float& v, float s) { v *= s; }
void Scale(Vector& v, float s) { v = v * s; }
void Scale(QAngle& v, float s)
{
	for (int i = 0; i < 3; ++i)
		v[i] *= s;
}
void AddScaled(float& out, float s, const float& a, const float& b) { out = out + s * (b - a); }
void AddScaled(Vector& out, float s, const Vector& a, const Vector& b)
{
	for (int i = 0; i < 3; ++i)
		out[i] += s * (b[i] - a[i]);
}
void AddScaled(QAngle& out, float s, const QAngle& a, const QAngle& b)
{
	for (int i = 0; i < 3; ++i)
		out[i] += s * (b[i] - a[i]);
}

// Layers: the newer sample's sequence, order and times; the weight blended and the
// cycle blended (round the loop when the history is flagged looping). A
// network value far out of range is kept to one the blending can use.
void ClampLayer(C_AnimationLayer& layer)
{
	layer.m_nSequence = layer.m_nSequence < -1 ? -1 : (layer.m_nSequence > 1000 ? 1000 : layer.m_nSequence);
	layer.m_flCycle = std::fmax(-2.0f, std::fmin(2.0f, layer.m_flCycle));
	layer.m_flPrevCycle = std::fmax(-2.0f, std::fmin(2.0f, layer.m_flPrevCycle));
	layer.m_flWeight = std::fmax(-5.0f, std::fmin(5.0f, layer.m_flWeight));
}
void Blend(float t, const C_AnimationLayer& a, const C_AnimationLayer& b, C_AnimationLayer& out, bool looping)
{
	C_AnimationLayer result = b;
	result.m_flWeight = Lerp(t, a.m_flWeight, b.m_flWeight);
	Blend(t, a.m_flCycle, b.m_flCycle, result.m_flCycle, looping);
	result.m_flPlaybackRate = 0.0f;
	ClampLayer(result);
	out = result;
}
void HermiteBlend(float t, const C_AnimationLayer& p0, const C_AnimationLayer& p1, const C_AnimationLayer& p2,
				  C_AnimationLayer& out, bool looping)
{
	C_AnimationLayer result = p2;
	result.m_flWeight = Lerp(t, p1.m_flWeight, p2.m_flWeight);
	HermiteBlend(t, p0.m_flCycle, p1.m_flCycle, p2.m_flCycle, result.m_flCycle, looping);
	result.m_flPlaybackRate = 0.0f;
	ClampLayer(result);
	out = result;
}
// Past the newest sample a layer holds it.
void Extend(float, const C_AnimationLayer&, const C_AnimationLayer& b, C_AnimationLayer& out) { out = b; }
void Rate(const C_AnimationLayer&, const C_AnimationLayer&, float, C_AnimationLayer& out) { out = C_AnimationLayer(); }
void Zero(C_AnimationLayer& v) { v = C_AnimationLayer(); }
void Scale(C_AnimationLayer&, float) {}
void AddScaled(C_AnimationLayer&, float, const C_AnimationLayer&, const C_AnimationLayer&) {}

// Whether the third sample of a Hermite curve must move to the spacing of the other two (it lies
// at another distance), the factor that moves it and the time it then stands at: the same for
// every element of one variable's three samples.
struct ThirdSpacing
{
	bool replace = false;
	float scale = 0.0f;
	float time = 0.0f;
	float oldestTime = 0.0f;
};
ThirdSpacing SpacingOf(float oldestTime, float olderTime, float newerTime)
{
	const float dt = newerTime - olderTime;
	const float d = olderTime - oldestTime;
	ThirdSpacing spacing;
	spacing.time = spacing.oldestTime = oldestTime;
	if (std::fabs(dt - d) <= 0.0001f || d <= 0.0001f)
		return spacing;
	spacing.replace = true;
	spacing.scale = 1.0f - dt / d;
	spacing.time = olderTime - dt;
	return spacing;
}

// The third sample with that spacing; answers the time it stands at.
template <class T> float ThirdSample(const ThirdSpacing& spacing, const T& oldest, const T& older, T& out)
{
	out = oldest;
	if (!spacing.replace)
		return spacing.oldestTime;
	Extend(spacing.scale, oldest, older, out);
	return spacing.time;
}
// A layer's cycle curve takes its oldest sample as it is.
template <>
float ThirdSample(const ThirdSpacing& spacing, const C_AnimationLayer& oldest, const C_AnimationLayer&,
				  C_AnimationLayer& out)
{
	out = oldest;
	return spacing.oldestTime;
}

// The Hermite step over all N elements.
template <int N, class T>
void HermiteElements(float t, const ThirdSpacing& spacing, const T* oldest, const T* older, const T* newer, T* out,
					 const uint8_t* flags)
{
	for (int i = 0; i < N; ++i)
	{
		T p0;
		ThirdSample(spacing, oldest[i], older[i], p0);
		HermiteBlend(t, p0, older[i], newer[i], out[i], flags[i] != 0);
	}
}

bool AnyFlagged(const uint8_t* flags, int n)
{
	uint8_t any = 0;
	for (int i = 0; i < n; ++i)
		any |= flags[i];
	return any != 0;
}

// Arrays of floats (pose parameters, controllers, flex weights) are long and mostly unflagged:
// without a flag the elements take the same arithmetic in one straight pass.
template <int N>
void HermiteElements(float t, const ThirdSpacing& spacing, const float* oldest, const float* older, const float* newer,
					 float* out, const uint8_t* flags)
{
	if (AnyFlagged(flags, N))
	{
		for (int i = 0; i < N; ++i)
		{
			float p0;
			ThirdSample(spacing, oldest[i], older[i], p0);
			HermiteBlend(t, p0, older[i], newer[i], out[i], flags[i] != 0);
		}
		return;
	}
	// Hermite's weights, written as Hermite writes them.
	const float t2 = t * t, t3 = t2 * t;
	const float w1 = 2 * t3 - 3 * t2 + 1, w10 = t3 - 2 * t2 + t, w2 = 3 * t2 - 2 * t3, w21 = t3 - t2;
	auto curve = [&](float p0, float p1, float p2) { return w1 * p1 + w10 * (p1 - p0) + w2 * p2 + w21 * (p2 - p1); };
	if (spacing.replace)
	{
		const float scale = spacing.scale;
		for (int i = 0; i < N; ++i)
			out[i] = curve(oldest[i] + scale * (older[i] - oldest[i]), older[i], newer[i]);
	}
	else
	{
		for (int i = 0; i < N; ++i)
			out[i] = curve(oldest[i], older[i], newer[i]);
	}
}

template <int N, class T> void LinearElements(float t, const T* older, const T* newer, T* out, const uint8_t* flags)
{
	for (int i = 0; i < N; ++i)
		Blend(t, older[i], newer[i], out[i], flags[i] != 0);
}
template <int N> void LinearElements(float t, const float* older, const float* newer, float* out, const uint8_t* flags)
{
	if (AnyFlagged(flags, N))
	{
		for (int i = 0; i < N; ++i)
			Blend(t, older[i], newer[i], out[i], flags[i] != 0);
		return;
	}
	for (int i = 0; i < N; ++i)
		out[i] = Lerp(t, older[i], newer[i]);
}

// Every pool, so the library can let go of their storage at shutdown. Plain
// pointers only: nothing here is torn down before a late entry comes back.
class CEntryPoolBase
{
public:
	virtual void ReleaseIfIdle() = 0;
	CEntryPoolBase* m_pNextPool = nullptr;
};
CEntryPoolBase* g_pPools = nullptr;

// Entries of one value type and count come from one pool that grows in doubling
// blocks and keeps them while the library runs; `ReleaseInterpolationPools` frees
// them at shutdown once every entry is back. The pool holds only plain pointers
// and counts, so it needs no destructor and an entry handed back late at unload
// never meets a torn-down pool.
template <class Entry> class CEntryPool final : public CEntryPoolBase
{
public:
	CEntryPool()
	{
		m_pNextPool = g_pPools;
		g_pPools = this;
	}
	Entry* Take()
	{
		if (!m_free)
			Grow();
		Entry* entry = m_free;
		m_free = entry->next;
		++m_inUse;
		return entry;
	}
	void Give(Entry* entry)
	{
		entry->next = m_free;
		m_free = entry;
		--m_inUse;
	}
	void ReleaseIfIdle() override
	{
		if (m_inUse != 0)
			return;
		while (Block* block = m_blocks)
		{
			m_blocks = block->next;
			delete[] block->entries;
			delete block;
		}
		m_free = nullptr;
		m_size = 0;
	}

private:
	struct Block
	{
		Block* next;
		Entry* entries;
	};
	void Grow()
	{
		const size_t count = m_size ? m_size : 2;
		Block* block = new (std::nothrow) Block{m_blocks, new (std::nothrow) Entry[count]};
		if (!block || !block->entries)
			Error("CUtlFixedLinkedList overflow!\n");
		for (size_t i = 0; i < count; ++i)
		{
			block->entries[i].next = m_free;
			m_free = &block->entries[i];
		}
		m_blocks = block;
		m_size += count;
	}
	Block* m_blocks = nullptr;
	Entry* m_free = nullptr;
	size_t m_size = 0;
	size_t m_inUse = 0;
};
} // namespace

void PushExtrapolationState(bool allowed, float threshold)
{
	g_ExtrapolationStack.push_back(g_Extrapolation);
	g_Extrapolation = ExtrapolationState{allowed, threshold};
}

void PopExtrapolationState()
{
	if (g_ExtrapolationStack.empty())
	{
		g_Extrapolation = ExtrapolationState{false, 0.0f};
		return;
	}
	g_Extrapolation = g_ExtrapolationStack.back();
	g_ExtrapolationStack.pop_back();
}

void ReleaseInterpolationPools()
{
	for (CEntryPoolBase* pool = g_pPools; pool; pool = pool->m_pNextPool)
		pool->ReleaseIfIdle();
}

bool IsExtrapolationAllowed() { return g_Extrapolation.allowed; }
float ExtrapolationThreshold() { return g_Extrapolation.threshold; }

// --- the variable ---------------------------------------------------------------------

template <class T, int N> struct PoolOf
{
	template <class Entry> static CEntryPool<Entry>& Get()
	{
		static CEntryPool<Entry> pool;
		return pool;
	}
};

template <class T, int N>
CInterpolatedVarArray<T, N>::CInterpolatedVarArray(const char* debugName) : m_pDebugName(debugName)
{
	for (T& v : m_LastNetworkedValue)
		Zero(v);
}

template <class T, int N> CInterpolatedVarArray<T, N>::~CInterpolatedVarArray() { ClearHistory(); }

template <class T, int N> typename CInterpolatedVarArray<T, N>::Entry* CInterpolatedVarArray<T, N>::NewEntry()
{
	if constexpr (kNearEntries > 0)
	{
		if (m_Near.used != 0xFF)
		{
			const int slot = __builtin_ctz(~static_cast<unsigned>(m_Near.used));
			m_Near.used = static_cast<uint8_t>(m_Near.used | (1u << slot));
			return &m_Near.slots[slot];
		}
	}
	return PoolOf<T, N>::template Get<Entry>().Take();
}

template <class T, int N> typename CInterpolatedVarArray<T, N>::Entry* CInterpolatedVarArray<T, N>::AppendEntry()
{
	Entry* entry = NewEntry();
	entry->next = nullptr;
	entry->prev = m_pTail;
	(m_pTail ? m_pTail->next : m_pHead) = entry;
	m_pTail = entry;
	++m_nCount;
	return entry;
}

template <class T, int N> void CInterpolatedVarArray<T, N>::FreeEntry(Entry* entry)
{
	if constexpr (kNearEntries > 0)
	{
		// Compared as addresses: an entry from the pool lies in no array of this variable's.
		const uintptr_t first = reinterpret_cast<uintptr_t>(m_Near.slots);
		const uintptr_t at = reinterpret_cast<uintptr_t>(entry);
		const uintptr_t slot = (at - first) / sizeof(Entry);
		if (at >= first && slot < static_cast<uintptr_t>(kNearEntries))
		{
			m_Near.used = static_cast<uint8_t>(m_Near.used & ~(1u << slot));
			return;
		}
	}
	PoolOf<T, N>::template Get<Entry>().Give(entry);
}

template <class T, int N> void CInterpolatedVarArray<T, N>::ClearHistory()
{
	if (!m_pHead)
		return;
	FreeOlderThan(m_pHead);
	FreeEntry(m_pHead);
	m_pHead = m_pTail = nullptr;
	m_nCount = 0;
}

template <class T, int N> int CInterpolatedVarArray<T, N>::HistoryCount() const { return m_nCount; }

template <class T, int N> float CInterpolatedVarArray<T, N>::SampleTime(int position) const
{
	const Entry* e = At(position);
	return e ? e->changeTime : 0.0f;
}

template <class T, int N> const T* CInterpolatedVarArray<T, N>::SampleValues(int position) const
{
	const Entry* e = At(position);
	return e ? e->values : nullptr;
}

template <class T, int N>
void CInterpolatedVarArray<T, N>::AddToHead(float changeTime, const T* values, bool removeNewer)
{
	Entry* entry = NewEntry();
	entry->changeTime = changeTime;
	for (int i = 0; i < N; ++i)
		entry->values[i] = values[i];
	if (removeNewer)
	{
		while (m_pHead && m_pHead->changeTime + 0.0001f >= changeTime)
		{
			Entry* next = m_pHead->next;
			FreeEntry(m_pHead);
			--m_nCount;
			m_pHead = next;
		}
	}
	// The history stays newest first: removeNewer leaves only older entries, and otherwise
	// the entry goes before the first that is not newer.
	Entry* newer = nullptr;
	Entry* older = m_pHead;
	while (older && older->changeTime > changeTime)
	{
		newer = older;
		older = older->next;
	}
	entry->prev = newer;
	entry->next = older;
	(newer ? newer->next : m_pHead) = entry;
	(older ? older->prev : m_pTail) = entry;
	++m_nCount;
}

template <class T, int N> void CInterpolatedVarArray<T, N>::FreeOlderThan(Entry* last)
{
	if (!last)
		return;
	Entry* drop = last->next;
	last->next = nullptr;
	m_pTail = last;
	while (drop)
	{
		Entry* next = drop->next;
		FreeEntry(drop);
		--m_nCount;
		drop = next;
	}
}

template <class T, int N> void CInterpolatedVarArray<T, N>::DropTail()
{
	Entry* drop = m_pTail;
	m_pTail = drop->prev;
	(m_pTail ? m_pTail->next : m_pHead) = nullptr;
	FreeEntry(drop);
	--m_nCount;
}

// Both prunings work from the oldest end: the history is sorted newest first, so the
// entries they free are always a run at its tail, and a frame's pruning costs only what
// it frees however long the history is.
template <class T, int N> void CInterpolatedVarArray<T, N>::RemoveOldEntries(float cutoff)
{
	// The three newest entries older than the cut-off stay: the oldest goes while the entry
	// three places newer is older than the cut-off too.
	while (m_nCount > 3 && m_pTail->prev->prev->prev->changeTime < cutoff)
		DropTail();
}

template <class T, int N> void CInterpolatedVarArray<T, N>::RemoveEntriesPreviousTo(float cutoff)
{
	// The three newest stay whatever their age.
	while (m_nCount > 3 && m_pTail->changeTime < cutoff)
		DropTail();
}

template <class T, int N> void CInterpolatedVarArray<T, N>::RecordSample(float changeTime)
{
	if (!m_pValue)
		return;
	AddToHead(changeTime, m_pValue, true);
	for (int i = 0; i < N; ++i)
		m_LastNetworkedValue[i] = m_pValue[i];
	m_LastNetworkedTime = InterpolationContext::s_flLastTimeStamp;
	RemoveEntriesPreviousTo(InterpolationContext::s_flCurTime - m_InterpolationAmount - 2.0f);
}

template <class T, int N> void CInterpolatedVarArray<T, N>::Reset()
{
	if (!m_pValue)
	{
		ClearHistory();
		return;
	}
	// The history becomes three entries of the value now. Its first three entries are written
	// over instead of freed and taken again (the animated entities' cycles reset on most of
	// their updates); the rest are freed, and a shorter history takes what it lacks.
	while (m_nCount < 3)
		AppendEntry();
	FreeOlderThan(m_pHead->next->next);
	const float now = InterpolationContext::s_flCurTime;
	for (Entry* e = m_pHead; e; e = e->next)
	{
		e->changeTime = now;
		for (int i = 0; i < N; ++i)
			e->values[i] = m_pValue[i];
	}
	for (int i = 0; i < N; ++i)
		m_LastNetworkedValue[i] = m_pValue[i];
}

template <class T, int N> void CInterpolatedVarArray<T, N>::RevertToNetworked()
{
	if (!m_pValue)
		return;
	for (int i = 0; i < N; ++i)
		m_pValue[i] = m_LastNetworkedValue[i];
}

template <class T, int N> void CInterpolatedVarArray<T, N>::Copy(IInterpolatedVar* other)
{
	CInterpolatedVarArray* same = dynamic_cast<CInterpolatedVarArray*>(other);
	if (!same || same == this)
		return;
	for (int i = 0; i < N; ++i)
	{
		m_LastNetworkedValue[i] = same->m_LastNetworkedValue[i];
		m_bLooping[i] = same->m_bLooping[i];
	}
	m_LastNetworkedTime = same->m_LastNetworkedTime;
	ClearHistory();
	for (const Entry* e = same->m_pHead; e; e = e->next)
	{
		Entry* copy = AppendEntry();
		copy->changeTime = e->changeTime;
		for (int i = 0; i < N; ++i)
			copy->values[i] = e->values[i];
	}
}

template <class T, int N>
inline bool CInterpolatedVarArray<T, N>::FindBracket(float currentTime, float amount, CInterpolationInfo& info,
											   Bracket& found) const
{
	const float target = currentTime - amount;
	info = CInterpolationInfo();
	found = Bracket();
	const Entry* newer = nullptr;
	int newerAt = -1, at = 0;
	for (const Entry* e = m_pHead; e; e = e->next, ++at)
	{
		if (e->changeTime == 0.0f)
			break;
		if (e->changeTime > target)
		{
			newer = e;
			newerAt = at;
			continue;
		}
		info.older = at;
		if (!newer)
		{
			info.newer = at;
			found.older = found.newer = e;
			return true;
		}
		if (newer->changeTime - e->changeTime <= 0.0001f)
		{
			info.older = info.newer = newerAt;
			found.older = found.newer = newer;
			return true;
		}
		info.newer = newerAt;
		found.older = e;
		found.newer = newer;
		info.frac = (target - e->changeTime) / (newer->changeTime - e->changeTime);
		if (info.frac > 2.0f)
			info.frac = 2.0f;
		if ((m_fType & INTERPOLATE_LINEAR_ONLY) || !e->next)
			return true;
		info.oldest = at + 1;
		found.oldest = e->next;
		info.hermite = e->changeTime - e->next->changeTime > 0.0001f;
		return true;
	}
	if (newer)
	{
		info.older = info.newer = newerAt;
		found.older = found.newer = newer;
		return true;
	}
	if (!m_pHead)
		return false;
	info.older = info.newer = 0;
	found.older = found.newer = m_pHead;
	return true;
}

template <class T, int N>
bool CInterpolatedVarArray<T, N>::FindBracketingSamples(float currentTime, float amount, CInterpolationInfo& info) const
{
	Bracket found;
	return FindBracket(currentTime, amount, info, found);
}

template <class T, int N> bool CInterpolatedVarArray<T, N>::Interpolate(float currentTime)
{
	CInterpolationInfo info;
	Bracket found;
	if (!m_pValue || !FindBracket(currentTime, m_InterpolationAmount, info, found))
		return false;
	const Entry* older = found.older;
	const Entry* newer = found.newer;
	if (info.hermite)
	{
		const Entry* oldest = found.oldest;
		HermiteElements<N>(info.frac, SpacingOf(oldest->changeTime, older->changeTime, newer->changeTime),
						   oldest->values, older->values, newer->values, m_pValue, m_bLooping);
	}
	else if (info.older == info.newer)
	{
		const Entry* previous = older->next;
		const float target = currentTime - m_InterpolationAmount;
		if (IsExtrapolationAllowed() && previous && previous->changeTime != 0.0f && m_InterpolationAmount > 1e-6f &&
			ExtrapolationThreshold() <= m_LastNetworkedTime)
		{
			const float span = newer->changeTime - previous->changeTime;
			for (int i = 0; i < N; ++i)
			{
				if (std::fabs(span) < 0.001f || target <= newer->changeTime)
					m_pValue[i] = newer->values[i];
				else
				{
					float ahead = target - newer->changeTime;
					if (ahead > InterpolationContext::s_flExtrapolateAmount)
						ahead = InterpolationContext::s_flExtrapolateAmount;
					Extend(1.0f + ahead / span, previous->values[i], newer->values[i], m_pValue[i]);
				}
			}
		}
		else
		{
			for (int i = 0; i < N; ++i)
				m_pValue[i] = newer->values[i];
		}
	}
	else
	{
		LinearElements<N>(info.frac, older->values, newer->values, m_pValue, m_bLooping);
	}
	RemoveOldEntries(currentTime - m_InterpolationAmount - 0.05f);
	return true;
}

template <class T, int N> void CInterpolatedVarArray<T, N>::GetRateOfChange(float currentTime, T* out)
{
	CInterpolationInfo info;
	Bracket found;
	if (!FindBracket(currentTime, m_InterpolationAmount, info, found))
		return;
	const Entry* older = found.older;
	const Entry* newer = found.newer;
	if (info.hermite)
	{
		const Entry* oldest = found.oldest;
		const float dt = newer->changeTime - older->changeTime;
		const ThirdSpacing spacing = SpacingOf(oldest->changeTime, older->changeTime, newer->changeTime);
		for (int i = 0; i < N; ++i)
		{
			T p0;
			const float p0Time = ThirdSample(spacing, oldest->values[i], older->values[i], p0);
			T s1, s2;
			Rate(p0, older->values[i], older->changeTime - p0Time, s1);
			Rate(older->values[i], newer->values[i], dt, s2);
			out[i] = s1;
			AddScaled(out[i], info.frac, s1, s2);
		}
		return;
	}
	const float target = currentTime - m_InterpolationAmount;
	const Entry* previous = older->next;
	if (info.older == info.newer && IsExtrapolationAllowed() && previous && previous->changeTime != 0.0f &&
		m_InterpolationAmount > 1e-6f && target >= ExtrapolationThreshold())
	{
		const float span = newer->changeTime - previous->changeTime;
		const float e = InterpolationContext::s_flExtrapolateAmount;
		float x = target - newer->changeTime;
		x = x < 0 ? 0 : (x > 2 * e ? 2 * e : x);
		for (int i = 0; i < N; ++i)
		{
			if (std::fabs(span) < 0.0001f)
				Zero(out[i]);
			else
				Rate(previous->values[i], newer->values[i], span, out[i]);
			if (x > e && e > 0)
				Scale(out[i], 1.0f - (x - e) / e);
		}
		return;
	}
	const float span = newer->changeTime - older->changeTime;
	for (int i = 0; i < N; ++i)
	{
		if (info.older == info.newer || std::fabs(span) < 0.0001f)
			Zero(out[i]);
		else
			Rate(older->values[i], newer->values[i], span, out[i]);
	}
}

namespace
{
void DumpSample(float time, const Vector& value, const Vector* previous, float previousTime)
{
	float speed = 0.0f;
	if (previous && previousTime != time)
		speed = (value - *previous).Length() / std::fabs(previousTime - time);
	Msg("%6.6f: (%.2f %.2f %.2f), vel: %.2f\n", time, value.x, value.y, value.z, speed);
}
void DumpSample(float time, const QAngle& value, const QAngle*, float)
{
	Msg("%6.6f: (%.2f %.2f %.2f)\n", time, value.x, value.y, value.z);
}
void DumpSample(float time, const float& value, const float*, float) { Msg("%6.6f: %.2f\n", time, value); }
void DumpSample(float time, const C_AnimationLayer& value, const C_AnimationLayer*, float)
{
	Msg("%6.6f: sequence %d cycle %.2f weight %.2f order %d\n", time, value.m_nSequence, value.m_flCycle,
		value.m_flWeight, value.m_nOrder);
}
} // namespace

template <class T, int N> void CInterpolatedVarArray<T, N>::DebugDump() const
{
	const char* kLine = "--------------------------------------------------\n";
	Msg("%s", kLine);
	const Entry* previous = nullptr;
	for (const Entry* e = m_pHead; e; previous = e, e = e->next)
		DumpSample(e->changeTime, e->values[0], previous ? &previous->values[0] : nullptr,
				   previous ? previous->changeTime : 0.0f);
	Msg("%s", kLine);
}

template class CInterpolatedVarArray<Vector, 1>;
template class CInterpolatedVarArray<QAngle, 1>;
template class CInterpolatedVarArray<float, 1>;
template class CInterpolatedVarArray<C_AnimationLayer, 1>;
template class CInterpolatedVarArray<float, 4>;
template class CInterpolatedVarArray<float, 24>;
// A face's flex-controller weights.
template class CInterpolatedVarArray<float, 64>;
// The strider's six leg targets.
template class CInterpolatedVarArray<Vector, 6>;
// The element poses of a ragdoll the server simulates.
template class CInterpolatedVarArray<Vector, 24>;
template class CInterpolatedVarArray<QAngle, 24>;
