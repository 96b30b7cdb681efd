// Map entities that issue console commands: "point_servercommand" runs its
// input's text on the server's console, "point_clientcommand" on one client's.
// Running map text as commands is their whole job; only map logic and the
// developer's "ent_fire" reach them.
#include <string>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/pointentity.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"

namespace
{
class CPointServerCommand : public CPointEntity
{
public:
	QV_CLASS(CPointServerCommand, CPointEntity);
	DATA_DECLARE();

	void InputCommand(InputData& data)
	{
		const char* text = STRING(data.value.StringID());
		if (!engine || !text[0])
			return;
		engine->ServerCommand((std::string(text) + "\n").c_str());
	}
};

class CPointClientCommand : public CPointEntity
{
public:
	QV_CLASS(CPointClientCommand, CPointEntity);
	DATA_DECLARE();

	void InputCommand(InputData& data)
	{
		const char* text = STRING(data.value.StringID());
		if (!engine || !text[0])
			return;
		EdictSlot* client = nullptr;
		if (g_engineGlobals && g_engineGlobals->maxClients == 1)
			client = engine->PEntityOfEntIndex(1);
		else if (data.pActivator && data.pActivator->IsPlayer())
			client = data.pActivator->edict();
		if (client && !client->m_bFree)
			engine->ClientCommand(client, (std::string(text) + "\n").c_str());
	}
};
} // namespace

DATA_BEGIN(CPointServerCommand)
DATA_INPUTFUNC(FIELD_STRING, "Command", InputCommand)
DATA_END()

DATA_BEGIN(CPointClientCommand)
DATA_INPUTFUNC(FIELD_STRING, "Command", InputCommand)
DATA_END()

QV_ENTITY_FACTORY(point_servercommand, CPointServerCommand);
QV_ENTITY_FACTORY(point_clientcommand, CPointClientCommand);
