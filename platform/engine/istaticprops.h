#pragma once
#define QV_VERSION_STATIC_PROPS_SERVER "StaticPropMgrServer002"

class IHandleEntity;

class IStaticPropsServer
{
public:
	virtual int GetStaticPropCount() const = 0;
	// Whether a collision handle is one of the map's static props rather than an entity.
	virtual bool IsStaticProp(const IHandleEntity* handle) const = 0;

protected:
	~IStaticPropsServer() = default;
};
