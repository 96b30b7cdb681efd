#include "server/world/skycamera.h"

BEGIN_SIMPLE_DATADESC(fogparams_t)
DEFINE_FIELD(enable, FIELD_BOOLEAN)
DEFINE_FIELD(blend, FIELD_BOOLEAN)
DEFINE_FIELD(dirPrimary, FIELD_VECTOR)
DEFINE_FIELD(colorPrimary, FIELD_COLOR32)
DEFINE_FIELD(colorSecondary, FIELD_COLOR32)
DEFINE_FIELD(start, FIELD_FLOAT)
DEFINE_FIELD(end, FIELD_FLOAT)
DEFINE_FIELD(farz, FIELD_FLOAT)
END_DATADESC()

BEGIN_SIMPLE_DATADESC(sky3dparams_t)
DEFINE_FIELD(scale, FIELD_INTEGER)
DEFINE_FIELD(origin, FIELD_VECTOR)
DEFINE_FIELD(area, FIELD_INTEGER)
DEFINE_EMBEDDED(fog)
END_DATADESC()

bool fogparams_t::operator==(const fogparams_t& other) const
{
	return enable == other.enable && blend == other.blend && dirPrimary == other.dirPrimary &&
		   colorPrimary == other.colorPrimary && colorSecondary == other.colorSecondary && start == other.start &&
		   end == other.end && farz == other.farz;
}

CSkyCamera* GetSkyCameraListHead() { return nullptr; }
