#pragma once
// Shared by the driver tests: a log entity ("test_driver_log") that records the
// inputs it is sent as "INPUT:VALUE", in order.
#include <string>
#include <vector>

#include "server/entity/baseentity.h"
#include "server/entity/variant.h"

class CDriverLog : public CBaseEntity
{
public:
	QV_CLASS(CDriverLog, CBaseEntity);
	bool AcceptInput(const char* inputName, CBaseEntity*, CBaseEntity*, variant_t value, int) override
	{
		Lines().push_back(std::string(inputName) + ":" + value.String());
		return true;
	}
	static std::vector<std::string>& Lines()
	{
		static std::vector<std::string> lines;
		return lines;
	}
};
