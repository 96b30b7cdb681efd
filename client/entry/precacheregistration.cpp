/*
 * Static registrations link themselves into one list, which RunPrecacheRegistrations walks,
 * handing each callback its own data pointer.
 */
#include "client/entry/precacheregistration.h"

#include "client/entry/client_util.h"

// Constant initialization makes this null before dynamic constructors in other files run.
PrecacheRegistration* PrecacheRegistration::s_pHead = nullptr;

PrecacheRegistration::PrecacheRegistration(Callback callback, void* data)
	: m_Callback(callback), m_pData(data), m_pNext(s_pHead)
{
	s_pHead = this;
}

void RunPrecacheRegistrations()
{
	for (PrecacheRegistration* r = PrecacheRegistration::s_pHead; r; r = r->m_pNext)
		r->m_Callback(r->m_pData);
}

void PrecacheEntityClassByName(void* data) { UTIL_PrecacheOther(static_cast<const char*>(data)); }
