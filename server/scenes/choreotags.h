/*
 * Declares three kinds of marker that share a layout of fixed name buffer, fraction and pointer
 * back to the owning event. The fraction is the only position they keep, and times are worked out
 * from the owner on request. The timing tag adds a lock flag, and the absolute tag adds three
 * flags and setters that turn a time back into a fraction.
 */
#ifndef QV_SCENES_CHOREOTAGS_H
#define QV_SCENES_CHOREOTAGS_H

// A forward declaration is enough because the tags hold only pointers to the event.
class CChoreoEvent;

// Named markers placed at a fraction 0..1 of their owner event's duration.

class CChoreoRelativeTag
{
public:
	CChoreoRelativeTag(CChoreoEvent* owner, const char* name, float percentage);

	const char* GetName() const { return m_szName; }
	void SetName(const char* name);
	float GetPercentage() const { return m_flPercentage; }
	// Stores the value as given; staying within 0..1 is up to the caller.
	void SetPercentage(float percentage) { m_flPercentage = percentage; }
	CChoreoEvent* GetOwner() const { return m_pOwner; }
	// The fraction stays the same, so the tag's time now follows the new event.
	void SetOwner(CChoreoEvent* owner) { m_pOwner = owner; }

	// Scene seconds: owner start + percentage x owner duration.
	float GetStartTime() const;

private:
	char m_szName[128];
	float m_flPercentage;
	// A plain back pointer: the tag does not delete the event.
	CChoreoEvent* m_pOwner;
};

class CChoreoTimingTag
{
public:
	CChoreoTimingTag(CChoreoEvent* owner, const char* name, float percentage, bool locked);

	const char* GetName() const { return m_szName; }
	void SetName(const char* name);
	float GetPercentage() const { return m_flPercentage; }
	void SetPercentage(float percentage) { m_flPercentage = percentage; }
	CChoreoEvent* GetOwner() const { return m_pOwner; }
	void SetOwner(CChoreoEvent* owner) { m_pOwner = owner; }
	bool GetLocked() const { return m_bLocked; }
	void SetLocked(bool locked) { m_bLocked = locked; }

private:
	char m_szName[128];
	float m_flPercentage;
	CChoreoEvent* m_pOwner;
	bool m_bLocked;
};

class CChoreoAbsoluteTag
{
public:
	CChoreoAbsoluteTag(CChoreoEvent* owner, const char* name, float percentage);

	const char* GetName() const { return m_szName; }
	void SetName(const char* name);
	float GetPercentage() const { return m_flPercentage; }
	void SetPercentage(float percentage) { m_flPercentage = percentage; }
	CChoreoEvent* GetOwner() const { return m_pOwner; }
	void SetOwner(CChoreoEvent* owner) { m_pOwner = owner; }

	void SetLinear(bool linear) { m_bLinear = linear; }
	bool IsLinear() const { return m_bLinear; }
	void SetEntry(bool entry) { m_bEntry = entry; }
	bool IsEntry() const { return m_bEntry; }
	void SetExit(bool exitTag) { m_bExit = exitTag; }
	bool IsExit() const { return m_bExit; }

	// The AbsoluteTime pair works in scene seconds, the EventTime pair in seconds from the owner's
	// start.
	float GetAbsoluteTime() const;
	void SetAbsoluteTime(float time);
	float GetEventTime() const;
	void SetEventTime(float time);

private:
	char m_szName[128];
	float m_flPercentage;
	// As bit-fields these flags cannot be bound to a pointer or a non-const reference.
	bool m_bLinear : 1;
	bool m_bEntry : 1;
	bool m_bExit : 1;
	CChoreoEvent* m_pOwner;
};

#endif
