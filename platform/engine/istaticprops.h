#pragma once
#define QV_VERSION_STATIC_PROPS_SERVER "StaticPropMgrServer002"

class IHandleEntity;
struct model_t;

class IStaticPropsServer
{
public:
	virtual int GetStaticPropCount() const = 0;
	// Whether a collision handle is one of the map's static props rather than an entity.
	virtual bool IsStaticProp(const IHandleEntity* handle) const = 0;
	// The model of the map's static prop of that number (from 0), null for a number it has no prop of.
	virtual const model_t* GetStaticPropModel(int index) const = 0;

protected:
	~IStaticPropsServer() = default;
};
