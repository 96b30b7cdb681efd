#pragma once
// The client side of a networked entity, as the engine and the client's
// update code call it.

enum DataUpdateType_t
{
	DATA_UPDATE_CREATED = 0,
	DATA_UPDATE_DATATABLE_CHANGED = 1,
};

class IClientNetworkable
{
public:
	// After a whole packet: the entity was created, or its data changed.
	virtual void OnDataChanged(DataUpdateType_t updateType) = 0;

protected:
	~IClientNetworkable() = default;
};
