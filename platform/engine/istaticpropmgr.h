/*
 * Reports how many static props exist, without letting callers delete it.
 */
#pragma once
#define INTERFACEVERSION_STATICPROPMGR_SERVER "StaticPropMgrServer002"

class IStaticPropMgrServer
{
public:
	virtual int GetStaticPropCount() const = 0;

protected:
	~IStaticPropMgrServer() = default;
};
