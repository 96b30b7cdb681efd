#include "server/world/skycamera.h"

DATA_BEGIN_PLAIN(fogparams_t)
DATA_FIELD(enable, FIELD_BOOLEAN)
DATA_FIELD(blend, FIELD_BOOLEAN)
DATA_FIELD(dirPrimary, FIELD_VECTOR)
DATA_FIELD(colorPrimary, FIELD_COLOR32)
DATA_FIELD(colorSecondary, FIELD_COLOR32)
DATA_FIELD(start, FIELD_FLOAT)
DATA_FIELD(end, FIELD_FLOAT)
DATA_FIELD(farz, FIELD_FLOAT)
DATA_END()

DATA_BEGIN_PLAIN(sky3dparams_t)
DATA_FIELD(scale, FIELD_INTEGER)
DATA_FIELD(origin, FIELD_VECTOR)
DATA_FIELD(area, FIELD_INTEGER)
DATA_EMBEDDED(fog)
DATA_END()

bool fogparams_t::operator==(const fogparams_t& other) const
{
	return enable == other.enable && blend == other.blend && dirPrimary == other.dirPrimary &&
		   colorPrimary == other.colorPrimary && colorSecondary == other.colorSecondary && start == other.start &&
		   end == other.end && farz == other.farz;
}

