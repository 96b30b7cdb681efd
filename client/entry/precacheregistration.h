#pragma once
// Static definitions that ask for a class to be precached when the world
// precaches: each registration puts itself at the head of one list.
class PrecacheRegistration
{
public:
	typedef void (*Callback)(void* data);
	PrecacheRegistration(Callback callback, void* data);
	PrecacheRegistration(const PrecacheRegistration&) = delete;
	PrecacheRegistration& operator=(const PrecacheRegistration&) = delete;

	Callback m_Callback;
	void* m_pData;
	PrecacheRegistration* m_pNext;
	static PrecacheRegistration* s_pHead;
};

// Calls every registration's callback, newest first.
void RunPrecacheRegistrations();
// The stock callback: precaches the entity class whose map name data points to.
void PrecacheEntityClassByName(void* data);
