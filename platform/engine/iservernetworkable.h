#pragma once
// The engine's view of an entity's networking: its edict, class and visibility.
#include <cstdint>

class IHandleEntity;
class CBaseEntity;
class CBaseNetworkable;
class ServerClass;
struct EdictSlot;

// Visibility of an edict as the engine fills it: the clusters the entity
// touches (-1 when too many), the world-tree head node and its areas.
struct VisClusters
{
	int16_t m_nHeadNode = 0;
	int16_t m_nClusterCount = 0;
	uint16_t* m_pClusters = nullptr;
	int16_t m_nAreaNum = 0;
	int16_t m_nAreaNum2 = 0;
	float m_vCenter[3] = {0.0f, 0.0f, 0.0f};
	uint16_t m_pClustersInline[4] = {0, 0, 0, 0};
};

class IServerNetworkable
{
public:
	virtual IHandleEntity* GetEntityHandle() = 0;
	virtual ServerClass* GetServerClass() = 0;
	virtual int GetEFlags() const = 0;
	virtual void AddEFlags(int flags) = 0;
	virtual EdictSlot* GetEdict() const = 0;
	virtual const char* GetClassName() const = 0;
	virtual void Release() = 0;
	virtual int AreaNum() const = 0;
	virtual CBaseNetworkable* GetBaseNetworkable() = 0;
	virtual CBaseEntity* GetBaseEntity() = 0;
	virtual VisClusters* GetPVSInfo() = 0;

protected:
	virtual ~IServerNetworkable() = default;
};
