#pragma once
// The three registrations of a base-game weapon class on the client: its client
// class and receive table (its base's table as "baseclass"), an empty
// prediction description under its server class name chained to its base's,
// and, for most, its map class name. Used only by the weapon source files.
#include "client/entry/client_util.h"
#include "client/entry/dt_recv.h"
#include "shared/entity/datadesc.h"

#define KR_WEAPON_PREDICTION_DESC(ClientClassName, BaseClassName, ServerName)                                           \
	datadesc_t* ClientClassName::GetPredictionDescMap()                                                                \
	{                                                                                                                  \
		static datadesc_t map = {nullptr, 0, #ServerName, BaseClassName::GetPredictionDescMap(), 0, 0, 0};             \
		return &map;                                                                                                   \
	}

#define KR_WEAPON_IDENTITY(ClientClassName, BaseClassName, ServerName, TableName, BaseTableName)                        \
	EXTERN_RECV_TABLE(BaseTableName);                                                                                  \
	QV_CLIENT_CLASS_IMPL(ClientClassName, TableName, ServerName);                                                      \
	RECV_TABLE_BEGIN(ClientClassName, TableName)                                                                       \
	RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(BaseTableName)), RECV_TABLE_END()                       \
		KR_WEAPON_PREDICTION_DESC(ClientClassName, BaseClassName, ServerName)

// The map class name, paired with the server class name the prediction description carries
// (that pairing gives the weapon its class name, and so its script).
#define KR_WEAPON_MAP_NAME(mapName, ClientClassName, ServerName)                                                        \
	static C_BaseEntity* Create_##ClientClassName##_ByName() { return new ClientClassName; }                           \
	static const bool g_##ClientClassName##_Mapped =                                                                   \
		(GetClassMap().Add(mapName, #ServerName, static_cast<int>(sizeof(ClientClassName)),                             \
						   Create_##ClientClassName##_ByName),                                                         \
		 true)

// A weapon class that is only its network identity.
#define KR_WEAPON_CLASS(ClientClassName, BaseClassName)                                                                 \
	class ClientClassName final : public BaseClassName                                                                 \
	{                                                                                                                  \
	public:                                                                                                            \
		QV_CLIENT_CLASS();                                                                                             \
		datadesc_t* GetPredictionDescMap() override;                                                                   \
	}
