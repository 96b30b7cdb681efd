#pragma once
// Temporary entities: one-shot networked events. Each kind is a class with one
// global instance, built when the library loads; a sender overwrites the fields
// it names and hands the instance to the engine, which takes the values during
// the call and delivers them once. Every instance is linked into one list that
// the "te" tester searches by display name.
#include "brodel1/math/vector.h"
#include "server/entity/sendprop.h"

class IRecipientFilter;
EXTERN_SEND_TABLE(DT_BaseTempEntity);

class CBaseTempEntity
{
public:
	explicit CBaseTempEntity(const char* name);
	virtual ~CBaseTempEntity() = default;
	CBaseTempEntity(const CBaseTempEntity&) = delete;
	CBaseTempEntity& operator=(const CBaseTempEntity&) = delete;

	virtual ServerClass* GetServerClass();
	virtual const char* GetNetworkClassName();
	virtual bool NetworkClassDeclared();
	// Fills the instance with example values near origin and sends it to everyone.
	virtual void Test(const Vector& origin, const QAngle& angles);
	// Sends the instance with its current values.
	virtual void Create(IRecipientFilter& filter, float delay = 0.0f);
	virtual void Precache() {}

	// "Unnamed" for an instance built without a name.
	const char* GetName() const;
	CBaseTempEntity* GetNext() const { return m_pNext; }
	// The most recently built instance; the list runs back to the first.
	static CBaseTempEntity* GetList();

private:
	const char* m_pszName;
	CBaseTempEntity* m_pNext;
};

// Every instance's precache; the world runs it at each level start.
void PrecacheAllTempEntities();

// Tester helpers: the flattened view direction and the right vector of angles.
void TempEntTestAxes(const QAngle& angles, Vector& ahead, Vector& right);
// The tester's origin raised 24, then moved ahead and right along the flattened view.
Vector TempEntTestPoint(const Vector& origin, const QAngle& angles, float ahead, float right);
// The tester's placement for marks on a surface: raised 24, moved 50 ahead,
// then carried to where a 1024-unit trace ahead stops.
Vector TempEntTracedPlacement(const Vector& origin, const QAngle& angles);
// Sends te to every player at once.
void TempEntBroadcast(CBaseTempEntity& te);
