#pragma once
// Bases of entities without size (point entities) or without any presence on
// clients (server-only and logical entities).
#include "server/entity/baseentity.h"

class CPointEntity : public CBaseEntity
{
public:
	QV_CLASS(CPointEntity, CBaseEntity);

	// A server-only point entity takes no edict and never reaches a client.
	explicit CPointEntity(bool serverOnly = false) : CBaseEntity(serverOnly) {}

	void Spawn() override;
	bool KeyValue(const char* keyName, const char* value) override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
};

class CServerOnlyEntity : public CBaseEntity
{
public:
	QV_CLASS(CServerOnlyEntity, CBaseEntity);

	CServerOnlyEntity() : CBaseEntity(true) {}
	int ObjectCaps() override { return BaseClass::ObjectCaps() & ~CAPS_ACROSS_TRANSITION; }
};

class CServerOnlyPointEntity : public CServerOnlyEntity
{
public:
	QV_CLASS(CServerOnlyPointEntity, CServerOnlyEntity);

	bool KeyValue(const char* keyName, const char* value) override;
};

class CLogicalEntity : public CServerOnlyEntity
{
public:
	QV_CLASS(CLogicalEntity, CServerOnlyEntity);

	bool KeyValue(const char* keyName, const char* value) override;
};
